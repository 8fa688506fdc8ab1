#include <gtest/gtest.h>
#include <QApplication>

#include "winkit/qt_translation.h"

int main(int argc, char** argv) {
    // No display is needed, for the tests or for listing them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    // Windows come and go in every test; the program itself quits the same way.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts in the program's language, as the program has them.
    install_qt_translation(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
