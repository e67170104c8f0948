#!/usr/bin/env bash
# Builds the container reader's fuzz target with clang (libFuzzer, ASan,
# UBSan) under build/fuzz and runs it for SECONDS (default 60), on JOBS
# workers (default 1). Findings land in build/fuzz/findings.
# Usage: fuzz/run.sh [SECONDS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
out=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz-album-container make-seeds
mkdir -p "$out/corpus" "$out/findings"
"$out/fuzz/make-seeds" "$out/corpus"

cd "$out"
./fuzz/fuzz-album-container -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix=findings/ -print_final_stats=1 corpus
