// SPDX-License-Identifier: GPL-3.0-or-later
// The maker's timing box: the user's own seconds per photo and transition
// speed, read from the settings file every album reads and written back as
// they change, the other settings left as they were; a file that cannot be
// written says why.
#include "maker/ui/panes/TimingBox.h"

#include "settings/Settings.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace lf {
namespace {

TSettings ReadBack() { return LoadSettings(); }

TEST(TimingBox, ShowsAndWritesTheUsersOwnPace)
{
    test::TTempFolder folder{"lumenfold-timing"};
    test::TScopedEnv config{"XDG_CONFIG_HOME", folder.Path()};
    SaveSettings({.EffectSeq = 0, .PhotoSeq = 0, .EffectDelay = 6, .PhotoDelay = 7, .PlaySound = false});

    TTimingBox box;
    EXPECT_EQ(box.PhotoSeconds()->value(), 7);
    EXPECT_EQ(box.TransitionSpeed()->value(), 6);
    EXPECT_TRUE(box.title().contains("every album")) << "it says whose they are";
    QSignalSpy changed(&box, &TTimingBox::Changed);

    box.PhotoSeconds()->setValue(4);
    TSettings s = ReadBack();
    EXPECT_EQ(s.PhotoDelay, 4);
    EXPECT_EQ(s.EffectDelay, 6);
    EXPECT_EQ(s.PhotoSeq, 0) << "the orders and the sound stay as they were";
    EXPECT_EQ(s.EffectSeq, 0);
    EXPECT_FALSE(s.PlaySound);
    EXPECT_EQ(box.Settings().PhotoDelay, 4);
    EXPECT_EQ(changed.count(), 1);

    // Faster by the keyboard: the right arrow shortens the frame.
    box.TransitionSpeed()->setFocus();
    QTest::keyClick(box.TransitionSpeed(), Qt::Key_Right);
    EXPECT_EQ(ReadBack().EffectDelay, 5);
    EXPECT_EQ(box.Settings().EffectDelay, 5);
    EXPECT_TRUE(box.ErrorText().isEmpty());
}

TEST(TimingBox, SaysWhyTheFileCannotBeWritten)
{
    test::TTempFolder folder{"lumenfold-timing"};
    std::ofstream(folder.File("plain")) << "a file, not a folder";
    test::TScopedEnv config{"XDG_CONFIG_HOME", folder.File("plain/cfg")};
    TTimingBox box;
    box.PhotoSeconds()->setValue(box.PhotoSeconds()->value() == 9 ? 8 : 9);
    EXPECT_TRUE(box.ErrorText().contains("Unable to write")) << box.ErrorText().toStdString();
}

} // namespace
} // namespace lf
