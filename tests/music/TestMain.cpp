// SPDX-License-Identifier: GPL-3.0-or-later
// Music tests run a real event loop (the notification window's messages are
// handled there) and a real audio output on SDL's dummy driver: in time, but
// never on a sound card.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
