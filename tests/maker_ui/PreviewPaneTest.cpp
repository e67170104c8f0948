// SPDX-License-Identifier: GPL-3.0-or-later
// The live preview: plays what the caller writes, at the pane's size, from
// a folder no one else can read, with play, pause and next; says why when
// the album cannot be written.
#include "maker/ui/panes/PreviewPane.h"

#include "PaneTestSupport.h"
#include "surfaces/qt/ShowWidget.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace lf {
namespace {

using namespace std::chrono_literals;

test::TTestAlbum ThreePhotos()
{
    test::TTestAlbum album;
    for (uint8_t grey : {30, 120, 220})
        album.Photos.push_back(test::EncodeJpeg({.Width = 96, .Height = 64}, grey, grey, grey));
    album.Effects = {5};
    return album;
}

TEST(PreviewPane, PlaysTheWrittenAlbumAtThePanesSizeWithPauseAndNext)
{
    TPreviewPane pane;
    std::string written;
    pane.SetAlbumWriter([&](const std::string& path) {
        written = path;
        test::WriteAlbumFile(path, {'E', 'L', 'F'}, ThreePhotos());
    });
    TShowSettings settings;
    settings.PhotoDelay = 60; // no change by itself within the test
    settings.EffectDelay = 1;
    pane.SetSettings(settings);
    pane.resize(400, 300);
    pane.show();

    auto* play = test::Named<QPushButton>(pane, "Play the preview");
    auto* pause = test::Named<QPushButton>(pane, "Pause the preview");
    auto* next = test::Named<QPushButton>(pane, "Next photo");
    ASSERT_TRUE(play && pause && next);
    EXPECT_FALSE(pause->isEnabled() || next->isEnabled()) << "nothing plays yet";
    play->setFocus();
    QTest::keyClick(play, Qt::Key_Space);
    ASSERT_TRUE(pane.Playing()) << pane.ErrorText().toStdString();

    // The album lies in a folder of the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFileInfo(QString::fromStdString(written)).path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());

    TShowWidget* show = pane.ShowWidget();
    EXPECT_EQ(show->Show()->Frame().Width(), show->SurfaceWidth());
    EXPECT_EQ(show->Show()->Frame().Height(), show->SurfaceHeight());
    EXPECT_GT(show->width(), 300) << "the show fills the pane";

    auto photo = [&] { return show->Show()->Browser().GetPhotoIndex(); };
    EXPECT_EQ(photo(), 0);
    next->click();
    EXPECT_TRUE(test::PumpUntil([&] { return photo() == 1 && !show->Show()->TransitionRunning(); }, 10s));

    pause->click();
    EXPECT_TRUE(pane.Paused());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(pause->isEnabled());
    next->click();
    EXPECT_TRUE(test::PumpUntil([&] { return photo() == 2 && !show->Show()->TransitionRunning(); }, 10s))
        << "next works while paused";
    EXPECT_TRUE(pane.Paused());
    play->click();
    EXPECT_FALSE(pane.Paused());
    EXPECT_TRUE(pane.Playing());

    // Resized, the show follows the pane.
    pane.resize(300, 200);
    EXPECT_TRUE(test::PumpUntil([&] { return show->Show()->Frame().Width() == show->SurfaceWidth(); }, 5s));
    pane.Stop();
    EXPECT_FALSE(pane.Playing());
}

TEST(PreviewPane, SaysWhyWhenTheAlbumCannotBeWritten)
{
    TPreviewPane pane;
    pane.show();
    EXPECT_FALSE(pane.Play());
    EXPECT_TRUE(pane.ErrorText().contains("nothing to preview")) << pane.ErrorText().toStdString();

    pane.SetAlbumWriter([](const std::string&) { throw std::runtime_error("photo 3 cannot be read"); });
    EXPECT_FALSE(pane.Restart());
    EXPECT_FALSE(pane.Playing());
    EXPECT_TRUE(pane.ErrorText().contains("photo 3 cannot be read")) << pane.ErrorText().toStdString();

    // A file without an album: no show.
    pane.SetAlbumWriter([](const std::string& path) { test::WriteFileBytes(path, {'E', 'L', 'F', 0}); });
    EXPECT_FALSE(pane.Restart());
    EXPECT_FALSE(pane.ErrorText().isEmpty());

    // And a good one plays after all that.
    pane.SetAlbumWriter([](const std::string& path) { test::WriteAlbumFile(path, {'E', 'L', 'F'}, ThreePhotos()); });
    EXPECT_TRUE(pane.Restart()) << pane.ErrorText().toStdString();
    EXPECT_TRUE(pane.Playing());
}

} // namespace
} // namespace lf
