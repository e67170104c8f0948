#!/bin/sh
# Fails when a tracked C++ source differs from what .clang-format asks for,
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
