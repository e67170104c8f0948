// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/TransitionsPane.h"

#include "effects/EffectNumbers.h"
#include "maker/ui/panes/BitmapImage.h"
#include "maker/ui/panes/OrderBox.h"
#include "maker/ui/panes/TransitionNames.h"
#include "maker/ui/panes/TransitionPreview.h"
#include "demo/DemoPhotos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace lf {

namespace {

// The frame rate of the previews: slower than the show's, to spare the CPU
// with 35 of them on screen.
constexpr int TickMs = 60;

// Demo scene Index painted at Width x Height.
QImage DemoPicture(size_t index, int width, int height)
{
    const TDemoScene& scene = DemoScenes()[index % DemoScenes().size()];
    // Rows are painted through scanLine because QImage may pad a row to a multiple of four bytes,
    // so one row need not start where the last pixel of the row before ended.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        scene.Paint(width, height, y, image.scanLine(y));
    // An index past the last scene has wrapped round to the first ones, so a short scene list
    // still gives a picture.
    return image;
}

} // namespace

TTransitionsPane::TTransitionsPane(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(tr("Transitions"));
    // Both builders run before SetPhotos below, which walks the previews that BuildGrid makes.
    QLayout* top = BuildChoices();
    QWidget* grid = BuildGrid();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);

    // The timer is only set up here; showEvent starts it, so a pane that is built but not shown
    // draws no frames.
    FTimer = new QTimer(this);
    FTimer->setInterval(TickMs);
    connect(FTimer, &QTimer::timeout, this, &TTransitionsPane::Tick);
    SetPhotos({}, {});
}

// "All", "None" and the two orders, above the grid.
QLayout* TTransitionsPane::BuildChoices()
{
    auto* all = new QPushButton(tr("&All"), this);
    auto* none = new QPushButton(tr("&None"), this);
    all->setAccessibleName(tr("Choose all transitions"));
    none->setAccessibleName(tr("Choose no transition"));
    FEffectOrder = new TOrderBox(this);
    FPhotoOrder = new TOrderBox(this);
    FPhotoOrder->AddShuffle();
    FEffectOrder->setAccessibleName(tr("Transition order"));
    FPhotoOrder->setAccessibleName(tr("Photo order"));
    // Albums made by hand with the packer default to these too.
    FEffectOrder->SetOrder(0);
    // Both orders are set before the boxes are connected below, so building the pane emits no
    // Changed.
    FPhotoOrder->SetOrder(0);

    auto* orders = new QFormLayout;
    orders->addRow(tr("&Transition order:"), FEffectOrder);
    orders->addRow(tr("Photo &order:"), FPhotoOrder);
    auto* top = new QHBoxLayout;
    top->addWidget(all);
    top->addWidget(none);
    top->addStretch();
    top->addLayout(orders);

    connect(all, &QPushButton::clicked, this, [this] {
        // The list goes through SetChosenEffects instead of ticking the boxes one by one, so that
        // a click gives at most one Changed, and none when every box was ticked already.
        std::vector<uint8_t> every;
        for (int effect = 1; effect <= EffectCount; ++effect)
            every.push_back(uint8_t(effect));
        SetChosenEffects(every);
    });
    connect(none, &QPushButton::clicked, this, [this] { SetChosenEffects({}); });
    all->setObjectName("AllTransitions");
    none->setObjectName("NoTransition");
    for (TOrderBox* box : {FEffectOrder, FPhotoOrder})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!FQuiet)
                Q_EMIT Changed();
        });
    return top;
}

