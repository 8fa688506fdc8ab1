#include <gtest/gtest.h>
#include <QByteArray>
#include <QtGlobal>

// The tests make the application object, and with it the QApplication, themselves.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
