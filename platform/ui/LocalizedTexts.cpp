#include "platform/ui/LocalizedTexts.h"

#include "platform/ui/Environment.h"

#include <QEvent>
#include <QWidget>

namespace platform::ui {

LocalizedTexts::LocalizedTexts(QWidget* widget) : QObject(widget), widget_(widget)
{
    widget->installEventFilter(this);
}

QLocale LocalizedTexts::locale() const
{
    return environment()->locale();
}

QString LocalizedTexts::text(const QString& key, const QString& table) const
{
    return localizedString(key, table, locale());
}

QString LocalizedTexts::format(const QString& key, const QString& table,
                               std::initializer_list<FormatArgument> arguments) const
{
    return localizedFormat(key, table, locale(), arguments);
}

bool LocalizedTexts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        stale_ = true;
    }
    return false;
}

Environment* LocalizedTexts::environment() const
{
    if (stale_ || !environment_) {
        stale_ = false;
        Environment* found = Environment::of(widget_);
        if (found != environment_) {
            if (environment_) {
                disconnect(environment_, nullptr, this, nullptr);
            }
            environment_ = found;
            connect(found, &Environment::localeChanged, this, &LocalizedTexts::changed);
        }
    }
    return environment_;
}

} // namespace platform::ui
