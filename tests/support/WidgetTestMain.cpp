// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test runners whose tests make widgets: they need an
// application object before the first test.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No display and no person: the offscreen platform, and error boxes that
    // close themselves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMENFOLD_UNATTENDED", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
