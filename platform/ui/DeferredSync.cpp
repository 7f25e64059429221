#include "platform/ui/DeferredSync.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Environment.h"

#include <QTimer>
#include <QWidget>

namespace platform::ui {

DeferredSync::DeferredSync(QWidget* screen, std::function<void()> sync)
    : QObject(screen), screen_(screen), sync_(std::move(sync))
{
    invalidate();
}

void DeferredSync::invalidate()
{
    if (pending_) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_) {
            run();
        }
    });
}

void DeferredSync::flush()
{
    if (pending_) {
        run();
    }
}

void DeferredSync::run()
{
    pending_ = false;
    // The screen may have moved into a window since the last run: follow that window's locale.
    Environment* environment = Environment::of(screen_);
    if (environment != environment_) {
        if (environment_) {
            disconnect(environment_, nullptr, this, nullptr);
        }
        environment_ = environment;
        connect(environment, &Environment::localeChanged, this, &DeferredSync::invalidate);
    }
    sync_();
}

QString localized(const QWidget* widget, const QString& key, const QString& table)
{
    return platform::localizedString(key, table, Environment::of(widget)->locale());
}

} // namespace platform::ui
