// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/pack/Progress.h"

#include "albumkit/Printable.h"

#include <cstdint>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lf::pack {

namespace {

// Fewer photos than this pack too fast for plain lines to help.
constexpr size_t PlainLinesFrom = 10;

// Asked again at each draw, so a resized window takes effect with the next one.
int TerminalWidth()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
        return size.ws_col;
    return 80;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TProgress::TProgress(size_t total)
    : FTotal(total), FTerminal(::isatty(STDERR_FILENO) == 1), FStart(std::chrono::steady_clock::now())
{}

void TProgress::Update(size_t done, const std::string& current)
{
    // A terminal gets the bar; without one, short runs print nothing.
    if (FTerminal && (done > 0 || !current.empty())) {
        auto now = std::chrono::steady_clock::now();
        // At most ten redraws a second, but the first and the final count are always drawn.
        if (!FShown || done == FTotal || now - FLastDraw >= std::chrono::milliseconds(100)) {
            FLastDraw = now;
            Draw(done, current);
        }
    } else if (FTotal >= PlainLinesFrom && done > FLastLine && (done / 10 > FLastLine / 10 || done == FTotal)) {
        // Every tenth photo and the last; photos that finish together can
        // carry the count past a tenth, whose line then shows the count.
        std::fprintf(stderr, "lumenfold-pack: %zu of %zu photos\n", done, FTotal);
        // Remembers the printed count, not the tenth: after a jump from 8 to 12 the line says 12,
        // and the next one comes at 20.
        FLastLine = done;
    }
}

void TProgress::Draw(size_t done, const std::string& current)
{
    constexpr int BarWidth = 24;
    // 5 of 20 fills 6 of the 24 cells; a total of 0 shows a full bar instead of dividing by zero.
    int filled = FTotal ? int(done * BarWidth / FTotal) : BarWidth;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(BarWidth - filled), '-');
    std::string left = "";
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    if (done > 0 && done < FTotal) {
        // Average time per photo times the photos left, rounded: 10 s for 5 of 20 gives 0:30.
        int seconds = int(elapsed / double(done) * double(FTotal - done) + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "  %d:%02d left", seconds / 60, seconds % 60);
        left = text;
    }
    char head[64];
    std::snprintf(head, sizeof head, "[%s] %zu/%zu ", bar.c_str(), done, FTotal);
    std::string name = Printable(BaseName(current));
    // One column stays free so that the line does not wrap; the erase sequence below clears a
    // single row.
    int room = TerminalWidth() - 1 - int(std::string(head).size()) - int(left.size());
    if (room < 4) {
        name.clear();
    } else if (int(name.size()) > room) {
        // Keeps the end of the name: with room for 10, a 20-byte name keeps its last 7 bytes after
        // the dots.
        size_t from = name.size() - size_t(room - 3);
        while (from < name.size() && (uint8_t(name[from]) & 0xC0) == 0x80)
            ++from; // not inside a character
        name = "..." + name.substr(from);
    }
    // Returns to the first column and erases the row, so a shorter line leaves no remains of a
    // longer one.
    std::fprintf(stderr, "\r\033[K%s%s%s", head, name.c_str(), left.c_str());
    std::fflush(stderr);
    FShown = true;
}

void TProgress::Finish()
{
    // Removes the bar so that later output starts on an empty row.
    if (FTerminal && FShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

} // namespace lf::pack
