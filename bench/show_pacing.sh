#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Frame pacing of the show: the demo album on a private 1920x1080 Xvfb with
# 40 ms frames; prints how much longer than the frame delay each frame took
# (the target: at most 5 ms over a whole transition).
#   bench/show_pacing.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build/release}
seconds=${2:-12}
. "$(dirname "$0")/demo_show.sh"
demo_show_setup "$build"
LUMENFOLD_FRAME_LOG=$work/frames demo_show_start 1 4 0
sleep "$seconds"
kill -TERM "$show"; wait "$show" || true; show=''
demo_show_pacing /s
