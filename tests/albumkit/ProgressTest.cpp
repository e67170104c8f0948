// SPDX-License-Identifier: GPL-3.0-or-later
// The packer's progress without a terminal: a line at every tenth photo and
// at the last, from 10 photos on.
#include "tools/pack/Progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(PackProgress, PlainLinesComeAtEveryTenthPhotoAndTheLast)
{
    for (size_t total : {9u, 10u, 19u, 25u, 150u}) {
        // Captured to a file, stderr is no terminal.
        testing::internal::CaptureStderr();
        {
            lf::pack::TProgress progress(total);
            progress.Update(0, "first.jpg");
            for (size_t done = 1; done <= total; ++done)
                progress.Update(done, "photo.jpg");
            progress.Finish();
        }
        std::string expected;
        for (size_t done = 1; total >= 10 && done <= total; ++done)
            if (done % 10 == 0 || done == total)
                expected += "lumenfold-pack: " + std::to_string(done) + " of " + std::to_string(total) + " photos\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << total << " photos";
    }
}

// Photos that finish together carry the count past a tenth: that line
// shows the count, and the next comes at the next tenth.
TEST(PackProgress, ACountThatSkipsATenthStillGetsItsLine)
{
    testing::internal::CaptureStderr();
    {
        lf::pack::TProgress progress(40);
        for (size_t done : {3u, 9u, 12u, 13u, 19u, 31u, 38u, 40u})
            progress.Update(done, "photo.jpg");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "lumenfold-pack: 12 of 40 photos\n"
              "lumenfold-pack: 31 of 40 photos\n"
              "lumenfold-pack: 40 of 40 photos\n");
}

} // namespace
