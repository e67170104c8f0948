// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/TimingBox.h"

#include "settings/Settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <exception>

namespace lf {

TTimingBox::TTimingBox(QWidget* parent) : QGroupBox(tr("Timing: your own, for every album"), parent)
{
    setObjectName("Timing");
    FSettings = TShowSettings::Load();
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
    FFrameTime = new QLabel(this);
    FFrameTime->setAccessibleDescription(tr("Time of one frame of a transition"));

    auto* speed = new QHBoxLayout;
    speed->addWidget(new QLabel(tr("slow"), this));
    speed->addWidget(FSpeed, 1);
    speed->addWidget(new QLabel(tr("fast"), this));
    speed->addWidget(FFrameTime);

    auto* note = new QLabel(tr("Every album plays with these two, as set here or in an album's own options."), this);
    note->setWordWrap(true);
    FError = new QLabel(this);
    FError->setWordWrap(true);
    FError->setAccessibleDescription(tr("Timing error"));
    FError->setStyleSheet("color: #b00020");
    FError->hide();

    auto* form = new QFormLayout(this);
    form->addRow(tr("&Seconds per photo:"), FSeconds);
    form->addRow(tr("Transition spee&d:"), speed);
    qobject_cast<QLabel*>(form->labelForField(speed))->setBuddy(FSpeed);
    form->addRow(note);
    form->addRow(FError);
    ShowFrameTime();

    connect(FSeconds, &QSpinBox::valueChanged, this, &TTimingBox::Save);
    connect(FSpeed, &QSlider::valueChanged, this, [this] {
        ShowFrameTime();
        Save();
    });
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
        SaveSettings(s.EffectSeq, s.PhotoSeq, s.EffectDelay, s.PhotoDelay, s.PlaySound);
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
