#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lumenfold-pack's speed, memory and the slide loads of what it stores, all
# measured against references in the same run:
#   - packing COUNT (40) photos of 24 MP with --max-size 3840x2160, against
#     vipsthumbnail shrinking the same files to the same size one after
#     the other (wall clock; target: at most 0.6x);
#   - the packer's peak memory over those photos (target: at most 300 MiB);
#   - the show's slide load of a packed photo against the 24 MP original
#     (CPU time, median of pairs; target: at most 0.4x at 3840x2160).
# Usage: bench/pack_bench.sh [BUILD-DIR]   (default build/release, built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
count=${COUNT:-40}
pack=$build/tools/lumenfold-pack
player=$build/player/lumenfold
for f in "$pack" "$player" "$build/bench/pack_bench_photos" "$build/bench/pack_slide_bench"; do
  [ -x "$f" ] || { echo "pack_bench: $f is missing; build the release preset first" >&2; exit 2; }
done
command -v vipsthumbnail >/dev/null || { echo "pack_bench: vipsthumbnail is missing (libvips-tools)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lf-pack-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos" "$work/thumbs"
echo "pack_bench: writing $count photos of 6000x4000..." >&2
"$build/bench/pack_bench_photos" "$work/photos" "$count"
du -sh "$work/photos" | sed 's/^/pack_bench: photos take /' >&2

# The reference does the same work: quality 90 with 4:2:0 colour, as the
# packer encodes (vipsthumbnail alone would keep full colour from 90 up).
export work
/usr/bin/time -f '%e %U %S' -o "$work/reference.txt" bash -c '
  for f in "$work"/photos/*.jpg; do
    vipsthumbnail "$f" --size 3840x2160 -o "$work/thumbs/%s.jpg[Q=90,subsample_mode=on]"
  done'
/usr/bin/time -f '%e %U %S %M' -o "$work/pack.txt" "$pack" -o "$work/packed.scr" --max-size 3840x2160 "$player" \
  "$work/photos" >"$work/summary.txt"
read -r ref_wall ref_user ref_sys <"$work/reference.txt"
read -r pack_wall pack_user pack_sys peak_kib <"$work/pack.txt"
ratio() { echo "($1) / ($2)" | bc -l | xargs printf '%.2f'; }

echo
echo "packing $count photos of 24 MP to fit 3840x2160 on $(nproc) cores (load before: $(cut -d' ' -f1-3 /proc/loadavg)):"
printf '  %-34s %7.2f s wall, %7.2f s CPU\n' "vipsthumbnail one after the other" "$ref_wall" \
  "$(echo "$ref_user + $ref_sys" | bc -l)"
printf '  %-34s %7.2f s wall, %7.2f s CPU\n' "lumenfold-pack" "$pack_wall" "$(echo "$pack_user + $pack_sys" | bc -l)"
echo "  ratio, wall clock                  $(ratio "$pack_wall" "$ref_wall")x (target <= 0.6x)"
echo "  ratio, CPU time                    $(ratio "$pack_user + $pack_sys" "$ref_user + $ref_sys")x"
echo "  peak memory of lumenfold-pack      $((peak_kib / 1024)) MiB (target <= 300 MiB)"
echo "  $(cat "$work/summary.txt")"

# The slide load: the first photo stored as it came, and as packed.
"$pack" -o "$work/original.scr" --keep-metadata "$player" "$work/photos/IMG_0001.jpg" >/dev/null
"$pack" -o "$work/one.scr" --max-size 3840x2160 "$player" "$work/photos/IMG_0001.jpg" >/dev/null
echo
echo "the show's slide load, packed photo against the 24 MP original (target <= 0.4x at 3840x2160):"
"$build/bench/pack_slide_bench" "$work/original.scr" "$work/one.scr" 3840x2160 | sed 's/^/  /'
"$build/bench/pack_slide_bench" "$work/original.scr" "$work/one.scr" 1920x1080 | sed 's/^/  /'
