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
mkdir -p "$out/corpus" "$out/findings"

flags=(-std=c++20 -O1 -g -I. -fno-omit-frame-pointer)
reader=(album/AlbumContainer.cpp platform/Streams.cpp platform/SysUtils.cpp)
clang++ "${flags[@]}" -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/FuzzAlbumContainer.cpp "${reader[@]}" -o "$out/fuzz-album-container"
clang++ "${flags[@]}" fuzz/MakeSeeds.cpp "${reader[@]}" -o "$out/make-seeds"
"$out/make-seeds" "$out/corpus"

cd "$out"
./fuzz-album-container -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix=findings/ -print_final_stats=1 corpus
