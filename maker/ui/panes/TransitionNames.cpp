// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/TransitionNames.h"

#include "effects/EffectNumbers.h"

#include <QCoreApplication>

#include <iterator>

namespace lf {

namespace {

// Gives the name and the one-sentence description shown for a transition effect, in the user's
// language. The English texts sit in a constant table with one row per effect, and the row's
// position is the only link to the effect's number, so moving a row gives its words to another
// effect. TransitionText checks the number, picks the row and has Qt translate both strings at the
// time of the call, so nothing translated is kept here.
struct TText {
    // Both fields hold the English source text, which is also the key its translation is found by:
    // rewording one here loses its translation until the catalogue is updated too.
    const char* Name;
    const char* Description;
};

// In effect order, as the sheets in docs/gallery show them.
const TText Texts[] = {
    {"Opening from the middle", "A band in the middle widens to the left and right edges."},
    {"Bars closing from the sides", "Two bars come in from the left and right edges and meet in the middle."},
    {"Unfolding from the left", "The photo unfolds from the left edge to the right."},
    {"Unfolding from the right", "The photo unfolds from the right edge to the left."},
    {"Opening up and down", "A band across the middle widens to the top and bottom edges."},
    {"Unfolding from the top", "The photo unfolds from the top edge down."},
    {"Unfolding from the bottom", "The photo unfolds from the bottom edge up."},
    {"Box from the centre", "A box grows from the centre to the edges."},
    {"Box to the centre", "A frame grows from the edges and closes in the centre."},
    {"Corners to the centre", "The four corners grow until they meet in the centre."},
    {"Quarters sliding in", "The four quarters slide in, each from its own edge."},
    {"Comb from the sides",
     "Thin rows come in from the left and right edges at once, interleaved like the teeth of a comb."},
    {"Ragged opening", "A band with ragged edges widens from the middle to the left and right."},
    {"Ragged bars from the sides", "Two bars with ragged edges close in from the left and right."},
    {"Comb from top and bottom",
     "Thin columns come in from the top and bottom edges at once, interleaved like a comb."},
    {"Ragged opening up and down", "A band with ragged edges widens from the middle to the top and bottom."},
    {"Ragged bars from top and bottom", "Two bars with ragged edges close in from the top and bottom."},
    {"Blinds from the right", "Rows and columns of blinds open from the right and the bottom."},
    {"Blinds from the left", "Rows of blinds open from the left, columns from the bottom."},
    {"Blinds from the top left", "Rows and columns of blinds open from the left and the top."},
    {"Crossing blinds, left",
     "Blinds in rows from the left, then the right; in columns from the bottom, then the top."},
    {"Crossing blinds, right",
     "Blinds in rows from the right, then the left; in columns from the bottom, then the top."},
    {"Rows with a comb", "Rows open from the right while columns come in from the top and bottom."},
    {"Columns with a comb", "Columns open from the bottom while rows come in from both sides."},
    {"Comb grid", "Rows and columns come in from every edge at once, like two combs crossed."},
    {"Woven blinds", "Two sets of blinds from opposite corners; the photo shows where they cross."},
    {"Ragged cross", "A cross with ragged edges widens from the middle to every edge."},
    {"Ragged box to the centre", "A frame with ragged edges closes in on the centre."},
    {"Pinwheel", "Four blades sweep round from the corners like a pinwheel."},
    {"Triangle tiles", "Small triangles grow in a grid of tiles until they fill it."},
    {"Dissolving from the right", "The photo dissolves in from the right edge, speckled at its front."},
    {"Dissolving from the left", "The photo dissolves in from the left edge, speckled at its front."},
    {"Dissolving from the bottom", "The photo dissolves in from the bottom edge, speckled at its front."},
    {"Dissolving from the top", "The photo dissolves in from the top edge, speckled at its front."},
    {"Random tiles", "Small tiles of the photo appear at random places until it is whole."},
};
// An effect added without its text, or a text without its effect, stops the build, so the index in
// TransitionText stays inside the table. Only the number of rows is checked, not their order.
static_assert(std::size(Texts) == EffectCount);

} // namespace

// Effects count from 1 and the table from 0: effect 1 reads row 0, "Opening from the middle", and
// effect 29 reads row 28, "Pinwheel".
TTransitionText TransitionText(int effect)
{
    // Zero, negative numbers and those past the last effect give an empty result instead of
    // reading outside the table.
    if (effect < 1 || effect > EffectCount)
        return {};
    const TText& t = Texts[effect - 1];
    // The context is spelled out because this is a free function with no tr() of its own, and it
    // has to match the catalogue's letter for letter. Where no translation is found, Qt gives back
    // the English text.
    return {QCoreApplication::translate("lf::TTransitionsPane", t.Name),
            QCoreApplication::translate("lf::TTransitionsPane", t.Description)};
}

} // namespace lf
