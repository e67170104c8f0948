// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/OptionsPane.h"

#include "maker/document/AlbumDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace lf {

namespace {

// Binds a column of widgets to the options held by the album document, in both directions. The
// constructor builds the widgets and fills them through ShowOptions before it connects them. A
// change in a widget runs Edited, which hands a whole options value to SetOptions; OptionsChanged
// from the document runs ShowOptions, unless FEditing says the pane itself is the writer. The two
// directions share the table of sizes and the order of the combo items, so an index means the same
// in both.
struct TSizeChoice {
    const char* Text;
    int Width, Height;
};
// The row number is the combo's index: the constructor adds the items in this order, and
// ShowOptions and Edited look rows up by it. A new size needs only a new row, but row 0 must stay
// the one that keeps sizes, as Edited falls back to it when nothing is selected.
const TSizeChoice SizeChoices[] = {{"Keep their size", 0, 0},
                                   {"3840 × 2160 (4K)", 3840, 2160},
                                   {"2560 × 1440", 2560, 1440},
                                   {"1920 × 1080 (Full HD)", 1920, 1080}};

} // namespace

// Keeps a reference to the document and no copy of its options, so the document must outlive the
// pane's use of it. Widgets made without a parent get one when they are added to a layout.
TOptionsPane::TOptionsPane(maker::TAlbumDocument& document, QWidget* parent) : QWidget(parent), FDocument(document)
{
    // How the photos are stored, then how the show shows them.
    auto* stored = new QGroupBox(tr("Size and privacy"));
    auto* shown = new QGroupBox(tr("On the screen"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(stored);
    top->addWidget(shown);
    top->addStretch();
    // Labels above their fields: the side pane stays narrow.
    auto* layout = new QFormLayout(stored);
    layout->setRowWrapPolicy(QFormLayout::WrapAllRows);
    FMaxSize = new QComboBox;
    FMaxSize->setObjectName("MaxSize");
    FMaxSize->setAccessibleName(tr("Shrink large photos to"));
    for (const auto& c : SizeChoices)
        FMaxSize->addItem(tr(c.Text));
    FMaxSize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The ampersand marks the Alt key's letter; addRow makes the field the label's buddy, so the
    // key moves the focus to it. A new row needs a letter no other row uses.
    layout->addRow(tr("Shrink lar&ge photos to:"), FMaxSize);
    FQuality = new QSpinBox;
    FQuality->setObjectName("Quality");
    FQuality->setAccessibleName(tr("JPEG quality of changed photos"));
    // The spin box clamps to this range, so Edited cannot send a quality outside 1 to 100; a 0
    // from the document would show as 1.
    FQuality->setRange(1, 100);
    layout->addRow(tr("&Quality:"), FQuality);
    FKeepMetadata = new QCheckBox(tr("&Keep the photos' metadata"));
    FKeepMetadata->setObjectName("KeepMetadata");
    FKeepMetadata->setAccessibleName(tr("Keep the photos' metadata"));
    layout->addRow(FKeepMetadata);
    auto* note =
        new QLabel(tr("Off: the place taken (GPS), camera serial numbers, thumbnails and comments are "
                      "removed."));
    note->setWordWrap(true);
    layout->addRow(note);
    // The same variable now stands for the second group's form; the first form belongs to its box.
    // AddPresentationBoxes adds to this one.
    layout = new QFormLayout(shown);
    layout->setRowWrapPolicy(QFormLayout::WrapAllRows);
    FBackdrop = new QComboBox;
    FBackdrop->setObjectName("Backdrop");
    FBackdrop->setAccessibleName(tr("Around a photo of other proportions"));
    // In TBackdrop's order, as the index is cast to and from it.
    FBackdrop->addItems({tr("Black"), tr("A blurred copy of the photo")});
    FBackdrop->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addRow(tr("Aro&und a photo:"), FBackdrop);
    FCaption = new QComboBox;
    FCaption->setObjectName("Caption");
    FCaption->setAccessibleName(tr("Caption in a corner of each photo"));
    // In TCaptionKind's order; the album's own texts only for an opened album's.
    FCaption->addItems({tr("None"), tr("The date taken"), tr("The file's name"), tr("The album's own texts"),
                        tr("The place taken"), tr("The date and the place")});
    FCaption->setItemData(int(TCaptionKind::Place),
                          tr("The city nearest where the photo was taken, from a list on this computer: "
                             "nothing is sent anywhere, and only the name is stored"),
                          Qt::ToolTipRole);
    FCaption->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addRow(tr("&Caption:"), FCaption);
    AddPresentationBoxes(layout);
    // After AddPresentationBoxes, since ShowOptions sets all eight widgets and needs each to
    // exist.
    ShowOptions();

    connect(FMaxSize, &QComboBox::currentIndexChanged, this, &TOptionsPane::Edited);
    connect(FQuality, &QSpinBox::valueChanged, this, &TOptionsPane::Edited);
    connect(FKeepMetadata, &QCheckBox::toggled, this, &TOptionsPane::Edited);
    connect(FBackdrop, &QComboBox::currentIndexChanged, this, &TOptionsPane::Edited);
    connect(FCaption, &QComboBox::currentIndexChanged, this, &TOptionsPane::Edited);
    for (QCheckBox* box : {FPairs, FEveryScreen, FMotion})
        connect(box, &QCheckBox::toggled, this, &TOptionsPane::Edited);
    // With the pane as context, the connection ends when the pane goes.
    connect(&FDocument, &maker::TAlbumDocument::OptionsChanged, this, [this] {
        if (!FEditing)
            ShowOptions();
    });
}

void TOptionsPane::AddPresentationBoxes(QFormLayout* layout)
{
    // The field is a reference to the member pointer, so the new box lands in FPairs, FEveryScreen
    // or FMotion itself. The accessible text is given apart because the visible one may hold an
    // ampersand.
    auto box = [&](QCheckBox*& field, const QString& text, const char* name, const QString& accessible,
                   const QString& tip) {
        field = new QCheckBox(text);
        field->setObjectName(name);
        field->setAccessibleName(accessible);
        field->setToolTip(tip);
        layout->addRow(field);
    };
    box(FPairs, tr("Portrait pairs side b&y side"), "Pairs", tr("Portrait pairs side by side"),
        tr("Two portraits that follow each other, taken within a day, share a landscape screen"));
    box(FEveryScreen, tr("Every screen its own photo"), "EveryScreen", tr("Every screen its own photo"),
        tr("With several monitors, each shows a photo of its own instead of black"));
    box(FMotion, tr("Gentle motion, a slo&w pan"), "Motion", tr("Gentle motion"),
        tr("A slow pan across each photo while it rests, keeping its subject in view"));
}

void TOptionsPane::ShowOptions()
{
    const maker::TMakerOptions& o = FDocument.Options();
    // Width and height must both match a row: 2560 and 1440 give index 2.
    int size = 0;
    for (int i = 0; i < int(std::size(SizeChoices)); ++i)
        if (SizeChoices[i].Width == o.MaxWidth && SizeChoices[i].Height == o.MaxHeight)
            size = i;
    // Blocked until the method returns. Otherwise the first changed widget would run Edited while
    // the others still hold old values, and those would be written over the document's new ones.
    const QSignalBlocker b1(FMaxSize), b2(FQuality), b3(FKeepMetadata), b4(FBackdrop), b5(FCaption), b6(FPairs),
        b7(FEveryScreen), b8(FMotion);
    FPairs->setChecked(o.Pairs);
    FEveryScreen->setChecked(o.EveryScreen);
    FMotion->setChecked(o.Motion);
    FMaxSize->setCurrentIndex(size);
    FQuality->setValue(o.Quality);
    FKeepMetadata->setChecked(o.KeepMetadata);
    FBackdrop->setCurrentIndex(int(o.Backdrop));
    // The album's own texts can be kept, not chosen anew: they come with it.
    qobject_cast<QStandardItemModel*>(FCaption->model())
        ->item(int(TCaptionKind::Text))
        ->setEnabled(o.Caption == TCaptionKind::Text);
    FCaption->setCurrentIndex(int(o.Caption));
}

// Starts from a copy of the current options, so that a field without a widget here keeps its value
// through the edit.
void TOptionsPane::Edited()
{
    maker::TMakerOptions o = FDocument.Options();
    // The index is -1 when nothing is selected; max makes that 0, which stays inside the table.
    const auto& c = SizeChoices[std::max(0, FMaxSize->currentIndex())];
    o.MaxWidth = c.Width, o.MaxHeight = c.Height;
    o.Quality = FQuality->value();
    o.KeepMetadata = FKeepMetadata->isChecked();
    o.Backdrop = TBackdrop(std::max(0, FBackdrop->currentIndex()));
    o.Caption = TCaptionKind(std::max(0, FCaption->currentIndex()));
    o.Pairs = FPairs->isChecked();
    o.EveryScreen = FEveryScreen->isChecked();
    o.Motion = FMotion->isChecked();
    // True while SetOptions runs and put back at the end of the scope, even after an exception. An
    // OptionsChanged sent during the call then leaves the widgets alone.
    const QScopedValueRollback editing(FEditing, true);
    FDocument.SetOptions(o);
}

} // namespace lf
