// SPDX-License-Identifier: GPL-3.0-or-later
// The live preview: plays what its builder writes, at the pane's size, from
// a folder no one else can read, with play, pause and next; says so while
// it builds and why when it cannot; builds again whenever what the show is
// made of changed, never playing what is stale, and keeps what it built
// while it is out of sight.
#include "maker/ui/panes/PreviewPane.h"

#include "PaneTestSupport.h"
#include "surfaces/qt/ShowWidget.h"
#include "tests/support/AlbumFile.h"
#include "tests/support/JpegFixture.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace lf {
namespace {

using namespace std::chrono_literals;

test::TTestAlbum ThreePhotos(uint8_t shade = 30)
{
    test::TTestAlbum album;
    for (uint8_t grey : {shade, uint8_t(shade + 90), uint8_t(shade + 180)})
        album.Photos.push_back(test::EncodeJpeg({.Width = 96, .Height = 64}, grey, grey, grey));
    album.Effects = {5};
    return album;
}

// Builds by calling Write, and ends on a later turn of the event loop as a
// build off the GUI thread does; or, held, only when Finish is called.
class TBuilder {
public:
    std::function<void(const std::string& path)> Write = [this](const std::string& path) {
        test::WriteAlbumFile(path, {'E', 'L', 'F'}, ThreePhotos(Shade));
    };
    uint8_t Shade = 30;
    bool Hold = false;
    int Builds = 0;
    std::string Path;

    TPreviewPane::TAlbumBuilder Get()
    {
        return [this](const std::string& path, TPreviewPane::TBuildProgress progress, TPreviewPane::TBuildDone done) {
            ++Builds;
            Path = path;
            auto build = std::make_unique<TBuild>();
            build->Owner = this;
            build->Progress = std::move(progress);
            build->Done = std::move(done);
            FLast = build.get();
            if (!Hold)
                QTimer::singleShot(0, &build->Context, [build = build.get()] { build->Finish(); });
            return build;
        };
    }
    // Ends the build held (the last one).
    void Finish() { FLast->Finish(); }
    void Progress(int done, int total) { FLast->Progress(done, total); }

private:
    struct TBuild : TPreviewPane::TBuild {
        void Cancel() override {}
        void Finish()
        {
            QString error;
            try {
                Owner->Write(Owner->Path);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            Done(error);
        }
        TBuilder* Owner = nullptr;
        TPreviewPane::TBuildProgress Progress;
        TPreviewPane::TBuildDone Done;
        QObject Context; // a timer set for it goes with it
    };
    TBuild* FLast = nullptr;
};

// The grey of the photo on show, from the frame's middle.
int ShownGrey(TPreviewPane& pane)
{
    TBitmap& frame = pane.ShowWidget()->Show()->Frame();
    return RedOf(frame.Pixel(frame.Width() / 2, frame.Height() / 2));
}

class PreviewPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        Pane.SetAlbumBuilder(Builder.Get());
        TShowSettings settings;
        settings.PhotoDelay = 60; // no change by itself within the test
        settings.EffectDelay = 1;
        Pane.SetSettings(settings);
        Pane.resize(400, 300);
        Pane.show();
    }
    bool WaitBuilt()
    {
        QSignalSpy built(&Pane, &TPreviewPane::Built);
        return built.wait(10000);
    }

    TBuilder Builder;
    TPreviewPane Pane;
};

