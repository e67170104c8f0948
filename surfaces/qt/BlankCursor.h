// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// No pointer over the application's windows while a full-screen show runs:
// the application's override cursor, blank, from construction until
// Restore (or the destructor). A Wayland compositor needs more than this
// (surfaces/wayland/WaylandCursor.h).
namespace lf {

class TBlankCursor {
public:
    TBlankCursor();
    ~TBlankCursor() { Restore(); }
    TBlankCursor(const TBlankCursor&) = delete;
    TBlankCursor& operator=(const TBlankCursor&) = delete;

    // The pointer as it was; once.
    void Restore();

private:
    bool FHidden = true;
};

} // namespace lf
