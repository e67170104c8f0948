// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The show's pace as the user's own settings: seconds per photo and the
// transitions' speed. They are not the album's: every album plays with
// them (the same two as in an album's options dialog, lumenfold /c), so
// the box says so, and writes them to the settings file as they change.
#include "show/Show.h"

#include <QGroupBox>

class QLabel;
class QSlider;
class QSpinBox;

namespace lf {

class TTimingBox : public QGroupBox {
    Q_OBJECT
public:
    // Shows the settings file's values.
    explicit TTimingBox(QWidget* parent = nullptr);

    // The five settings as the box last read or wrote them.
    const TShowSettings& Settings() const { return FSettings; }
    // Why the last change could not be written; empty when it was.
    QString ErrorText() const;
    QSpinBox* PhotoSeconds() const { return FSeconds; }
    QSlider* TransitionSpeed() const { return FSpeed; }

Q_SIGNALS:
    // Written, or not (ErrorText says why); Settings() holds the new pace.
    void Changed();

private:
    void MakeControls();
    void LayOut();
    void Save();
    void ShowFrameTime();

    TShowSettings FSettings;
    QSpinBox* FSeconds = nullptr;
    QSlider* FSpeed = nullptr;
    QLabel* FFrameTime = nullptr;
    QLabel* FError = nullptr;
};

} // namespace lf
