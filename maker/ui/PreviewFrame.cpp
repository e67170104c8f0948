// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/PreviewFrame.h"

#include "maker/ui/panes/PreviewPane.h"
#include "surfaces/qt/ShowWidget.h"

#include <QVBoxLayout>

#include <algorithm>

namespace lf::maker {

// Stacks the pane over the widget below it and, whenever the tab is shown or resized, lets Fit
// give the pane a fixed size computed from the space left.
TPreviewFrame::TPreviewFrame(TPreviewPane* pane, QWidget* below, QWidget* parent)
    : QWidget(parent), FPane(pane), FBelow(below)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPane, 0, Qt::AlignHCenter);
    layout->addWidget(FBelow, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void TPreviewFrame::showEvent(QShowEvent*) { Fit(); }
void TPreviewFrame::resizeEvent(QResizeEvent*) { Fit(); }

// The pane's own controls keep their height; the show takes the rest at 16:9.
void TPreviewFrame::Fit()
{
    const QWidget* show = FPane->ShowWidget();
    const QMargins inner = FPane->layout()->contentsMargins();
    const int sides = inner.left() + inner.right();
    // What the pane needs besides the show: its least height, margins included, less the show's
    // own.
    const int controls = std::max(0, FPane->layout()->minimumSize().height() - show->minimumHeight());
    const QMargins m = layout()->contentsMargins();
    const int width = this->width() - m.left() - m.right() - sides;
    const int height = this->height() - m.top() - m.bottom() - FBelow->sizeHint().height() - layout()->spacing();
    // The tighter side decides: with 800 by 600 free and 60 for controls, the height would allow
    // 960, so the show is 800 by 450. In a very small tab the show's minimum width wins.
    const int showWidth = std::max(show->minimumWidth(), std::min(width, (height - controls) * 16 / 9));
    FPane->setFixedSize(showWidth + sides, showWidth * 9 / 16 + controls);
}

} // namespace lf::maker