TEST_F(PreviewPane, PlaysTheBuiltAlbumAtThePanesSizeWithPauseAndNext)
{
    auto* play = test::Named<QPushButton>(Pane, "Play the preview");
    auto* pause = test::Named<QPushButton>(Pane, "Pause the preview");
    auto* next = test::Named<QPushButton>(Pane, "Next photo");
    ASSERT_TRUE(play && pause && next);
    EXPECT_FALSE(pause->isEnabled() || next->isEnabled()) << "nothing plays yet";
    play->setFocus();
    QTest::keyClick(play, Qt::Key_Space);
    ASSERT_TRUE(WaitBuilt());
    ASSERT_TRUE(Pane.Playing()) << Pane.ErrorText().toStdString();

    // The album lies in a folder of the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFileInfo(QString::fromStdString(Builder.Path)).path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());

    TShowWidget* show = Pane.ShowWidget();
    EXPECT_EQ(show->Show()->Frame().Width(), show->SurfaceWidth());
    EXPECT_EQ(show->Show()->Frame().Height(), show->SurfaceHeight());
    EXPECT_GT(show->width(), 300) << "the show fills the pane";

    auto photo = [&] { return show->Show()->Browser().GetPhotoIndex(); };
    EXPECT_EQ(photo(), 0);
    next->click();
    EXPECT_TRUE(test::PumpUntil([&] { return photo() == 1 && !show->Show()->TransitionRunning(); }, 10s));

    pause->click();
    EXPECT_TRUE(Pane.Paused());
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(pause->isEnabled());
    next->click();
    EXPECT_TRUE(test::PumpUntil([&] { return photo() == 2 && !show->Show()->TransitionRunning(); }, 10s))
        << "next works while paused";
    EXPECT_TRUE(Pane.Paused());
    play->click();
    EXPECT_FALSE(Pane.Paused());
    EXPECT_TRUE(Pane.Playing());
    EXPECT_EQ(Builder.Builds, 1) << "resumed, not built again";

    // Resized, the show follows the pane.
    Pane.resize(300, 200);
    EXPECT_TRUE(test::PumpUntil([&] { return show->Show()->Frame().Width() == show->SurfaceWidth(); }, 5s));
    Pane.Stop();
    EXPECT_FALSE(Pane.Playing());
}

// The pace is part of the show: a show on screen starts again at a new
// one from what was built, paused if it was; the same pace changes nothing.
TEST_F(PreviewPane, ANewPaceStartsTheShowAgainFromWhatWasBuilt)
{
    ASSERT_TRUE(Pane.Play());
    ASSERT_TRUE(WaitBuilt());
    const TShow* first = Pane.ShowWidget()->Show();
    TShowSettings pace = first->Settings();
    Pane.SetSettings(pace);
    EXPECT_EQ(Pane.ShowWidget()->Show(), first) << "the same pace";
    for (bool paused : {false, true}) {
        if (paused)
            Pane.Pause();
        pace.PhotoDelay = paused ? 7 : 9;
        Pane.SetSettings(pace);
        ASSERT_TRUE(Pane.Playing());
        EXPECT_EQ(Pane.ShowWidget()->Show()->Settings().PhotoDelay, pace.PhotoDelay);
        EXPECT_EQ(Pane.Paused(), paused);
        EXPECT_FALSE(Pane.Preparing());
    }
    EXPECT_EQ(Builder.Builds, 1) << "nothing built again";
}

TEST_F(PreviewPane, SaysWhyWhenTheAlbumCannotBeBuilt)
{
    TPreviewPane bare;
    bare.show();
    EXPECT_FALSE(bare.Play());
    EXPECT_TRUE(bare.ErrorText().contains("nothing to preview")) << bare.ErrorText().toStdString();

    Builder.Write = [](const std::string&) { throw std::runtime_error("photo 3 cannot be read"); };
    EXPECT_TRUE(Pane.Play()) << "a build started";
    ASSERT_TRUE(WaitBuilt());
    EXPECT_FALSE(Pane.Playing());
    EXPECT_TRUE(Pane.ErrorText().contains("photo 3 cannot be read")) << Pane.ErrorText().toStdString();

    // A file without an album: no show.
    Builder.Write = [](const std::string& path) { test::WriteFileBytes(path, {'E', 'L', 'F', 0}); };
    Pane.Play();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_FALSE(Pane.Playing());
    EXPECT_FALSE(Pane.ErrorText().isEmpty());

    // And a good one plays after all that.
    Builder.Write = [](const std::string& path) { test::WriteAlbumFile(path, {'E', 'L', 'F'}, ThreePhotos()); };
    Pane.Play();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_TRUE(Pane.Playing()) << Pane.ErrorText().toStdString();
    EXPECT_TRUE(Pane.ErrorText().isEmpty());
}

