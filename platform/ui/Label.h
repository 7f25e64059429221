#pragma once
// The label every screen uses. Its text is shown as written, never read as HTML: names, titles and
// messages come from playlists, guides and servers, and a rich-text label would load whatever an
// <img> in them points at. Main thread only.

#include <QLabel>

namespace platform::ui {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);
};

} // namespace platform::ui
