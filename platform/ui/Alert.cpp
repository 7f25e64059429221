#include "platform/ui/Alert.h"

#include "platform/ui/Button.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace platform::ui {
namespace {

constexpr int alertWidth = 270;

bool isReturn(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

class AlertCard : public QWidget {
public:
    AlertCard(QWidget* parent, std::function<void()> onReturn) : QWidget(parent), onReturn_(std::move(onReturn))
    {
        setObjectName(QStringLiteral("alert"));
    }

protected:
    // Return comes here from the text field and the buttons, which all leave it unhandled.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && isReturn(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (isReturn(event) && onReturn_) {
            event->accept();
            onReturn_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, Theme::cellBackground());
    }

private:
    std::function<void()> onReturn_;
};

QLabel* centredText(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

Alert::Alert(QWidget* host) : Presentation(host) {}

void Alert::setTextField(const QString& placeholder, const QString& text)
{
    textField_ = TextField{placeholder, text};
}

QList<AlertButton> Alert::effectiveButtons() const
{
    if (buttons_.isEmpty()) {
        return {AlertButton{okTitle_, ButtonRole::cancel, {}}};
    }
    return buttons_;
}

std::optional<AlertButton> Alert::defaultButton() const
{
    const QList<AlertButton> buttons = effectiveButtons();
    if (std::optional<AlertButton> plain = firstButton(buttons, ButtonRole::none)) {
        return plain;
    }
    return firstButton(buttons, ButtonRole::cancel);
}

QWidget* Alert::makePanel(QWidget* overlay)
{
    auto* card = new AlertCard(overlay, [this] {
        if (const std::optional<AlertButton> button = defaultButton()) {
            dismissThen(button->action);
        }
    });
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 19, 0, 0);
    layout->setSpacing(0);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(16, 0, 16, 19);
    texts->setSpacing(4);
    if (!title_.isEmpty()) {
        auto* title = centredText(title_, Theme::font(TextStyle::headline), card);
        title->setObjectName(QStringLiteral("alertTitle"));
        texts->addWidget(title);
    }
    if (!message_.isEmpty()) {
        auto* message = centredText(message_, Theme::font(TextStyle::footnote), card);
        message->setObjectName(QStringLiteral("alertMessage"));
        texts->addWidget(message);
    }
    if (textField_) {
        auto* field = new QLineEdit(textField_->text, card);
        field->setObjectName(QStringLiteral("alertTextField"));
        field->setPlaceholderText(textField_->placeholder);
        field->setFont(Theme::font(TextStyle::footnote));
        field->setMinimumHeight(30);
        field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 7px; padding: 0 7px;"
                                            " background: %2; color: %3; selection-background-color: %4; }"
                                            "QLineEdit:focus { border-color: %4; }")
                                 .arg(styleColor(Theme::separator()), styleColor(Theme::background()),
                                      styleColor(Theme::primaryText()), styleColor(Theme::accent())));
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (textField_) {
                textField_->text = text;
            }
            emit textFieldTextChanged(text);
        });
        texts->addSpacing(12);
        texts->addWidget(field);
        lineEdit_ = field;
    }
    layout->addLayout(texts);

    const QList<AlertButton> buttons = effectiveButtons();
    const std::optional<AlertButton> defaultChoice = defaultButton();
    const bool sideBySide = buttons.size() == 2;
    auto* row = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    row->setSpacing(0);
    layout->addWidget(makeHairline(card, Qt::Horizontal));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const AlertButton button = buttons[i];
        if (i > 0) {
            if (sideBySide) {
                row->addWidget(makeHairline(card, Qt::Vertical, 44));
            } else {
                row->addWidget(makeHairline(card, Qt::Horizontal));
            }
        }
        auto* widget = new Button(button.title, ButtonStyle::plain, card);
        widget->setObjectName(QStringLiteral("alertButton"));
        widget->setAccessibleName(button.title);
        widget->setFixedHeight(44);
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button Return chooses stands out.
        const bool isDefault = defaultChoice && defaultChoice->title == button.title && defaultChoice->role == button.role;
        widget->setFont(Theme::font(TextStyle::body, isDefault ? QFont::DemiBold : QFont::Normal));
        if (button.role == ButtonRole::destructive) {
            widget->setTitleColor(Theme::destructive());
        }
        connect(widget, &QPushButton::clicked, this, [this, button] { dismissThen(button.action); });
        row->addWidget(widget);
    }
    layout->addLayout(row);
    return card;
}

void Alert::layoutPanel(QWidget* panel, const QRect& area)
{
    const int height = panel->layout()->heightForWidth(alertWidth) > 0 ? panel->layout()->heightForWidth(alertWidth)
                                                                       : panel->sizeHint().height();
    panel->setGeometry(area.x() + (area.width() - alertWidth) / 2, area.y() + (area.height() - height) / 2, alertWidth,
                       height);
}

void Alert::didPresent(QWidget*)
{
    if (lineEdit_) {
        lineEdit_->setFocus();
    }
}

void Alert::interactiveDismiss()
{
    if (isInteractiveDismissDisabled()) {
        return;
    }
    if (const std::optional<AlertButton> cancel = firstButton(effectiveButtons(), ButtonRole::cancel)) {
        dismissThen(cancel->action);
    }
}

} // namespace platform::ui