// A preview and its box per transition, as many to a row as the pane's
// width holds, in a scroll area.
QWidget* TTransitionsPane::BuildGrid()
{
    // Made without a parent: the scroll area takes ownership in setWidget below.
    FGrid = new QWidget;
    FCells = new QGridLayout(FGrid);
    FCells->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int effect = 1; effect <= EffectCount; ++effect) {
        const TTransitionText text = TransitionText(effect);
        auto* cell = new QWidget(FGrid);
        auto* preview = new TTransitionPreview(effect, PreviewWidth, PreviewHeight, cell);
        // The name beside the box, wrapped to the preview's width: the
        // grid keeps as many columns as short numbers gave it.
        auto* box = new QCheckBox(cell);
        box->setObjectName(QStringLiteral("Transition%1").arg(effect));
        auto* name = new QLabel(text.Name, cell);
        name->setWordWrap(true);
        name->setFixedWidth(PreviewWidth - box->sizeHint().width());
        name->setToolTip(text.Description);
        // A QLabel has no clicked signal, so the pane watches the label's mouse events in
        // eventFilter.
        name->installEventFilter(this);
        box->setAccessibleName(text.Name);
        box->setAccessibleDescription(text.Description);
        box->setToolTip(text.Description);
        // Ticked before toggled is connected, so no Changed goes out; this agrees with a new
        // preview, which starts undimmed.
        box->setChecked(true);
        preview->setAccessibleName(tr("Preview: %1").arg(text.Name));
        preview->setToolTip(tr("%1: %2 Click to choose it or leave it out.").arg(text.Name, text.Description));
        // A click on the picture ticks its box, as a click on a label would.
        preview->setCursor(Qt::PointingHandCursor);
        preview->installEventFilter(this);
        // toggled also fires for setChecked, so the dimming follows the box whoever changes it.
        // FQuiet holds back only the signal, never the dimming.
        connect(box, &QCheckBox::toggled, this, [this, preview](bool on) {
            preview->SetDimmed(!on);
            if (!FQuiet)
                Q_EMIT Changed();
        });
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(4, 4, 4, 4);
        auto* line = new QHBoxLayout;
        line->addWidget(box, 0, Qt::AlignTop);
        line->addWidget(name, 1, Qt::AlignTop);
        stack->addWidget(preview, 0, Qt::AlignHCenter);
        stack->addLayout(line);
        stack->addStretch();
        // The four lists grow together and share one index, effect - 1. eventFilter and Reflow
        // rely on that.
        FPreviews.push_back(preview);
        FBoxes.push_back(box);
        FNames.push_back(name);
        FCellWidgets.push_back(cell);
    }
    FScroll = new QScrollArea(this);
    FScroll->setWidget(FGrid);
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    // The viewport is watched and not the pane, since a scroll bar that comes or goes changes the
    // room for cells without resizing the pane.
    FScroll->viewport()->installEventFilter(this);
    // FColumns is still 0 and Reflow finds at least 1, so this first call always puts the cells
    // into the grid.
    Reflow();
    return FScroll;
}

int TTransitionsPane::Columns() const { return FColumns; }

// As many cells to a row as the visible width holds, at least one.
void TTransitionsPane::Reflow()
{
    int cellWidth = 0;
    for (QWidget* cell : FCellWidgets)
        cellWidth = std::max(cellWidth, cell->sizeHint().width());
    // horizontalSpacing can be -1 when the style gives no single value, hence the floor of 0.
    const int spacing = std::max(0, FCells->horizontalSpacing());
    const QMargins margins = FCells->contentsMargins();
    const int width = FScroll->viewport()->width() - margins.left() - margins.right();
    // A row of n cells has only n - 1 gaps, so one spacing is added to the width before dividing.
    // With cells of 136 and a spacing of 6, a width of 704 gives 710 / 142 = 5 columns, and 703
    // gives 4.
    const int columns = std::clamp((width + spacing) / std::max(1, cellWidth + spacing), 1, EffectCount);
    // Most resizes leave the count as it was, and then the layout is not touched.
    if (columns == FColumns)
        return;
    FColumns = columns;
    // removeWidget takes a cell out of the layout but neither deletes nor hides it. All are taken
    // out first so that no cell is left with two places.
    for (QWidget* cell : FCellWidgets)
        FCells->removeWidget(cell);
    // Filled row by row: with 4 columns, effect 10 (index 9) lands in row 2, column 1, both
    // counted from 0.
    for (size_t i = 0; i < FCellWidgets.size(); ++i)
        FCells->addWidget(FCellWidgets[i], int(i) / columns, int(i) % columns);
}