// While it builds it says so, with the progress, and offers nothing to
// press; the show it had has stopped.
TEST_F(PreviewPane, SaysItIsPreparingWithTheProgress)
{
    Pane.Play();
    ASSERT_TRUE(WaitBuilt());
    Builder.Hold = true;
    Pane.Invalidate();
    ASSERT_TRUE(test::PumpUntil([&] { return Pane.Preparing(); }, 5s)) << "built again at once: it was playing";
    EXPECT_FALSE(Pane.Playing()) << "what is stale does not play";
    EXPECT_EQ(Pane.ProgressText(), "Preparing…");
    Builder.Progress(1, 3);
    EXPECT_EQ(Pane.ProgressText(), "Preparing… 1 of 3 photos");
    for (const char* name : {"Play the preview", "Pause the preview", "Next photo"})
        EXPECT_FALSE(test::Named<QPushButton>(Pane, name)->isEnabled()) << name;
    Builder.Shade = 40;
    Builder.Finish();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_TRUE(Pane.Playing());
    EXPECT_FALSE(Pane.Preparing());
    EXPECT_NEAR(ShownGrey(Pane), 40, 8) << "the new album";
}

// What the show is made of changes while it plays, while it is paused,
// while it is out of sight or stopped: it is never played as it was.
TEST_F(PreviewPane, AChangeIsBuiltAgainBeforeItIsPlayed)
{
    Pane.Play();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_NEAR(ShownGrey(Pane), 30, 8);

    struct TStep {
        const char* What;
        std::function<void()> Before; // then the album changes
        bool BuildsAtOnce, PlaysAfter, PausedAfter;
    };
    const TStep steps[] = {
        {"playing", [] {}, true, true, false},
        {"paused", [&] { Pane.Pause(); }, true, true, true},
        {"stopped", [&] { Pane.Stop(); }, false, false, false},
    };
    uint8_t shade = 30;
    for (const TStep& s : steps) {
        Pane.Play();
        if (Pane.Preparing()) {
            ASSERT_TRUE(WaitBuilt());
        }
        s.Before();
        const int builds = Builder.Builds;
        Builder.Shade = shade += 10;
        Pane.Invalidate();
        if (s.BuildsAtOnce) {
            ASSERT_TRUE(WaitBuilt()) << s.What;
            EXPECT_EQ(Builder.Builds, builds + 1) << s.What;
            EXPECT_EQ(Pane.Playing(), s.PlaysAfter) << s.What;
            EXPECT_EQ(Pane.Paused(), s.PausedAfter) << s.What;
        } else {
            QTest::qWait(300); // longer than edits in a row are gathered for
            EXPECT_EQ(Builder.Builds, builds) << s.What << ": built when it is next played";
        }
        // Play now plays the changed album.
        Pane.Play();
        if (Pane.Preparing()) {
            ASSERT_TRUE(WaitBuilt()) << s.What;
        }
        ASSERT_TRUE(Pane.Playing()) << s.What;
        EXPECT_FALSE(Pane.Paused()) << s.What;
        EXPECT_NEAR(ShownGrey(Pane), shade, 8) << s.What;
    }

    // Out of sight (another tab): paused, and what was built is kept.
    const int builds = Builder.Builds;
    Pane.hide();
    EXPECT_TRUE(Pane.Paused());
    Pane.show();
    EXPECT_TRUE(Pane.Playing());
    EXPECT_FALSE(Pane.Paused()) << "goes on where it was";
    QTest::qWait(300);
    EXPECT_EQ(Builder.Builds, builds) << "nothing built again";
    // Changed while out of sight: built as it comes back.
    Pane.hide();
    Builder.Shade = shade += 10;
    Pane.Invalidate();
    QTest::qWait(300);
    EXPECT_EQ(Builder.Builds, builds);
    Pane.show();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_EQ(Builder.Builds, builds + 1);
    EXPECT_TRUE(Pane.Playing());
    EXPECT_NEAR(ShownGrey(Pane), shade, 8);
}

} // namespace
} // namespace lf
