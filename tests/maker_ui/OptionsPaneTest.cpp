// SPDX-License-Identifier: GPL-3.0-or-later
// The options pane on an album document: each control edits its own field
// of the album's options, and options set elsewhere show in the controls.
#include "maker/ui/panes/OptionsPane.h"

#include "PaneTestSupport.h"
#include "maker/document/AlbumDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>

namespace lf {
namespace {

using maker::TMakerOptions;

// Ties a TOptionsPane to a TAlbumDocument and checks both directions between them. First the
// controls are worked one after another and the document's options are read; the edits pile up in
// the same document, so a control that resets another's field is caught. Then options are set on
// the document and the controls are read, including when the caption entry for the album's own
// texts can be chosen.
TEST(OptionsPane, EditsTheAlbumsOptionsAndShowsThemWhenTheyChangeElsewhere)
{
    maker::TAlbumDocument document;
    TOptionsPane pane(document);
    auto* size = test::Named<QComboBox>(pane, "Shrink large photos to");
    auto* quality = test::Named<QSpinBox>(pane, "JPEG quality of changed photos");
    auto* metadata = test::Named<QCheckBox>(pane, "Keep the photos' metadata");
    auto* backdrop = test::Named<QComboBox>(pane, "Around a photo of other proportions");
    auto* caption = test::Named<QComboBox>(pane, "Caption in a corner of each photo");
    auto* pairs = test::Named<QCheckBox>(pane, "Portrait pairs side by side");
    auto* screens = test::Named<QCheckBox>(pane, "Every screen its own photo");
    auto* motion = test::Named<QCheckBox>(pane, "Gentle motion");
    ASSERT_TRUE(size && quality && metadata && backdrop && caption && pairs && screens && motion);
    // Entry 3 is the one for TCaptionKind::Text, as the end of the test shows. Whether an entry
    // can be chosen is kept in the box's item model, not in the box, and is read afresh at each
    // call.
    auto albumsTexts = [&] { return qobject_cast<QStandardItemModel*>(caption->model())->item(3)->isEnabled(); };
    EXPECT_EQ(quality->value(), 90) << "a new album's";
    EXPECT_FALSE(albumsTexts()) << "a new album has no texts of its own";

    struct TEdit {
        const char* What;
        std::function<void()> Do;
        std::function<bool(const TMakerOptions&)> Took;
    };
    // The check boxes are toggled by a click, so these rows count on a new album having them off;
    // the check against the options before the edit fails if one starts on.
    const TEdit edits[] = {
        {"size", [&] { size->setCurrentIndex(3); }, [](auto& o) { return o.MaxWidth == 1920 && o.MaxHeight == 1080; }},
        {"quality", [&] { quality->setValue(75); }, [](auto& o) { return o.Quality == 75; }},
        {"metadata", [&] { metadata->click(); }, [](auto& o) { return o.KeepMetadata; }},
        {"backdrop", [&] { backdrop->setCurrentIndex(1); }, [](auto& o) { return o.Backdrop == TBackdrop::Blur; }},
        {"caption", [&] { caption->setCurrentIndex(5); }, [](auto& o) { return o.Caption == TCaptionKind::DatePlace; }},
        {"pairs", [&] { pairs->click(); }, [](auto& o) { return o.Pairs; }},
        {"every screen", [&] { screens->click(); }, [](auto& o) { return o.EveryScreen; }},
        {"motion", [&] { motion->click(); }, [](auto& o) { return o.Motion; }},
    };
    for (const TEdit& edit : edits) {
        // A copy taken before the edit, to prove that the edit made the difference and the field
        // did not hold the value already.
        const TMakerOptions before = document.Options();
        edit.Do();
        EXPECT_TRUE(edit.Took(document.Options())) << edit.What;
        EXPECT_FALSE(edit.Took(before)) << edit.What << ": the edit changed it";
        for (const TEdit& earlier : edits) {
            // Stops at the current row, compared by address. At "backdrop", for example, size,
            // quality and metadata are checked again, and the rows not yet done are left out.
            if (&earlier == &edit)
                break;
            EXPECT_TRUE(earlier.Took(document.Options())) << edit.What << " kept " << earlier.What;
        }
    }
    EXPECT_TRUE(document.Modified());

    // As an opened album or another pane sets them.
    TMakerOptions o = maker::DefaultOptions();
    // Values unlike those the edits left: 2560 x 1440 must move the size box from entry 3 to entry
    // 2, and quality must go from 75 to 60.
    o.MaxWidth = 2560, o.MaxHeight = 1440, o.Quality = 60, o.Caption = TCaptionKind::Text;
    o.Motion = true;
    document.SetOptions(o);
    EXPECT_FALSE(pairs->isChecked());
    EXPECT_FALSE(screens->isChecked());
    EXPECT_TRUE(motion->isChecked());
    // A detour through another caption kind, so that the entry for the album's own texts is
    // checked after the album has left that kind and come back to it.
    o.Caption = TCaptionKind::Place;
    document.SetOptions(o);
    EXPECT_EQ(caption->currentIndex(), 4);
    o.Caption = TCaptionKind::Text;
    document.SetOptions(o);
    EXPECT_EQ(size->currentIndex(), 2);
    EXPECT_EQ(quality->value(), 60);
    EXPECT_FALSE(metadata->isChecked());
    EXPECT_EQ(backdrop->currentIndex(), 0);
    EXPECT_EQ(caption->currentIndex(), 3);
    EXPECT_TRUE(albumsTexts()) << "kept with the album's own texts";
    // Filling the controls can fire the same change signals as a user's edit; a field written back
    // wrongly on the way would show here as a difference.
    EXPECT_EQ(document.Options(), o) << "showing them is no edit";
    o.Caption = TCaptionKind::None;
    document.SetOptions(o);
    // The entry can be chosen only while the album's caption is of that kind: with None set it is
    // disabled again.
    EXPECT_FALSE(albumsTexts()) << "not chosen anew";
}

} // namespace
} // namespace lf
