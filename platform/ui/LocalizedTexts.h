#pragma once
// Localized texts for code that looks many of them up per paint (delegates, painted controls): the
// widget's environment is found once, not on every lookup, and followed when its locale changes.
//
// Threading: main thread only. changed() is emitted synchronously from the environment's localeChanged().
//
// The environment is looked up again the next time a text is asked for after the widget was shown, so a
// widget built before it was placed in its window finds that window's environment once it appears.

#include "platform/foundation/Localization.h"

#include <QLocale>
#include <QObject>
#include <QPointer>

#include <initializer_list>

class QWidget;

namespace platform::ui {

class Environment;

class LocalizedTexts : public QObject {
    Q_OBJECT
public:
    /// `widget` owns this object; its environment decides the locale.
    explicit LocalizedTexts(QWidget* widget);

    QLocale locale() const;
    /// The text of `key` in `table` (the default table when empty).
    QString text(const QString& key, const QString& table = {}) const;
    /// The text of `key` in `table` filled with `arguments` (see platform::formatString).
    QString format(const QString& key, const QString& table, std::initializer_list<FormatArgument> arguments) const;

signals:
    /// The locale changed: texts asked for before are stale.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Environment* environment() const;

    QWidget* widget_;
    mutable QPointer<Environment> environment_;
    mutable bool stale_ = true;
};

} // namespace platform::ui
