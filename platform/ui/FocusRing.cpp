#include "platform/ui/FocusRing.h"

#include "platform/ui/Theme.h"

#include <QPainter>
#include <QWidget>

namespace platform::ui {

void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius, const QColor& tint)
{
    if (!widget->hasFocus() || widget->focusPolicy() == Qt::NoFocus) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tint.isValid() ? tint : Theme::accent(), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace platform::ui
