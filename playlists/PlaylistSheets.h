#pragma once
// The contents of the playlists tab's add sheets. They hold no state of their own: every field
// they show and edit lives in PlaylistView (or its Xtream Codes form), so what was typed survives
// closing and reopening a sheet. The screen calls sync() on the presented one after every change.
// Main thread only.

#include <QWidget>

#include <optional>

class PlaylistView;
class QLabel;
class QStackedWidget;

namespace platform::ui {
class Button;
class CaptionedField;
class FormTextField;
class LocalizedTexts;
class ProgressView;
} // namespace platform::ui

/// A sheet content of the tab; the height its sheet takes for the current state.
class PlaylistSheetContent : public QWidget {
public:
    explicit PlaylistSheetContent(PlaylistView* view);
    virtual void sync() = 0;
    /// The sheet's fixed height; none: the sheet fits what the content shows.
    virtual std::optional<int> sheetHeight() const = 0;

protected:
    QString text(const char* key, const char* table = "PlaylistChannels") const;

    PlaylistView* view;
    platform::ui::LocalizedTexts* texts;
};

/// Name and URL of an M3U playlist, then the download's progress while it is added.
class AddPlaylistSheet : public PlaylistSheetContent {
public:
    explicit AddPlaylistSheet(PlaylistView* view);
    void sync() override;
    std::optional<int> sheetHeight() const override { return 380; }

private:
    QLabel* title_;
    QLabel* subtitle_;
    QStackedWidget* pages_;
    platform::ui::CaptionedField* name_;
    platform::ui::CaptionedField* url_;
    platform::ui::Button* close_;
    platform::ui::Button* add_;
    platform::ui::ProgressView* busy_;
};

/// One stream address to play at once.
class DirectWatchSheet : public PlaylistSheetContent {
public:
    explicit DirectWatchSheet(PlaylistView* view);
    void sync() override;
    std::optional<int> sheetHeight() const override { return 220; }

private:
    QLabel* title_;
    platform::ui::FormTextField* url_;
    platform::ui::Button* close_;
    platform::ui::Button* watch_;
};

/// The name of a playlist read from a picked file.
class AddFromFileSheet : public PlaylistSheetContent {
public:
    explicit AddFromFileSheet(PlaylistView* view);
    void sync() override;
    std::optional<int> sheetHeight() const override { return 280; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* title_;
    QLabel* subtitle_;
    QStackedWidget* pages_;
    platform::ui::CaptionedField* name_;
    platform::ui::Button* close_;
    platform::ui::Button* add_;
    platform::ui::ProgressView* busy_;
};

/// The Xtream Codes sign-in: name, server, port, user name and password.
class XtreamFormSheet : public PlaylistSheetContent {
public:
    explicit XtreamFormSheet(PlaylistView* view);
    void sync() override;
    /// None: the sheet fits the form, or the progress while signing in.
    std::optional<int> sheetHeight() const override { return std::nullopt; }

private:
    QLabel* title_;
    QLabel* subtitle_;
    QStackedWidget* pages_;
    platform::ui::CaptionedField* name_;
    platform::ui::CaptionedField* host_;
    platform::ui::CaptionedField* port_;
    platform::ui::CaptionedField* username_;
    platform::ui::CaptionedField* password_;
    platform::ui::Button* close_;
    platform::ui::Button* add_;
    platform::ui::ProgressView* busy_;
};
