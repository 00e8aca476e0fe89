#include "HeadlessQt.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tolvane::test::prepareHeadlessQt();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
