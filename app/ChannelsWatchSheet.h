#pragma once
// The watch-by-URL sheet of the channels tab: the address form, or, while an address is resolved,
// a busy face with a spinner or the import's progress. It writes its field into the host and calls
// the host's watch; the host's sync brings it in line. Main thread only.

#include <QWidget>

class ChannelsHostView;
class QLabel;
class QStackedWidget;

namespace platform::ui {
class Button;
class CaptionedField;
class LocalizedTexts;
class ProgressView;
} // namespace platform::ui

class ChannelsWatchSheet : public QWidget {
    Q_OBJECT
public:
    explicit ChannelsWatchSheet(ChannelsHostView* host, QWidget* parent = nullptr);
    void sync();

    platform::ui::CaptionedField* addressField() const { return url_; }
    platform::ui::Button* closeButton() const { return close_; }
    platform::ui::Button* watchButton() const { return watch_; }
    platform::ui::ProgressView* busyView() const { return busy_; }
    bool showsBusyFace() const;

private:
    ChannelsHostView* host_;
    platform::ui::LocalizedTexts* texts_;
    QLabel* title_;
    QStackedWidget* faces_;
    platform::ui::CaptionedField* url_;
    platform::ui::Button* close_;
    platform::ui::Button* watch_;
    platform::ui::ProgressView* busy_;
};
