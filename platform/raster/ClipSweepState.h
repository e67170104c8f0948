// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of one clipped sweep (ClipSweep.cpp), shared with the copy of
// its rows (ClipSweepRows.cpp): only those two include it.
#include "platform/raster/ClipSweep.h"

#include <cstdint>
#include <vector>

namespace lf::canvas::sweep {

// A swept row is copied as spans only when they are this few, or when they
// are up to SweepMaxSpans and cover under a third of the stretch that holds
// them: many short copies cost more than one select over a dense stretch,
// and a select over a sparse one mostly rewrites what it leaves alone.
constexpr int64_t SweepSpansAlways = 2, SweepMaxSpans = 32;
// Stretches of a swept row up to this wide fetch the next row's ahead.
constexpr int32_t PrefetchStretch = 1024;
// See IsWide.
constexpr int64_t SpanWidth = 256;

// The columns [Lo, Hi) of a row where the mask may have changed.
struct TDirty {
    int32_t Lo, Hi;
};

// One sweep: the area (rows and columns counted from its top-left), the
// lists' rows, and the mask row with what is known of it.
struct TSweepState {
    TSweepState(TBitmap& target, const TBitmap& source, const TRect& area, int32_t ox, int32_t oy, size_t lists,
                TClipSweep::TScratch& scratch)
        : Target(target), Source(source), Area(area), OX(ox), OY(oy), W(area.Width()), H(area.Height()), K(lists),
          S(scratch)
    {}
    TBitmap& Target;
    const TBitmap& Source;
    const TRect Area;
    const int32_t OX, OY, W, H;
    const size_t K; // lists
    TClipSweep::TScratch& S;

    // A list's banded part covers, on a row, the boxes of the band that
    // holds the row: redone when the sweep enters another band.
    std::vector<std::vector<TRect>> WideBoxes;
    std::vector<size_t> WideAt, WideShown;
    std::vector<const uint8_t*> Banded; // null for a list with no banded part
    bool AnyWide = false;
    // With one list and nothing banded the mask is that list's covered
    // columns, made straight from its counts (Direct); else each list keeps
    // its own row of them, redone where its counts change, and the mask is
    // made from those rows and the banded ones, byte by byte.
    bool Direct = false;
    std::vector<const uint32_t*> Counts;
    std::vector<const uint8_t*> Narrow;
    std::vector<int32_t> ChangedLo, ChangedHi;

    // The mask row, with clear bytes before and after it for Stats.
    uint8_t* Mask = nullptr;
    int64_t Covered = 0, Runs = 0;
    // Every set mask byte lies in [Lo, Hi): widened by each change, narrowed
    // to nothing when the row is clear. [SelectLeft, SelectRight) is from
    // the first set byte to the last; RowRuns holds the runs when UseSpans.
    int32_t Lo = 0, Hi = 0, SelectLeft = 0, SelectRight = 0;
    bool RunsValid = false, UseSpans = false;

    // Copying but for what is revealed (CopyUnrevealed): the target's mask,
    // and the rectangles written, with the runs of the rows above them.
    uint8_t* Revealed = nullptr;
    std::vector<TRect>* Drawn = nullptr;
    int32_t OpenTop = 0, OpenBottom = -1;
};

// The copy of each row, in ClipSweepRows.cpp.
// After a change of the mask: the stretch that holds its set bytes, and
// whether they are copied as runs or by one select.
void FindRuns(TSweepState& st);
// Row Y: each pixel once, the row spans whole and the mask in the gaps.
void CopyRow(TSweepState& st, int32_t y, const TSpan* spans, size_t count);
// The runs of the row before as rectangles, ended.
void CloseRuns(TSweepState& st);
// Row Y's pixels that are not revealed yet, copied and marked.
void RevealRow(TSweepState& st, int32_t y, const TSpan* spans, size_t count);

} // namespace lf::canvas::sweep