bool TTransitionsPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FScroll->viewport() && event->type() == QEvent::Resize) {
        Reflow();
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (size_t i = 0; i < FPreviews.size(); ++i)
            if (watched == FPreviews[i] || watched == FNames[i]) {
                // toggle runs the box's toggled handler, so a click here dims the preview and
                // emits Changed just as a click on the box does. Returning true keeps the release
                // from the clicked widget.
                FBoxes[i]->toggle();
                return true;
            }
    }
    // The viewport's resize also ends here and is passed on, as the scroll area needs it too.
    return QWidget::eventFilter(watched, event);
}

// The widgets in the lists are not deleted by hand: each has a Qt parent under this pane, which
// deletes it.
TTransitionsPane::~TTransitionsPane() = default;

void TTransitionsPane::SetPhotos(const QImage& from, const QImage& to)
{
    // A sunset and a mountain range: two demo scenes unlike each other, so
    // that every transition shows.
    QImage a = from.isNull() ? DemoPicture(0, PreviewWidth, PreviewHeight) : from;
    QImage b = to.isNull() ? DemoPicture(3, PreviewWidth, PreviewHeight) : to;
    // The photos are fitted to the preview size once and handed to every preview, which also
    // restarts them all at the same phase.
    TBitmap first, second;
    CoverBitmap(a, PreviewWidth, PreviewHeight, first);
    CoverBitmap(b, PreviewWidth, PreviewHeight, second);
    for (TTransitionPreview* preview : FPreviews)
        preview->SetPhotos(first, second);
}

std::vector<uint8_t> TTransitionsPane::ChosenEffects() const
{
    std::vector<uint8_t> chosen;
    for (size_t i = 0; i < FBoxes.size(); ++i)
        if (FBoxes[i]->isChecked())
            chosen.push_back(uint8_t(i + 1));
    return chosen;
}

void TTransitionsPane::SetChosenEffects(const std::vector<uint8_t>& effects)
{
    // Kept so that the signal depends on the net result: setting the choice that already stands
    // emits nothing.
    std::vector<uint8_t> before = ChosenEffects();
    FQuiet = true;
    // Each box looks itself up in the list, so duplicates do no harm and a number without a box
    // matches nothing.
    for (size_t i = 0; i < FBoxes.size(); ++i)
        FBoxes[i]->setChecked(std::find(effects.begin(), effects.end(), uint8_t(i + 1)) != effects.end());
    FQuiet = false;
    if (ChosenEffects() != before)
        Q_EMIT Changed();
}

uint8_t TTransitionsPane::EffectOrder() const { return FEffectOrder->Order(); }
uint8_t TTransitionsPane::PhotoOrder() const { return FPhotoOrder->Order(); }
// Changed is not emitted here but by the connection made in BuildChoices, when the box's current
// index moves.
void TTransitionsPane::SetEffectOrder(uint8_t order) { FEffectOrder->SetOrder(order); }
void TTransitionsPane::SetPhotoOrder(uint8_t order, bool shuffle) { FPhotoOrder->SetOrder(order, shuffle); }

bool TTransitionsPane::PhotoShuffle() const { return FPhotoOrder->Shuffled(); }

void TTransitionsPane::Tick()
{
    // Only what can be seen: a preview scrolled out of view costs nothing.
    for (TTransitionPreview* preview : FPreviews)
        if (preview->isVisible() && !preview->visibleRegion().isEmpty())
            preview->Tick();
}

QCheckBox* TTransitionsPane::EffectBox(int effect) const
{
    // Effects count from 1 and the list from 0; 0, negative numbers and those past the last box
    // give null.
    return effect >= 1 && effect <= int(FBoxes.size()) ? FBoxes[size_t(effect - 1)] : nullptr;
}

const TTransitionPreview* TTransitionsPane::Preview(int effect) const
{
    return effect >= 1 && effect <= int(FPreviews.size()) ? FPreviews[size_t(effect - 1)] : nullptr;
}

TTransitionPreview* TTransitionsPane::Preview(int effect)
{
    return effect >= 1 && effect <= int(FPreviews.size()) ? FPreviews[size_t(effect - 1)] : nullptr;
}

void TTransitionsPane::showEvent(QShowEvent*) { FTimer->start(); }
void TTransitionsPane::hideEvent(QHideEvent*) { FTimer->stop(); }

} // namespace lf
