// SPDX-License-Identifier: GPL-3.0-or-later
// The transitions grid: the choices it gives back, the keyboard and screen
// reader's view of it, and previews drawn by the show's own effect player.
#include "maker/ui/panes/TransitionNames.h"
#include "maker/ui/panes/TransitionPreview.h"
#include "maker/ui/panes/TransitionsPane.h"

#include "PaneTestSupport.h"
#include "effects/Effect.h"
#include "effects/EffectNumbers.h"
#include "maker/ui/panes/BitmapImage.h"
#include "platform/core/Random.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lf {
namespace {

using W = TTransitionsPane;

std::vector<uint8_t> Range(int from, int to)
{
    std::vector<uint8_t> r;
    for (int i = from; i <= to; ++i)
        r.push_back(uint8_t(i));
    return r;
}

QImage Solid(QRgb colour)
{
    QImage image(W::PreviewWidth * 2, W::PreviewHeight * 2, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(TransitionsPane, ChoicesComeBackAsSetAndEachChangeIsSignalledOnce)
{
    TTransitionsPane pane;
    QSignalSpy changed(&pane, &TTransitionsPane::Changed);
    EXPECT_EQ(pane.ChosenEffects(), Range(1, EffectCount)) << "a new album has every transition";

    test::Named<QPushButton>(pane, "Choose no transition")->click();
    EXPECT_TRUE(pane.ChosenEffects().empty());
    EXPECT_EQ(changed.count(), 1);
    test::Named<QPushButton>(pane, "Choose all transitions")->click();
    EXPECT_EQ(pane.ChosenEffects(), Range(1, EffectCount));
    EXPECT_EQ(changed.count(), 2);

    // Numbers outside 1 to 35 have no box: they are not kept as chosen.
    pane.SetChosenEffects({7, 3, 0, 36, 200, 3});
    EXPECT_EQ(pane.ChosenEffects(), (std::vector<uint8_t>{3, 7}));
    EXPECT_EQ(changed.count(), 3);
    pane.SetChosenEffects({3, 7});
    EXPECT_EQ(changed.count(), 3) << "nothing changed, nothing signalled";

    for (uint8_t order : {2, 1, 0, 9}) {
        pane.SetEffectOrder(order);
        pane.SetPhotoOrder(uint8_t(2 - order % 3));
        EXPECT_EQ(pane.EffectOrder(), order) << "a code the show does not know is kept as stored";
        EXPECT_EQ(pane.PhotoOrder(), 2 - order % 3);
        EXPECT_FALSE(pane.PhotoShuffle());
    }
    EXPECT_GE(changed.count(), 7);

    // The shuffle is the random order, fairly; the user picks it in the box.
    pane.SetPhotoOrder(0, true);
    EXPECT_EQ(pane.PhotoOrder(), 0);
    EXPECT_TRUE(pane.PhotoShuffle());
    pane.SetPhotoOrder(1, true);
    EXPECT_FALSE(pane.PhotoShuffle()) << "only random shuffles";
    auto* photoOrder = test::Named<QComboBox>(pane, "Photo order");
    ASSERT_NE(photoOrder, nullptr);
    const int before = changed.count();
    photoOrder->setCurrentIndex(photoOrder->findText("Shuffle", Qt::MatchStartsWith));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_TRUE(pane.PhotoShuffle());
    EXPECT_EQ(pane.PhotoOrder(), 0);
}

TEST(TransitionsPane, EveryBoxIsNamedAndTogglesFromTheKeyboard)
{
    TTransitionsPane pane;
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // Each box says what its transition does, in words of its own: the
    // name its box shows (no two alike), a sentence for a screen reader.
    for (int effect = 1; effect <= EffectCount; ++effect) {
        const TTransitionText text = TransitionText(effect);
        QCheckBox* box = test::Named<QCheckBox>(pane, text.Name);
        ASSERT_NE(box, nullptr) << effect << " " << text.Name.toStdString();
        EXPECT_EQ(box, pane.EffectBox(effect));
        EXPECT_FALSE(text.Name.contains(QString::number(effect))) << "a name, not a number";
        const auto labels = box->parentWidget()->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->text(), text.Name) << "shown beside its box";
        EXPECT_TRUE(text.Description.endsWith('.')) << effect;
        EXPECT_EQ(box->accessibleDescription(), text.Description);
        EXPECT_NE(box->focusPolicy() & Qt::TabFocus, 0);
    }
    EXPECT_EQ(TransitionText(2).Name, "Bars closing from the sides");
    QCheckBox* seven = pane.EffectBox(7);
    seven->setFocus();
    QTest::keyClick(seven, Qt::Key_Space);
    auto chosen = pane.ChosenEffects();
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), 7), 0);
    EXPECT_EQ(chosen.size(), size_t(EffectCount - 1));
    // Tab goes on to the next transition's box.
    QTest::keyClick(seven, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pane.EffectBox(8));

    auto* order = test::Named<QComboBox>(pane, "Transition order");
    ASSERT_NE(order, nullptr);
    order->setFocus();
    pane.SetEffectOrder(0);
    QTest::keyClick(order, Qt::Key_Down);
    EXPECT_EQ(pane.EffectOrder(), 1) << "Random, then Forward";
}

