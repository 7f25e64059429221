#pragma once
// The add sheet of the guide tab: a choice page (a country of the catalogue, or a typed address), the
// form of a name and an address, and the busy view while the new guide downloads and is read. It
// holds no state of its own: what it shows and edits lives in EPGView, so a typed form survives
// closing and opening the sheet. The screen calls sync() after every change. Main thread only.

#include <QWidget>

#include <optional>

class EPGView;
class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace platform::ui {
class Button;
class CaptionedField;
class LocalizedTexts;
class ProgressView;
} // namespace platform::ui

class EPGAddSourceSheetView : public QWidget {
public:
    explicit EPGAddSourceSheetView(EPGView* view, QWidget* parent = nullptr);

    /// 260 while adding, else 390 on the form and 290 on the choice page.
    static int sheetHeight(bool isAdding, bool manual);
    /// Bytes in mebibytes with one decimal and a decimal point, whatever the locale: "1.5 MB".
    static QString sizeText(qint64 bytes);

    void sync();
    /// The busy view for a download at `fraction` (bar and percentage), else for the guide being
    /// read, else for `bytes` received of an unknown size (a spinner and the size, when known).
    void showBusy(std::optional<double> fraction, bool isProcessing, std::optional<qint64> bytes);

private:
    QString text(const char* key, const char* table = "EPG") const;

    EPGView* view;
    platform::ui::LocalizedTexts* texts_;
    QLabel* title_;
    QStackedWidget* pages_;
    QAbstractButton* byCountry_;
    QAbstractButton* manual_;
    platform::ui::Button* choiceClose_;
    platform::ui::CaptionedField* name_;
    platform::ui::CaptionedField* url_;
    platform::ui::Button* formClose_;
    platform::ui::Button* add_;
    platform::ui::ProgressView* busy_;
    QLabel* size_;
    QLabel* status_;
};
