#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (the fuzz preset: ASan and UBSan
# on all code, under build/fuzz) and runs each for SECONDS (default 60) on
# JOBS workers (default 1), starting from the corpus make-seeds writes.
# Findings land in build/fuzz/findings/<target>/; the corpus grows in
# build/fuzz/corpus/<target>/.
# Usage: fuzz/run.sh [SECONDS] [JOBS] [TARGET...]
#   TARGET: album-container, slide-load, settings, command-line, midi,
#           jpeg-meta, album-input, caption
#   (default: all of them, one after another)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(album-container slide-load settings command-line midi jpeg-meta album-input caption)
out=$PWD/build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target make-seeds "${targets[@]/#/fuzz-}"

# The music target plays through the media device without any sound output.
export SDL_AUDIODRIVER=dummy
# Leaks inside system libraries we do not own (the caption's fonts through
# fontconfig), as for the tests.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
failed=0
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t findings=$out/findings/$t
  mkdir -p "$corpus" "$findings"
  kind=$t; [ "$t" = album-container ] && kind=container
  "$out/fuzz/make-seeds" "$kind" "$corpus"
  # Committed seeds too, where a target has any.
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz-$t: ${seconds}s"
  # A unit's time limit is wall time: generous, so that a loaded machine
  # does not pass for a hang (a real hang still stops the run).
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs") # workers log to fuzz-N.log beside
  if ! (cd "$findings" && "$out/fuzz/fuzz-$t" -max_total_time="$seconds" "${parallel[@]}" \
      -timeout=120 -rss_limit_mb=2560 -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" \
      > "$findings/log" 2>&1); then
    echo "fuzz-$t found a fault: see $findings/"
    tail -40 "$findings/log"
    failed=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$findings/log" | tail -2 || true
  fi
done
exit $failed
