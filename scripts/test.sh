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

scripts/setup.sh release
# The layout .clang-format describes, before any test runs.
scripts/check-format.sh
ctest --preset release -j2

scripts/setup.sh debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --preset debug -j2

# The threads of the show under ThreadSanitizer: start, slide changes back to
# back, a key press during a transition, the preview's thread and the effect
# player's threads. Reports inside uninstrumented system libraries are
# suppressed (tests/tsan.supp); our own code is not. The death test is left
# out: it provokes on purpose the destructor race that ThreadSanitizer reports.
SETUP_NO_BUILD=1 scripts/setup.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target player_tests effects_tests platform_tests
QT_NO_GLIB=1 TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1" \
  ctest --preset tsan -j2 \
    -R 'ShowMode\.(KeyDuring|Termination|PointerMoves|MusicWhilePhotosLoad)|PreviewMode\.Paints|Player|Thread|MainThread' \
    -E 'ThreadDeathTest'

# Every target of the fuzz preset, built with clang (every library and
# program, not only the fuzz targets), so that code clang rejects fails
# here rather than in the next fuzz target to link it; then every fuzz
# target for a short smoke run on its seed corpus (clang, ASan, UBSan on
# all code); fuzz/run.sh SECONDS runs them for longer.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzz/run.sh 15
