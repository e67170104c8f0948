// SPDX-License-Identifier: GPL-3.0-or-later
// The album's presentation end to end: a portrait photo on its blurred
// backdrop with its date in the corner, as the show, the hosted show and the
// preview draw it, read back from a private X server.
#include "E2eSupport.h"
#include "show/Caption.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace lf;
using namespace lf::test;
using namespace std::chrono_literals;

namespace {

struct TModeCase {
    const char* Name;
    std::vector<std::string> Args;  // "HOST" stands for the host window's id
    uint16_t HostWidth, HostHeight; // 0: the whole screen
};

void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.Name; }

class PresentationMode : public TE2eTest, public testing::WithParamInterface<TModeCase> {
protected:
    PresentationMode() : TE2eTest(960, 540) {}

    // The test draws the expected captions with the player's own fonts.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "player_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static QGuiApplication app(argc, argv);
        }
    }
};

TEST_P(PresentationMode, ShowsThePhotoOnItsBackdropWithItsDate)
{
    const auto& c = GetParam();
    const TPresentation presentation{
        .Backdrop = TBackdrop::Blur, .Caption = TCaptionKind::Date, .Captions = {"2019-06-01 12:34:56"}};
    auto photo =
        EncodeJpeg({.Width = 600, .Height = 900}, [](int32_t y, uint8_t* rgb) { PhotoLikeRow(600, 900, y, rgb); });
    std::string album = PackAlbum(Dir, {photo}, {5}, {}, presentation);
    WriteSettings(Dir, 1, 2);

    uint32_t host = c.HostWidth ? Screen->MakeWindow(c.HostWidth, c.HostHeight) : 0;
    std::vector<std::string> args;
    for (const auto& a : c.Args)
        args.push_back(a == "HOST" ? HexId(host) : a);
    const int32_t w = c.HostWidth ? c.HostWidth : W, h = c.HostWidth ? c.HostHeight : H;
    TBitmap want, plain;
    TScreenBrowser(album, w, h, CaptionDrawer()).AssignPhotoTo(&want);
    FittedPhoto(album, w, h, 0, plain);
    // The expected picture is itself presented: bars and corner differ from
    // the plain fitted photo.
    const TRect r = FitRect(600, 900, w, h);
    ASSERT_NE(want.Pixel(0, h / 2), 0u);
    ASSERT_NE(want.Pixel(w - 1, h / 2), 0u);
    int32_t corner = 0;
    for (int32_t y = r.Bottom - r.Height() / 3; y < r.Bottom; ++y)
        for (int32_t x = r.Left + r.Width() / 2; x < r.Right; ++x)
            corner += want.Pixel(x, y) != plain.Pixel(x, y);
    EXPECT_GT(corner, 0) << "no caption in the expected picture";

    TPlayer player(album, args, Server.Display(), Dir);
    EXPECT_TRUE(WaitFor(host, want, 8s)) << player.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Modes, PresentationMode,
                         testing::Values(TModeCase{"Show", {"/s"}, 0, 0},
                                         TModeCase{"Hosted", {"--root", "--window-id", "HOST"}, 480, 270},
                                         TModeCase{"Preview", {"/p", "HOST"}, 152, 112}),
                         [](const testing::TestParamInfo<TModeCase>& mode) { return mode.param.Name; });

} // namespace
