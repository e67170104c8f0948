// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each of the 35 transitions looks like, in words: a short name for
// its box and a sentence for its tooltip and for a screen reader. Every
// transition goes to black and comes back, so each says how the new photo
// comes out of the black.
#include <QString>

namespace lf {

struct TTransitionText {
    QString Name, Description;
};

// Effect 1 to 35; an empty text for any other number.
TTransitionText TransitionText(int effect);

} // namespace lf
