// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's random generator replayed on its own, so that a test's
// expected draws come from the stated recurrence and not from the code under
// test: seed := seed * 134775813 + 1 (mod 2^32), and a draw below N is the
// upper 32 bits of seed * N.
#include <cstdint>
#include <utility>
#include <vector>

namespace lf::test {

struct TRandomReplay {
    uint32_t Seed;

    int32_t Next(int32_t n)
    {
        Seed = Seed * 134775813u + 1u;
        return int32_t((uint64_t(Seed) * uint64_t(uint32_t(n))) >> 32);
    }
    // Items shuffled as Fisher-Yates from the back: for i from n-1 down to
    // 1, item i swaps with item Next(i + 1).
    template <typename T>
    void Shuffle(std::vector<T>& items)
    {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(Next(int32_t(i)))]);
    }
    // Count draws in a row, each below N.
    std::vector<int32_t> Draws(int32_t n, int count)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Next(n));
        return out;
    }
};

} // namespace lf::test
