#include "platform/ui/Alert.h"

#include "platform/ui/Button.h"
#include "platform/ui/Theme.h"

#include <QFrame>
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

QFrame* hairline(QWidget* parent, bool vertical)
{
    auto* line = new QFrame(parent);
    line->setFixedSize(vertical ? QSize(1, 44) : QSize(QWIDGETSIZE_MAX, 1));
    if (!vertical) {
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::separator());
    line->setPalette(palette);
    return line;
}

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
    for (const AlertButton& button : buttons) {
        if (button.role == ButtonRole::none) {
            return button;
        }
    }
    for (const AlertButton& button : buttons) {
        if (button.role == ButtonRole::cancel) {
            return button;
        }
    }
    return std::nullopt;
}

QWidget* Alert::makePanel(QWidget* overlay)
{
    auto* card = new AlertCard(overlay, [this] {
        if (const std::optional<AlertButton> button = defaultButton()) {
            choose(*button);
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
        field->setMinimumHeight(28);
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
    const bool sideBySide = buttons.size() == 2;
    auto* row = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    row->setSpacing(0);
    layout->addWidget(hairline(card, false));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const AlertButton button = buttons[i];
        if (i > 0) {
            if (sideBySide) {
                row->addWidget(hairline(card, true));
            } else {
                row->addWidget(hairline(card, false));
            }
        }
        auto* widget = new Button(button.title, ButtonStyle::plain, card);
        widget->setObjectName(QStringLiteral("alertButton"));
        widget->setAccessibleName(button.title);
        widget->setFixedHeight(44);
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        widget->setFont(Theme::font(TextStyle::body, button.role == ButtonRole::cancel ? QFont::DemiBold : QFont::Normal));
        if (button.role == ButtonRole::destructive) {
            widget->setTitleColor(Theme::destructive());
        }
        connect(widget, &QPushButton::clicked, this, [this, button] { choose(button); });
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

void Alert::choose(const AlertButton& button)
{
    dismiss();
    if (button.action) {
        button.action();
    }
}

void Alert::interactiveDismiss()
{
    if (isInteractiveDismissDisabled()) {
        return;
    }
    for (const AlertButton& button : effectiveButtons()) {
        if (button.role == ButtonRole::cancel) {
            choose(button);
            return;
        }
    }
}

} // namespace platform::ui
