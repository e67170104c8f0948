// SPDX-License-Identifier: GPL-3.0-or-later
// The album the maker saves, played as the screen saver: the program file
// is run with /s on a private X server, and the screen read back shows the
// phone's turned photo upright and, between the slides, only frames that
// the transitions chosen in the maker draw.
#include "effects/Effect.h"
#include "maker/ui/MakerWindow.h"
#include "maker/document/PhotoList.h"
#include "maker/ui/panes/TransitionsPane.h"
#include "tests/maker/MakerFixture.h"
#include "tests/player/E2eSupport.h"
#include "tests/support/FrameChecksum.h"
#include "tests/support/ScopedEnv.h"
#include "albumkit/Photo.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <utility>
#include <set>

using namespace lf;
using namespace lf::maker;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

// The two halves of WriteJpeg's photo: left and right as stored, top and
// bottom once a turn of orientation 6 is undone.
constexpr uint32_t FirstHalf = RGB(220, 90, 30), SecondHalf = RGB(30, 90, 220);

bool Near(uint32_t pixel, uint32_t want)
{
    auto close = [](int a, int b) { return std::abs(a - b) <= 40; }; // JPEG and scaling
    return close(RedOf(pixel), RedOf(want)) && close(GreenOf(pixel), GreenOf(want)) &&
           close(BlueOf(pixel), BlueOf(want));
}

// Every frame Effect draws on a slide change from From to To as the show
// plays it (to black, then to the new photo, in the player's own steps),
// by its sum, with the effects that draw it.
void AddSlideChange(int effect, const TBitmap& from, const TBitmap& to, std::map<uint64_t, std::set<int>>& frames)
{
    const int32_t w = from.Width(), h = from.Height();
    TBitmap screen(w, h, TPixelFormat::pf32bit), black(w, h, TPixelFormat::pf32bit);
    screen.Assign(from);
    screen.SetPixelFormat(TPixelFormat::pf32bit); // as the show's frame
    for (const TBitmap* picture : {&std::as_const(black), &to}) {
        TEffect player(screen.Canvas(), w, h);
        player.FThreaded = false;
        player.FManual = true;
        player.FEffectType = uint8_t(effect);
        player.SetPicture(picture);
        player.Run(); // the starting frame
        frames[FrameChecksum(screen)].insert(effect);
        for (int p = 0; p < 100;) {
            p = std::min(p + int(player.FStep), 100);
            player.SetProgress(uint8_t(p));
            frames[FrameChecksum(screen)].insert(effect);
        }
    }
}

class MakerShow : public TE2eTest {
protected:
    MakerShow() : TE2eTest(320, 240) {}
    static void SetUpTestSuite() { pack::StartImageLibrary("maker_show_tests"); }

    TScopedEnv Cache{"XDG_CACHE_HOME", Folder.File("cache")};
    TScopedEnv Player{"LUMENFOLD_PLAYER", PlayerPath()};
};

TEST_F(MakerShow, SavedAlbumShowsPhotosUprightWithTheChosenTransitionsOnly)
{
    // A phone's photo stored on its side (EXIF orientation 6) and a plain one.
    const std::string phone = Folder.File("phone");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(phone)));
    ASSERT_TRUE(WriteJpeg(phone + "/1-turned.jpg", 384, 256, 6)) << "exiftool";
    ASSERT_TRUE(WriteJpeg(phone + "/2-plain.jpg", 480, 320));

    // Made in the maker: the folder added, no transitions but two, saved.
    const QString album = QString::fromStdString(Folder.File("Phone.scr"));
    TMakerWindow window;
    window.SetFileChooser([&](TMakerWindow::TChoice choice) {
        return QStringList{choice == TMakerWindow::TChoice::SaveAs ? album : QString::fromStdString(phone)};
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FindAction("AddFolder")->trigger();
    ASSERT_EQ(window.Photos().Usable().size(), 2u);
    QPushButton* none = nullptr;
    for (QPushButton* b : window.Transitions().findChildren<QPushButton*>())
        if (b->accessibleName() == "Choose no transition")
            none = b;
    ASSERT_TRUE(none);
    none->click();
    const std::set<int> chosen{3, 20}; // a band effect and a region effect
    for (int effect : chosen)
        window.Transitions().EffectBox(effect)->click();
    QSignalSpy saved(&window, &TMakerWindow::Saved);
    window.FindAction("Save")->trigger();
    ASSERT_TRUE(saved.wait(120000));
    ASSERT_TRUE(saved.front().at(0).toBool()) << saved.front().at(1).toString().toStdString();
    std::set<int> stored;
    for (const auto& effect : InspectAlbum(album)["EffectList"].toArray())
        stored.insert(effect.toInt());
    EXPECT_EQ(stored, chosen);

    // The saved file itself is the screen saver.
    const std::string file = album.toStdString();
    TBitmap turned, plain;
    FittedPhoto(file, W, H, 0, turned);
    FittedPhoto(file, W, H, 1, plain);
    std::map<uint64_t, std::set<int>> frames;
    for (int effect : chosen) {
        AddSlideChange(effect, turned, plain, frames);
        AddSlideChange(effect, plain, turned, frames);
    }
    WriteSettings(Dir, 1, 2);
    TPlayer player(file, {"/s"}, Server.Display(), Dir);
    ASSERT_TRUE(WaitFor(turned, 20s)) << player.Stderr();

    // Upright: a portrait photo, black beside it, the stored left half on
    // top. Left as stored it would be landscape and fill the width; turned
    // the wrong way, its halves would swap.
    TBitmap shot;
    ASSERT_TRUE(Screen->Grab(shot));
    const struct {
        int X, Y;
        uint32_t Colour;
    } upright[] = {{W / 2, H / 4, FirstHalf}, {W / 2, H * 3 / 4, SecondHalf}, {W / 8, H / 2, 0}, {W * 7 / 8, H / 2, 0}};
    for (const auto& at : upright)
        EXPECT_TRUE(Near(shot.Pixel(at.X, at.Y), at.Colour))
            << "at " << at.X << "," << at.Y << ": " << std::hex << shot.Pixel(at.X, at.Y) << " for " << at.Colour;

    // Two slide changes, to the plain photo and back: every screen on the
    // way is a photo or a frame one of the chosen transitions draws, and
    // each of them is seen drawing a frame of its own.
    const uint64_t turnedSum = FrameChecksum(turned), plainSum = FrameChecksum(plain);
    int changes = 0;
    bool stray = false;
    std::set<int> seen;
    test::WaitFor(
        [&] {
            if (!Screen->Grab(shot))
                return false;
            const uint64_t sum = FrameChecksum(shot);
            if (sum == (changes % 2 ? turnedSum : plainSum))
                ++changes;
            else if (auto f = frames.find(sum); f != frames.end() && f->second.size() == 1)
                seen.insert(*f->second.begin());
            else
                stray = f == frames.end() && sum != turnedSum && sum != plainSum;
            return changes == 2 || stray;
        },
        40s, 1ms);
    const QString strayFile = QDir::temp().filePath("lumenfold-maker-show-stray.png");
    if (stray)
        QImage(reinterpret_cast<const uchar*>(shot.ScanLine(0)), W, H, QImage::Format_RGB32).save(strayFile);
    EXPECT_FALSE(stray) << "a screen no chosen transition draws: " << strayFile.toStdString() << "\n"
                        << player.Stderr();
    EXPECT_EQ(changes, 2) << player.Stderr();
    EXPECT_EQ(seen, chosen);
}

} // namespace
