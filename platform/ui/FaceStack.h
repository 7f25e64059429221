#pragma once
// The faces of a screen that loads what it shows: a centred spinner while it loads, a message
// (MessageView) in place of the content after a failure or when there is nothing, the content
// itself, or nothing at all. One face shows at a time, filling the stack.
//
// Threading: main thread only. Setters emit nothing.

#include "platform/ui/Theme.h"

#include <QStackedWidget>

namespace platform::ui {

class MessageView;
class ProgressView;

class FaceStack : public QStackedWidget {
public:
    enum class Face { loading, message, content, nothing };

    /// `content` is the loaded face (a list, say); the stack owns it.
    explicit FaceStack(QWidget* content, QWidget* parent = nullptr);

    void showLoading();
    /// `symbol` empty shows the text alone.
    void showMessage(const QString& symbol, const QString& text, TextStyle style = TextStyle::subheadline);
    void showContent();
    void showNothing();
    Face face() const { return face_; }

    MessageView* message() const { return message_; }
    ProgressView* progress() const { return progress_; }
    QWidget* content() const { return content_; }

private:
    void show(Face face, QWidget* page);

    QWidget* loadingPage_;
    ProgressView* progress_;
    MessageView* message_;
    QWidget* content_;
    QWidget* nothing_;
    Face face_ = Face::nothing;
};

} // namespace platform::ui
