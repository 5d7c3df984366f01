#include <QApplication>

#include <gtest/gtest.h>

// One main for every test program: a QApplication (offscreen under CTest) so widget, timer and
// socket code runs as in the product.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
