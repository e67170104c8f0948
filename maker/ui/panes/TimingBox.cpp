// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/TimingBox.h"

#include "settings/Settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace lf {

TTimingBox::TTimingBox(QWidget* parent) : QGroupBox(tr("Timing: your own, for every album"), parent)
{
    setObjectName("Timing");
    FSettings = TShowSettings::Load();
    MakeControls();
    LayOut();
    ShowFrameTime();
    connect(FSeconds, &QSpinBox::valueChanged, this, &TTimingBox::Save);
    connect(FSpeed, &QSlider::valueChanged, this, [this] {
        ShowFrameTime();
        Save();
    });
}

// The two settings' controls, with the ranges of the settings table, at
// the file's values.
void TTimingBox::MakeControls()
{
    const TSettingInfo& photo = SettingInfo(TSetting::PhotoDelay);
    const TSettingInfo& effect = SettingInfo(TSetting::EffectDelay);
    FSeconds = new QSpinBox(this);
    FSeconds->setObjectName("PhotoSeconds");
    FSeconds->setAccessibleName(tr("Seconds per photo"));
    FSeconds->setRange(photo.Min, photo.Max);
    FSeconds->setSuffix(tr(" s"));
    FSeconds->setValue(std::clamp(FSettings.PhotoDelay, photo.Min, photo.Max));

    // The setting is a frame time: the slider runs from slow to fast, so
    // its value is turned round.
    FSpeed = new QSlider(Qt::Horizontal, this);
    FSpeed->setObjectName("TransitionSpeed");
    FSpeed->setAccessibleName(tr("Transition speed"));
    FSpeed->setRange(effect.Min, effect.Max);
    FSpeed->setInvertedAppearance(true);
    FSpeed->setInvertedControls(true);
    FSpeed->setPageStep(1);
    FSpeed->setTickPosition(QSlider::TicksBelow);
    FSpeed->setValue(std::clamp(FSettings.EffectDelay, effect.Min, effect.Max));
    // Written when the slider is let go, not at every pixel of a drag.
    FSpeed->setTracking(false);
    FSpeed->setMinimumWidth(120);
    FSpeed->setMaximumWidth(240);
    FFrameTime = new QLabel(this);
    FFrameTime->setAccessibleDescription(tr("Time of one frame of a transition"));
    FError = new QLabel(this);
    FError->setWordWrap(true);
    FError->setAccessibleDescription(tr("Timing error"));
    FError->setStyleSheet("color: #b00020");
    FError->hide();
}

// Two lines, narrow enough for a small screen at twice the scale, and the
// note that they are shared.
void TTimingBox::LayOut()
{
    auto* seconds = new QLabel(tr("&Seconds per photo:"), this);
    seconds->setBuddy(FSeconds);
    auto* speed = new QLabel(tr("Transition spee&d:"), this);
    speed->setBuddy(FSpeed);
    auto* slider = new QHBoxLayout;
    slider->addWidget(new QLabel(tr("slow"), this));
    slider->addWidget(FSpeed, 1);
    slider->addWidget(new QLabel(tr("fast"), this));
    slider->addWidget(FFrameTime);
    slider->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(seconds, 0, 0);
    grid->addWidget(FSeconds, 0, 1, Qt::AlignLeft);
    grid->addWidget(speed, 1, 0);
    grid->addLayout(slider, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* note = new QLabel(tr("Every album plays with these two, as set here or in an album's own options."), this);
    note->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addWidget(note);
    column->addWidget(FError);
}

QString TTimingBox::ErrorText() const { return FError->text(); }

void TTimingBox::ShowFrameTime() { FFrameTime->setText(tr("%1 ms a frame").arg(FSpeed->value() * EffectDelayUnitMs)); }

// The other three settings as the file holds them now: another program
// may have changed them since the box read it.
void TTimingBox::Save()
{
    TShowSettings s = TShowSettings::Load();
    s.PhotoDelay = FSeconds->value();
    s.EffectDelay = FSpeed->value();
    try {
        SaveSettings(s);
        FError->clear();
        FError->hide();
    } catch (const std::exception& e) {
        FError->setText(tr("Your timing could not be saved: %1").arg(QString::fromUtf8(e.what())));
        FError->show();
    }
    FSettings = s;
    Q_EMIT Changed();
}

} // namespace lf
