#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the release build,
# then the debug build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export LUMENFOLD_WERROR=ON
# Tests never wait for a person or a sound card.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

scripts/setup.sh release
ctest --preset release -j2

scripts/setup.sh debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --preset debug -j2
