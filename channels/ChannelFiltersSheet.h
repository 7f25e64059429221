#pragma once
// The filters sheet of a channel list: the sort order and, where the loaded names carry any of the
// known tags, a switch per tag. Every change goes straight into the list's view model; the sheet
// keeps no copy and has no apply or reset button. Main thread only.

#include "channels/ChannelSortOrder.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class ChannelsViewModel;

namespace platform::ui {
class Button;
class DeferredSync;
class Form;
class FormSection;
class LocalizedTexts;
class NavigationStack;
class SegmentedPicker;
class ToggleRow;
} // namespace platform::ui

/// A form section with a segmented choice between A to Z and Z to A over a two-way binding. Knows
/// no view model: the group list's sort sheet uses it too.
class ChannelSortOrderPickerSection : public QObject {
public:
    struct Binding {
        std::function<ChannelSortOrder()> get;
        std::function<void(ChannelSortOrder)> set;
    };

    /// Adds the section to `form`; the form's widget owns what is made.
    ChannelSortOrderPickerSection(platform::ui::Form* form, Binding sortOrder, platform::ui::LocalizedTexts* texts);
    /// Brings the titles and the chosen segment in line with the binding.
    void sync();
    platform::ui::SegmentedPicker* picker() const { return picker_; }

private:
    Binding sortOrder;
    platform::ui::LocalizedTexts* texts_;
    platform::ui::FormSection* section_;
    platform::ui::SegmentedPicker* picker_;
};

/// The frame of the channel lists' sheets: a form under a bar of its own (one column on every
/// idiom) with the close button that dismisses the sheet.
class ChannelSheetFrame : public QWidget {
public:
    ChannelSheetFrame(const QString& objectName, const QString& closeObjectName, QWidget* parent = nullptr);

    platform::ui::Button* closeButton() const { return close_; }

protected:
    platform::ui::Form* form() const { return form_; }
    /// The bar's title (table "Channels") and the close button's text in the current locale.
    void syncFrame(const QString& titleKey);

    platform::ui::LocalizedTexts* texts_;

private:
    platform::ui::NavigationStack* stack_;
    platform::ui::Form* form_;
    platform::ui::Button* close_;
};

class ChannelFiltersSheet : public ChannelSheetFrame {
public:
    /// Observes `viewModel` (not owned) and follows its changes while open.
    explicit ChannelFiltersSheet(ChannelsViewModel* viewModel, QWidget* parent = nullptr);

    /// The tag section while it shows; else null.
    platform::ui::FormSection* tagSection() const { return tagSection_; }
    QList<platform::ui::ToggleRow*> tagToggles() const;
    platform::ui::SegmentedPicker* sortPicker() const;

private:
    void invalidate();
    void sync();
    void rebuildTagSection();

    QPointer<ChannelsViewModel> viewModel;

    ChannelSortOrderPickerSection* sortSection_;
    platform::ui::FormSection* tagSection_ = nullptr;
    QStringList shownTagIds_;
    platform::ui::DeferredSync* sync_;
};
