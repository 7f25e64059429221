#pragma once
// A modal panel that rises from the bottom of the window (a centred card on pads), with a drag
// indicator and a fixed or full height. See Presentation for the presentation rules.
//
// Threading: main thread only.

#include "platform/ui/Presentation.h"

#include <optional>

namespace platform::ui {

class Sheet : public Presentation {
    Q_OBJECT
public:
    /// Makes the content each time the sheet is presented; the sheet owns what it returns.
    using ContentFactory = std::function<QWidget*()>;

    Sheet(QWidget* host, ContentFactory content);

    /// A fixed height in logical pixels; none fills the window but a margin at the top.
    /// A change applies at once to a presented sheet.
    void setHeight(std::optional<int> height);
    /// While set, the sheet takes the height its content asks for (its size hint with the drag
    /// indicator), up to what setHeight() would allow, and follows the content when that changes.
    void setHeightFitsContent(bool fits);
    /// The content made for the current presentation; null while not presented.
    QWidget* content() const { return content_; }

protected:
    QWidget* makePanel(QWidget* overlay) override;
    void layoutPanel(QWidget* panel, const QRect& area) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ContentFactory factory_;
    std::optional<int> height_;
    bool fitsContent_ = false;
    QPointer<QWidget> content_;
};

/// A panel that covers the whole window; only its content dismisses it (Environment::dismiss).
class FullScreenCover : public Presentation {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*()>;

    FullScreenCover(QWidget* host, ContentFactory content);
    QWidget* content() const { return content_; }

protected:
    QWidget* makePanel(QWidget* overlay) override;
    void layoutPanel(QWidget* panel, const QRect& area) override;
    bool dimsBackground() const override { return false; }
    bool dismissesOnOutsideClick() const override { return false; }
    void interactiveDismiss() override {}

private:
    ContentFactory factory_;
    QPointer<QWidget> content_;
};

} // namespace platform::ui
