#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak: the demo album full-screen on a private 1920x1080 Xvfb with slide
# changes back to back (PhotoDelay 0, EffectDelay 0) for MINUTES; samples
# the player's resident memory, threads and open files every 10 s. The
# target: memory flat within 2 % (the median of the last minute against the
# first minute after a 30 s warm-up), threads and open files constant.
#   bench/soak.sh [MINUTES] [BUILD_DIR]
set -euo pipefail
minutes=${1:-10}
build=${2:-build/release}
. "$(dirname "$0")/demo_show.sh"
demo_show_setup "$build"
demo_show_start 0 0 1

sample() { # seconds rss_kb threads files
  local rss threads files
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$show/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$show/status")
  files=$(find "/proc/$show/fd" -mindepth 1 -maxdepth 1 | wc -l)
  echo "$1 $rss $threads $files"
}

sleep 30
end=$(( minutes * 60 ))
for (( t = 30; t <= end; t += 10 )); do
  kill -0 "$show" 2>/dev/null || { echo "the show ended early:"; cat "$work/stderr"; exit 1; }
  sample "$t" | tee -a "$work/samples" | awk '{ printf "%5ss  rss %7d kB  threads %2d  files %2d\n", $1, $2, $3, $4 }'
  [ "$t" -lt "$end" ] && sleep 10
done
kill -TERM "$show"; wait "$show" 2>/dev/null || true; show=''

awk -v end="$end" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { if ($1 < 90) first[++nf] = $2; if ($1 > end - 60) last[++nl] = $2
    threads[$3]; files[$4]; if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2 }
  END {
    a = median(first, nf); b = median(last, nl); drift = 100 * (b - a) / a
    nt = 0; for (k in threads) { ++nt; tl = tl " " k }
    nfl = 0; for (k in files) { ++nfl; fl = fl " " k }
    printf "rss: first minute %d kB, last minute %d kB, drift %+.2f %% (min %d, max %d)\n", a, b, drift, min, max
    printf "threads:%s  open files:%s\n", tl, fl
    ok = (drift <= 2 && drift >= -2 && nt == 1 && nfl == 1)
    print ok ? "flat: ok" : "NOT flat"
    exit(ok ? 0 : 1)
  }' "$work/samples"
