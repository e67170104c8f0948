#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked C++ source differs from what .clang-format asks for,
# or a source file does not name its licence,
# listing each difference. Generated files are left out: they are rewritten
# whole by their generator, never by hand.
set -eu
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
    echo "check-format: $CLANG_FORMAT not found (apt install clang-format)" >&2
    exit 2
fi
git ls-files -z '*.cpp' '*.h' ':!tests/effects/FrameChecksums.h' |
    xargs -0 -r "$CLANG_FORMAT" --dry-run -Werror --style=file
# Every source, script and CMake file names its licence in its first lines.
missing=$(git ls-files '*.cpp' '*.h' '*.c' '*.sh' '*.py' 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' .ci/run |
    while read -r f; do head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || echo "$f"; done)
if [ -n "$missing" ]; then
    printf 'check-format: no SPDX-License-Identifier line at the head of:\n%s\n' "$missing" >&2
    exit 1
fi
