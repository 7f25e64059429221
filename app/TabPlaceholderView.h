#pragma once
// A tab whose screen shows its navigation title over an empty page. Main thread only.

#include <QWidget>

namespace platform::ui {
class DeferredSync;
class NavigationStack;
} // namespace platform::ui

class TabPlaceholderView : public QWidget {
public:
    TabPlaceholderView(QString titleKey, QString titleTable, QWidget* parent = nullptr);

private:
    void sync();

    QString titleKey;
    QString titleTable;
    platform::ui::NavigationStack* stack_;
    platform::ui::DeferredSync* sync_;
};
