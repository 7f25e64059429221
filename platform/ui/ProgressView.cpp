#include "platform/ui/ProgressView.h"

#include "platform/ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace platform::ui {

// Eight spokes, one brighter step per tick.
class ProgressView::Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedSize(28, 28);
        timer_->setInterval(90);
        connect(timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % spokes;
            update();
        });
    }

    void setRunning(bool running) { running ? timer_->start() : timer_->stop(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < spokes; ++i) {
            QColor color = Theme::secondaryText();
            color.setAlphaF(0.25 + 0.75 * static_cast<qreal>((i - step_ + spokes) % spokes) / spokes);
            painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -7), QPointF(0, -12));
            painter.rotate(360.0 / spokes);
        }
    }

private:
    static constexpr int spokes = 8;
    QTimer* timer_;
    int step_ = 0;
};

ProgressView::ProgressView(const QString& label, QWidget* parent)
    : QWidget(parent), spinner_(new Spinner(this)), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("progressView"));
    label_->setObjectName(QStringLiteral("progressLabel"));
    label_->setFont(Theme::font(TextStyle::body));
    setForeground(label_, Theme::secondaryText());
    label_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setLabel(label);
}

void ProgressView::setLabel(const QString& label)
{
    label_->setText(label);
    label_->setVisible(!label.isEmpty());
}

QString ProgressView::label() const
{
    return label_->text();
}

void ProgressView::showEvent(QShowEvent*)
{
    spinner_->setRunning(true);
}

void ProgressView::hideEvent(QHideEvent*)
{
    spinner_->setRunning(false);
}

} // namespace platform::ui
