// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress of a long packing run on stderr: a bar with the count, the
// current file and the time left on a terminal, otherwise a plain line at
// every tenth photo and at the last.
#include <chrono>
#include <cstddef>
#include <string>

namespace lf::pack {

// The bar (or the lines) of one run of Total photos, timed from its making.
class TProgress {
public:
    explicit TProgress(size_t total);
    // Done photos of the total are finished; Current is being worked on.
    void Update(size_t done, const std::string& current);
    // Clears the bar.
    void Finish();

private:
    size_t FTotal, FLastLine = 0; // the count of the last plain line
    bool FTerminal, FShown = false;
    std::chrono::steady_clock::time_point FStart, FLastDraw;
    void Draw(size_t done, const std::string& current);
};

} // namespace lf::pack
