#pragma once
// The file importer: the desktop's open-file dialog (QFileDialog) over a presenting widget, offering the
// allowed kinds of file, driven by a flag as sheets are.
//
// Threading: main thread only. The dialog is window-modal and shown with open(): no nested event loop.
// Signals come only from the user: picked() when files were chosen, then dismissed() whenever the dialog
// goes away by the user's hand (a pick or a cancel). setPresented(false) closes it without either.

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace platform::ui {

class FileImporter : public QObject {
    Q_OBJECT
public:
    /// A kind of file the importer offers: its name in the dialog's list of filters and the file-name
    /// extensions it covers (without the dot; matched without regard to case).
    struct ContentType {
        QString name;
        QStringList extensions;
    };
    /// Plain text: the .txt and .text files.
    static ContentType plainText(const QString& name);

    /// `presenter` owns the importer; the dialog is shown over its window.
    explicit FileImporter(QWidget* presenter);
    ~FileImporter() override;

    /// The kinds offered, in order: the dialog lists first one filter of all of them together (chosen when
    /// it opens), then each kind alone. A kind given twice is offered once. Applies from the next opening.
    void setAllowedContentTypes(const QList<ContentType>& types);
    /// When not empty, a last filter of that name lists every file. Applies from the next opening.
    void setAllFilesName(const QString& name) { allFilesName_ = name; }
    /// Off (the default): exactly one file is picked.
    void setAllowsMultipleSelection(bool allows);
    /// Off by default; tests drive Qt's own dialog instead of the desktop's.
    void setUsesNativeDialog(bool uses);

    bool isPresented() const { return dialog_ != nullptr; }
    /// Opens the dialog (from the user's documents folder the first time, then where the last pick was)
    /// or closes it without a result. Emits nothing; returns at once.
    void setPresented(bool presented);
    /// The open dialog; null while none is open.
    QFileDialog* dialog() const { return dialog_; }
    /// The filters the dialog lists for the allowed kinds, then the one of every file.
    QStringList nameFilters() const;

signals:
    /// The user picked these files (local file URLs; one unless multiple selection is on).
    void picked(const QList<QUrl>& urls);
    /// The dialog went away by the user's pick or cancel: the presenting flag turns false.
    void dismissed();

private:
    QWidget* presenter_;
    QList<ContentType> types_;
    QString allFilesName_;
    bool multiple_ = false;
    bool native_ = true;
    QString lastFolder_;
    QPointer<QFileDialog> dialog_;
};

} // namespace platform::ui
