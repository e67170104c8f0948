// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OptionDialog.h"

#include "TempConfigDir.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>

using namespace lf;
using namespace lf::test;

namespace {

// Drives the options dialog through its widgets and compares what it shows and what it writes with
// the settings file in a temporary folder. The dialog takes its values when it is constructed, so
// a test prepares the file or the folder first and builds the dialog afterwards. Saving is then
// triggered by a click on BitBtn2 or by Enter, and the file is compared as whole text, key order
// included. DefaultsText is what an untouched dialog saves when there was no file.
const std::string DefaultsText =
    "[ScreenSaver]\nEffect Seq=1\nPhoto Seq=1\nPhotoDelay=3\nEffectDelay=4\nPlay Sound=1\n";

} // namespace

using OptionDialog = TempConfigDir;

TEST_F(OptionDialog, NoFileShowsTheDefaultsAndOkWritesThem)
{
    TdlgOption dlg;
    dlg.show();
    EXPECT_EQ(dlg.RGSlide->ItemIndex(), 1);
    EXPECT_EQ(dlg.RGEffect->ItemIndex(), 1);
    EXPECT_EQ(dlg.tbarSlideDelay->value(), 3);
    EXPECT_EQ(dlg.Label1->text(), "3 seconds");
    EXPECT_EQ(dlg.tbarEffectDelay->value(), 4);
    // The track bar counts in tens of milliseconds, so position 4 reads as 40.
    EXPECT_EQ(dlg.Label2->text(), "40 milliseconds");
    EXPECT_TRUE(dlg.cbPlayMusic->isChecked());
    // Checked before OK is clicked: opening the dialog must not create the file.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));

    dlg.BitBtn2->click();
    EXPECT_EQ(ReadText(IniPath()), DefaultsText);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(OptionDialog, StoredValuesAreClampedAndOkWritesWhatIsShown)
{
    // The first two numbers are radio button indexes and the delays are track bar positions; both
    // file texts leave out the section line, which the loop adds.
    struct Case {
        const char* stored;
        int slide, effect, slideDelay;
        const char* label1;
        int effectDelay;
        const char* label2;
        bool music;
        const char* saved;
    };
    // First row: photo order 2 falls back to 1, photo delay 0 rises to 1 and effect delay 1 rises
    // to 2. Second row: effect order -1 falls back to 1, the delays drop from 25 to 10 and from 9
    // to 8, and "yes" counts as on. Third row: the missing keys show their defaults and are
    // appended below the stored ones, which keep their places.
    const Case cases[] = {
        {"Photo Seq=2\nEffect Seq=0\nPhotoDelay=0\nEffectDelay=1\nPlay Sound=0\n", 1, 0, 1, "1 seconds", 2,
         "20 milliseconds", false, "Photo Seq=1\nEffect Seq=0\nPhotoDelay=1\nEffectDelay=2\nPlay Sound=0\n"},
        {"Photo Seq=0\nEffect Seq=-1\nPhotoDelay=25\nEffectDelay=9\nPlay Sound=yes\n", 0, 1, 10, "10 seconds", 8,
         "80 milliseconds", true, "Photo Seq=0\nEffect Seq=1\nPhotoDelay=10\nEffectDelay=8\nPlay Sound=1\n"},
        {"PhotoDelay=5\nEffectDelay=4\n", 1, 1, 5, "5 seconds", 4, "40 milliseconds", true,
         "PhotoDelay=5\nEffectDelay=4\nEffect Seq=1\nPhoto Seq=1\nPlay Sound=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteText(IniPath(), std::string("[ScreenSaver]\n") + c.stored);
        TdlgOption dlg;
        EXPECT_EQ(dlg.RGSlide->ItemIndex(), c.slide);
        EXPECT_EQ(dlg.RGEffect->ItemIndex(), c.effect);
        EXPECT_EQ(dlg.tbarSlideDelay->value(), c.slideDelay);
        EXPECT_EQ(dlg.Label1->text().toStdString(), c.label1);
        EXPECT_EQ(dlg.tbarEffectDelay->value(), c.effectDelay);
        EXPECT_EQ(dlg.Label2->text().toStdString(), c.label2);
        EXPECT_EQ(dlg.cbPlayMusic->isChecked(), c.music);
        dlg.BitBtn2->click();
        EXPECT_EQ(ReadText(IniPath()), std::string("[ScreenSaver]\n") + c.saved);
    }
}

// With no file the bars start at 4 and 3. Right makes the effect delay 5 and Home takes it to its
// minimum of 2; two Left presses bring the photo delay from 3 to 1, and End to 10.
TEST_F(OptionDialog, LabelsFollowTheTrackBars)
{
    TdlgOption dlg;
    dlg.show();
    QTest::keyClick(dlg.tbarEffectDelay, Qt::Key_Right);
    EXPECT_EQ(dlg.tbarEffectDelay->value(), 5);
    EXPECT_EQ(dlg.Label2->text(), "50 milliseconds");
    QTest::keyClick(dlg.tbarEffectDelay, Qt::Key_Home);
    EXPECT_EQ(dlg.Label2->text(), "20 milliseconds");
    QTest::keyClick(dlg.tbarSlideDelay, Qt::Key_Left);
    QTest::keyClick(dlg.tbarSlideDelay, Qt::Key_Left);
    EXPECT_EQ(dlg.Label1->text(), "1 seconds");
    QTest::keyClick(dlg.tbarSlideDelay, Qt::Key_End);
    EXPECT_EQ(dlg.Label1->text(), "10 seconds");
    // The label grows with its text instead of cutting it off.
    EXPECT_GE(dlg.Label1->width(), dlg.Label1->sizeHint().width());
}

TEST_F(OptionDialog, CancelEscapeAndCloseWriteNothing)
{
    // The comment line must survive, and the other four keys are absent, so even a save of
    // unchanged values would show up as a different text.
    const std::string stored = "; mine\n[ScreenSaver]\nPhotoDelay=7\n";
    struct Case {
        const char* how;
        std::function<void(TdlgOption&)> close;
    };
    // Escape is sent to a track bar, to show that it closes the dialog from another control.
    // Return on the Cancel button has to cancel, although Return on a track bar saves.
    const Case cases[] = {
        {"Cancel button", [](TdlgOption& d) { d.BitBtn1->click(); }},
        {"Escape", [](TdlgOption& d) { QTest::keyClick(d.tbarSlideDelay, Qt::Key_Escape); }},
        {"close button", [](TdlgOption& d) { d.close(); }},
        {"Enter on Cancel", [](TdlgOption& d) { QTest::keyClick(d.BitBtn1, Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WriteText(IniPath(), stored);
        TdlgOption dlg;
        // Shown first, as otherwise the check that the dialog is no longer visible would pass
        // without anything having closed it.
        dlg.show();
        dlg.tbarSlideDelay->setValue(2);
        dlg.tbarEffectDelay->setValue(8);
        dlg.RGSlide->SetItemIndex(0);
        dlg.cbPlayMusic->setChecked(false);
        c.close(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(ReadText(IniPath()), stored);
    }
}

TEST_F(OptionDialog, EnterSavesTheShownValuesAndCloses)
{
    TdlgOption dlg;
    dlg.show();
    dlg.RGEffect->SetItemIndex(0);
    QTest::keyClick(dlg.tbarSlideDelay, Qt::Key_Right);
    // Sent to the track bar and not to a button, so this covers OK as the default action of the
    // dialog. The Right key before it moved the photo delay from 3 to 4.
    QTest::keyClick(dlg.tbarSlideDelay, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ReadText(IniPath()),
              "[ScreenSaver]\nEffect Seq=0\nPhoto Seq=1\nPhotoDelay=4\nEffectDelay=4\nPlay Sound=1\n");
}

TEST_F(OptionDialog, FailedWriteShowsTheErrorAndKeepsTheDialogOpen)
{
    // A plain file stands where a folder is needed, so the settings folder below it cannot be
    // made.
    WriteText(FDir + "/plain", "x");
    const std::string badDir = FDir + "/plain/cfg";
    FConfigHome.Set(badDir);
    // Built while the path is unusable, so it shows the defaults; that is why the second OK writes
    // DefaultsText.
    TdlgOption dlg;
    dlg.show();
    testing::internal::CaptureStderr();
    dlg.BitBtn2->click();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to write to " + badDir + "/Lumenfold ScreenSaver.INI"), std::string::npos) << err;
    EXPECT_TRUE(dlg.isVisible());

    // The path is looked up again on every OK, so a second try can succeed.
    FConfigHome.Set(FDir);
    dlg.BitBtn2->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ReadText(IniPath()), DefaultsText);
}

TEST_F(OptionDialog, OpensCentredWithItsFixedClientArea)
{
    TdlgOption dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Screen Saver");
    EXPECT_EQ(dlg.size(), QSize(393, 268));
    // Equal limits are what make the window impossible to resize.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    // Centred up to the half of the window frame added around it.
    QPoint off = dlg.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    // The allowance is one side's share of the frame plus a pixel for rounding: 16 pixels of frame
    // width in all give 16 / 2 + 1 = 9, and no frame gives 1.
    EXPECT_LE(std::abs(off.x()), (dlg.frameGeometry().width() - dlg.width()) / 2 + 1);
    EXPECT_LE(std::abs(off.y()), (dlg.frameGeometry().height() - dlg.height()) / 2 + 1);
}