// Each preview plays its transition with the real player as the show does:
// frame by frame the same pixels the player draws, the first photo taken to
// black and the second brought out of it, then back to the first.
class PreviewFrames : public ::testing::TestWithParam<int> {};

TEST_P(PreviewFrames, GoFromOnePhotoThroughBlackToTheOther)
{
    const int effect = GetParam();
    const int w = W::PreviewWidth, h = W::PreviewHeight;
    TTransitionsPane pane;
    pane.resize(1200, 900);
    pane.show();
    pane.SetPhotos(Solid(qRgb(200, 30, 30)), Solid(qRgb(20, 40, 220)));
    const TTransitionPreview* preview = pane.Preview(effect);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isVisible() && !preview->visibleRegion().isEmpty());

    // The reference: the player alone, drawing the same steps.
    TBitmap red, blue, black(w, h), target(w, h);
    CoverBitmap(Solid(qRgb(200, 30, 30)), w, h, red);
    CoverBitmap(Solid(qRgb(20, 40, 220)), w, h, blue);
    target.Assign(red);
    // Each preview draws from a random stream of its own, seeded with its
    // number: the dissolves repeat, and the show's own stream is left alone.
    SetRandSeed(uint32_t(effect));
    TEffect player(target.Canvas(), w, h);
    player.FThreaded = false;
    player.FManual = true;
    player.FEffectType = uint8_t(effect);
    player.FStep = 5;

    bool mixed = false; // some frame shows something of two pictures
    for (const TBitmap* next : {&black, &blue}) {
        player.SetPicture(next);
        for (int progress = 0; progress <= 100; progress += 5) {
            pane.Tick();
            player.SetProgress(uint8_t(progress));
            ASSERT_TRUE(preview->Shown() == BitmapImage(target)) << "effect " << effect << " at " << progress << " %";
            mixed = mixed || !(preview->Shown() == BitmapImage(red) || preview->Shown() == BitmapImage(blue) ||
                               preview->Shown() == BitmapImage(black));
        }
        EXPECT_TRUE(preview->Shown() == BitmapImage(*next)) << "effect " << effect;
    }
    EXPECT_TRUE(mixed) << "a transition, not a cut";
    // After the pause it plays back towards the first photo.
    for (int i = 0; i < 80 && !(preview->Shown() == BitmapImage(red)); ++i)
        pane.Tick();
    EXPECT_TRUE(preview->Shown() == BitmapImage(red));
}

INSTANTIATE_TEST_SUITE_P(Effects, PreviewFrames,
                         ::testing::Values(FirstBandEffect, 6, LastBandEffect, FirstRegionEffect, 20, 27,
                                           LastRegionEffect));

