#pragma once
// The channels of one guide source with the programme on now and how far it has run, searchable by
// name; a channel opens its programmes. Every "on now" answer is taken at the instant the screen was
// made. The guide is loaded again each time the screen shows; its index is built off the main thread.
//
// Threading: main thread only. The load holds the screen through a QPointer.

#include "core/TeleProgramSource.h"
#include "core/TvProgram.h"
#include "guide/GuideReminderServices.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class EPGViewModel;
class GuideProgramIndex;

namespace platform::ui {
class DeferredSync;
class LocalizedTexts;
} // namespace platform::ui

/// One row of the channel list: the channel and its programme on now (in the screen's index).
struct GuideChannelRow {
    TvChannelItem channel;
    const TvProgramItem* current = nullptr;
};

class EPGChannelsView : public QWidget {
public:
    EPGChannelsView(EPGViewModel* viewModel, TeleProgramSource source, GuideReminderServices reminders = {},
                    QWidget* parent = nullptr);
    ~EPGChannelsView() override;

    /// The channels shown for the search, in name order; cached per guide and search.
    const QList<GuideChannelRow>& filteredChannels();
    void setSearchText(const QString& text);
    const QString& searchText() const { return searchText_; }
    bool isLoading() const { return isLoading_; }
    bool hasGuide() const { return index_ != nullptr; }
    const QDateTime& now() const { return now_; }
    /// Opens the details of the channel at `row` of the filtered list.
    void openChannel(int row);

    QCoro::Task<void> load();
    void invalidate();
    void flush();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Parts;

    void build();
    void sync();

    EPGViewModel* viewModel;
    TeleProgramSource source;
    GuideReminderServices reminders;
    std::shared_ptr<const GuideProgramIndex> index_;
    bool isLoading_ = true;
    QString searchText_;
    QDateTime now_;
    std::optional<TvChannelItem> openedChannel_;
    bool isChannelOpen_ = false;

    // The filtered list of the last (index, search); the index is held, as its rows point into it.
    std::shared_ptr<const GuideProgramIndex> filteredFor_;
    QString filteredSearch_;
    QList<GuideChannelRow> filtered_;
    QString shownSearch_;
    // The index the list's rows point into: a reload replaces index_ at once, while the list may
    // paint its old rows until the next sync hands it new ones.
    std::shared_ptr<const GuideProgramIndex> shownIndex_;

    quint64 loadGeneration_ = 0;
    platform::ui::LocalizedTexts* texts_;
    platform::ui::DeferredSync* sync_;
    std::unique_ptr<Parts> parts_;
};
