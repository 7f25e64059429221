#pragma once
// Grouped forms: a scrolling column of sections, each with an optional header over rounded rows;
// and the rows that go into them (a label with a symbol, a switch, a picker, a tappable row).
//
// Threading: main thread only. Controls emit their signals only for the user's actions; setters
// that bring them in line with state emit nothing.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

class QLabel;
#include <QMenu>
class QVBoxLayout;

namespace platform::ui {

class SymbolImage;

/// A symbol beside a title, like a label with an icon.
class SymbolLabel : public QWidget {
public:
    SymbolLabel(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    void setSymbolColor(const QColor& color);
    void setTitleColor(const QColor& color);

private:
    SymbolImage* symbol_;
    QLabel* title_;
};

class FormSection : public QWidget {
public:
    explicit FormSection(QWidget* parent = nullptr);
    void setHeader(const QString& header);
    /// Adds a row at the end; the section owns it. Rows are separated by hairlines.
    void addRow(QWidget* row);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    QWidget* row(int index) const { return rows_.value(index); }

private:
    QLabel* header_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    QList<QWidget*> rows_;
};

class Form : public QScrollArea {
public:
    explicit Form(QWidget* parent = nullptr);
    FormSection* addSection(const QString& header = {});
    /// Empty space of a fixed height after the sections so far.
    void addSpace(int height);

private:
    QVBoxLayout* column_;
};

/// An on/off switch.
class Toggle : public QAbstractButton {
public:
    explicit Toggle(QWidget* parent = nullptr);
    void setTint(const QColor& tint);
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

/// A row: a symbol label on the left, a switch on the right. toggled(bool) is the user's change.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    SymbolLabel* label() const { return label_; }
    Toggle* toggle() const { return toggle_; }
    /// Shows `on` without emitting toggled().
    void setOn(bool on);
    void setTint(const QColor& tint);

signals:
    void toggled(bool on);

private:
    SymbolLabel* label_;
    Toggle* toggle_;
};

/// A row that acts on a click anywhere in it: a symbol label taking the whole width.
class ButtonRow : public QAbstractButton {
public:
    ButtonRow(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    SymbolLabel* label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolLabel* label_;
};

/// A row with a label and the chosen option's title; a click opens the menu of options.
class Picker : public QAbstractButton {
    Q_OBJECT
public:
    struct Option {
        QString title;
        QVariant value;
    };

    Picker(const QString& title, const QString& symbol, QWidget* parent = nullptr);
    SymbolLabel* label() const { return label_; }
    void setOptions(const QList<Option>& options);
    const QList<Option>& options() const { return options_; }
    /// Shows the option with this value (none shows an empty choice); emits nothing.
    void setCurrentValue(const QVariant& value);
    QVariant currentValue() const { return current_; }
    void setTint(const QColor& tint);
    /// The options' menu while open; null otherwise.
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;

signals:
    /// The user chose an option (also the one already shown).
    void valueChosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openMenu();

    SymbolLabel* label_;
    QLabel* valueLabel_;
    SymbolImage* chevron_;
    QList<Option> options_;
    QVariant current_;
    QColor tint_;
    QPointer<QMenu> menu_;
};

} // namespace platform::ui
