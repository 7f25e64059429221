#include "tests/support/PrivateHomes.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char* argv[])
{
    qputenv("QTEST_DISABLE_STACK_DUMP", "1");
    const PrivateHomes homes;
#ifndef VEXA_TEST_ON_DISPLAY
    // Video needs a real display (Xvfb under scripts/test); everything else draws off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    // As the program does: the video surface keeps its GL context when it changes windows.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // libmpv needs the C numeric locale; QApplication has just set the user's.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
