#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds, and runs every test: the release build,
# then the debug build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export LUMENFOLD_WERROR=ON
# Tests never wait for a person or a sound card.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# No session bus unless a test starts its own (dbus-run-session): with
# dbus-x11 installed (mate-screensaver needs it) libdbus would otherwise
# launch one through the X server for every Qt program that asks, slowing
# its first window by seconds and racing under ThreadSanitizer.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/lumenfold-tests-have-no-bus}

scripts/setup.sh release
# The layout .clang-format describes, before any test runs.
scripts/check-format.sh
ctest --preset release -j2

scripts/setup.sh debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --preset debug -j2

# The threads of the show under ThreadSanitizer: the tests labelled tsan
# (each test folder's CMakeLists.txt says which: the threads and the main
# thread's queue, the effect player, the show against its surfaces, the show,
# the preview, the hosted show and the Wayland show end to end), and the
# binaries they need (the target tsan_tests). Reports inside uninstrumented
# system libraries are suppressed (tests/tsan.supp); our own code is not.
SETUP_NO_BUILD=1 scripts/setup.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target tsan_tests
QT_NO_GLIB=1 TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" \
  ctest --preset tsan -j2 -L tsan --no-tests=error

# Every target of the fuzz preset, built with clang (every library and
# program, not only the fuzz targets), so that code clang rejects fails
# here rather than in the next fuzz target to link it; then every fuzz
# target for a short smoke run on its seed corpus (clang, ASan, UBSan on
# all code); fuzz/run.sh SECONDS runs them for longer.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzz/run.sh 15
