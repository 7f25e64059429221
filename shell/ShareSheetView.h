#pragma once
// Our share panel for texts and addresses, shown as a sheet: copy them to the clipboard, open the
// first web address, or hand them to the mail program. Main thread only.

#include <QVariant>
#include <QWidget>

class QLabel;

namespace platform::ui {
class Button;
class DeferredSync;
} // namespace platform::ui

class ShareSheetView : public QWidget {
public:
    /// `activityItems`: texts (QString) and addresses (QUrl), shared as they are, in order.
    explicit ShareSheetView(QVariantList activityItems, QWidget* parent = nullptr);

    /// The items as one text, one per line.
    QString sharedText() const;
    /// The first http or https address among the items; empty when there is none.
    QUrl firstLink() const;

private:
    void invalidate();
    void sync();

    QVariantList activityItems;

    QLabel* title_;
    QLabel* preview_;
    platform::ui::Button* copyButton_;
    platform::ui::Button* openButton_;
    platform::ui::Button* mailButton_;
    platform::ui::DeferredSync* sync_;
    bool copied_ = false;
};
