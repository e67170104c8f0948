// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress of a long packing run on stderr: a bar with the count, the
// current file and the time left on a terminal, otherwise a plain line at
// every tenth photo and at the last.
#include <chrono>
#include <cstddef>
#include <string>

namespace lf::pack {

// Hears how a packing run goes: Done photos of Total are finished and
// Current is being worked on. Called on the packing thread, never
// concurrently, at every photo's start and end.
class TPackListener {
public:
    virtual ~TPackListener() = default;
    virtual void Update(size_t done, size_t total, const std::string& current) = 0;
    // The photos are all done (or the run stopped).
    virtual void Finish() {}
};

// The terminal's listener.
class TProgress : public TPackListener {
public:
    explicit TProgress(size_t total);
    // Done photos of the total are finished; Current is being worked on.
    void Update(size_t done, const std::string& current);
    void Update(size_t done, size_t, const std::string& current) override { Update(done, current); }
    // Clears the bar.
    void Finish() override;

private:
    size_t FTotal, FLastLine = 0; // the count of the last plain line
    bool FTerminal, FShown = false;
    std::chrono::steady_clock::time_point FStart, FLastDraw;
    void Draw(size_t done, const std::string& current);
};

} // namespace lf::pack
