#pragma once
// A shown, active window with an environment, and lookups by title, for the presentation tests.

#include "platform/ui/Environment.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>

struct TestWindow {
    TestWindow()
    {
        root.resize(400, 700);
        environment = new platform::ui::Environment(&root);
        host = new QWidget(&root);
        host->resize(root.size());
        root.show();
        root.activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(&root));
    }
    QWidget root;
    platform::ui::Environment* environment;
    QWidget* host;
};

inline QPushButton* buttonTitled(QWidget* in, const QString& title)
{
    for (auto* button : in->findChildren<QPushButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}