// A click on a preview ticks its box and a second one leaves it out again;
// a preview left out is painted faint.
TEST(TransitionsPane, AClickOnAPreviewTicksItAndOnesLeftOutAreDimmed)
{
    TTransitionsPane pane;
    pane.resize(1200, 900);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.SetPhotos(Solid(qRgb(200, 30, 30)), Solid(qRgb(200, 30, 30)));
    TTransitionPreview* preview = pane.Preview(9);
    QSignalSpy changed(&pane, &TTransitionsPane::Changed);
    // How far the middle of the preview stands out from the window behind it.
    const QColor window = pane.palette().window().color();
    auto brightness = [&] {
        const QColor c = preview->grab().toImage().pixelColor(W::PreviewWidth / 2, W::PreviewHeight / 2);
        return std::abs(c.red() - window.red()) + std::abs(c.green() - window.green()) +
               std::abs(c.blue() - window.blue());
    };
    const int lit = brightness();
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->rect().center());
    EXPECT_FALSE(pane.EffectBox(9)->isChecked());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(preview->Dimmed());
    EXPECT_LT(brightness(), lit / 2) << "left out, it fades into the window";
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->rect().center());
    EXPECT_TRUE(pane.EffectBox(9)->isChecked());
    EXPECT_EQ(brightness(), lit);
    pane.SetChosenEffects({1});
    EXPECT_TRUE(pane.Preview(2)->Dimmed()) << "chosen by the album, not clicked";
    EXPECT_FALSE(pane.Preview(1)->Dimmed());
}

// The grid takes as many columns as the width holds, more as it widens,
// and none is cut off at the right.
TEST(TransitionsPane, TheGridReflowsWithTheWidth)
{
    TTransitionsPane pane;
    std::vector<int> columns;
    for (int width : {300, 800, 1600}) {
        pane.resize(width, 600);
        pane.show();
        QApplication::processEvents();
        columns.push_back(pane.Columns());
        const int right = pane.Preview(pane.Columns())->mapTo(&pane, QPoint(W::PreviewWidth, 0)).x();
        EXPECT_LE(right, pane.width()) << width;
        EXPECT_GT(pane.Preview(pane.Columns() + 1)->mapTo(&pane, QPoint(0, 0)).y(),
                  pane.Preview(1)->mapTo(&pane, QPoint(0, 0)).y())
            << "the next one starts a row: " << width;
    }
    EXPECT_LT(columns[0], 7) << "a narrow pane has fewer than the seven it always had";
    EXPECT_LT(columns[0], columns[1]);
    EXPECT_LT(columns[1], columns[2]);
}

TEST(TransitionsPane, OnlyPreviewsOnScreenAreDrawn)
{
    TTransitionsPane pane;
    pane.SetPhotos(Solid(qRgb(200, 30, 30)), Solid(qRgb(20, 40, 220)));
    const QImage before = pane.Preview(1)->Shown();
    for (int i = 0; i < 10; ++i)
        pane.Tick();
    EXPECT_TRUE(pane.Preview(1)->Shown() == before) << "a hidden pane draws nothing";

    // Shown in a window too small for the grid: the first row is on screen,
    // the last scrolled away.
    pane.resize(400, 200);
    pane.show();
    for (int i = 0; i < 10; ++i)
        pane.Tick();
    EXPECT_FALSE(pane.Preview(1)->Shown() == before);
    EXPECT_TRUE(pane.Preview(EffectCount)->Shown() == before);
}

TEST(TransitionsPane, WithoutPhotosThePreviewsShowTheDemoPictures)
{
    TTransitionsPane pane;
    const QImage demo = pane.Preview(1)->Shown();
    EXPECT_EQ(demo.size(), QSize(W::PreviewWidth, W::PreviewHeight));
    // A painted scene: many colours, not one.
    QSet<QRgb> colours;
    for (int y = 0; y < demo.height(); y += 4)
        for (int x = 0; x < demo.width(); x += 4)
            colours.insert(demo.pixel(x, y));
    EXPECT_GT(colours.size(), 50);
    pane.SetPhotos(Solid(qRgb(1, 2, 3)), {});
    EXPECT_EQ(pane.Preview(1)->Shown().pixel(5, 5), qRgb(1, 2, 3));
}

} // namespace
} // namespace lf
