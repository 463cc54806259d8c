#!/usr/bin/env bash
# spiralis-render on a machine that is doing other things: the wall time of whole
# processes, quiet, beside 2 busy processes and beside as many busy processes as there
# are cores, and on one thread on the quiet machine; beside them the plain one-thread walk
# of the seahorse view (rechnen_bench's yardstick) with 2 busy processes, and the window
# drawing the seahorse view at 1280 x 960 (fenster_bench), quiet and beside 2. The script
# starts and ends its own load (shell loops that only spin).
# Each figure is the median of RUNS runs (default 5), in seconds.
# Usage: bench/unter_last.sh [BUILD-DIR] [NAME-FILTER]
set -euo pipefail
hier=$(cd "$(dirname "$0")" && pwd)
bau=${1:-$hier/../build}
filter=${2:-}
render=$bau/tools/render/spiralis-render
walk=$bau/bench/rechnen_bench
fenster=$bau/bench/fenster_bench
laeufe=${RUNS:-5}
kerne=$(nproc)
[ -x "$render" ] || { echo "no spiralis-render at $render" >&2; exit 2; }
tmp=$(mktemp -d)
last=()
Entlaste() {
  for p in "${last[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${last[@]}"; do wait "$p" 2>/dev/null || true; done
  last=()
}
trap 'Entlaste; rm -rf "$tmp"' EXIT
Belaste() {
  for _ in $(seq "$1"); do
    sh -c 'while :; do :; done' &
    last+=($!)
  done
  sleep 0.3
}
median() { sort -g | awk '{ a[NR] = $1 } END { printf "%.3f", a[int((NR + 1) / 2)] }'; }
# The median wall time of RUNS runs of spiralis-render with these arguments.
Zeit() {
  "$render" "$@" "$tmp/bild.bmp" 2>/dev/null  # warm-up: page cache, the file's blocks
  for _ in $(seq "$laeufe"); do
    local t0=$EPOCHREALTIME
    "$render" "$@" "$tmp/bild.bmp" 2>/dev/null
    local t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
  done | median
}

# The c = i view 2e-300 wide at 640 x 360.
i300="-1e-300,1e-300,0.$(printf '9%.0s' $(seq 300))4375,1.$(printf '0%.0s' $(seq 300))5625"
# name  arguments
bilder=(
  "seepferdchen_500_1000|--view=-0.75,-0.74,0.095,0.105 --iterations 1000 --size 500x500"
  "standard_4000_50|--size 4000x4000"
  "i_1e-300_640x360_20000|--view=$i300 --iterations 20000 --size 640x360"
)

printf '%-24s %8s %8s %8s %8s %10s %10s\n' picture quiet 2busy "${kerne}busy" 1thread 2busy/quiet "${kerne}busy/1thr"
for zeile in "${bilder[@]}"; do
  name=${zeile%%|*}
  read -r -a argumente <<<"${zeile#*|}"
  [[ -z $filter || $name == *$filter* ]] || continue
  ruhig=$(Zeit "${argumente[@]}")
  eins=$(Zeit "${argumente[@]}" --threads 1)
  Belaste 2
  zwei=$(Zeit "${argumente[@]}")
  Entlaste
  Belaste "$kerne"
  voll=$(Zeit "${argumente[@]}")
  Entlaste
  printf '%-24s %8s %8s %8s %8s %10.2f %10.2f\n' "$name" "$ruhig" "$zwei" "$voll" "$eins" \
    "$(awk -v a="$zwei" -v b="$ruhig" 'BEGIN { print a / b }')" \
    "$(awk -v a="$voll" -v b="$eins" 'BEGIN { print a / b }')"
done

# The plain one-thread walk of the seahorse view beside 2 busy processes, against the
# picture on every core beside the same load.
if [[ -x $walk && ( -z $filter || seepferdchen == *$filter* ) ]]; then
  Belaste 2
  plain=$("$walk" --benchmark_filter='^Grundlinie/Seepferdchental_1000/' --benchmark_format=csv \
            --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
          awk -F, '/_median/ { f = $5 == "ms" ? 1e-3 : $5 == "us" ? 1e-6 : $5 == "ns" ? 1e-9 : 1
                               printf "%.3f", $3 * f }')
  bild=$(Zeit --view=-0.75,-0.74,0.095,0.105 --iterations 1000 --size 500x500)
  Entlaste
  printf '\nseahorse, 2 busy: plain one-thread walk %s s, spiralis-render %s s: %.1fx as fast\n' \
    "$plain" "$bild" "$(awk -v a="$plain" -v b="$bild" 'BEGIN { print a / b }')"
fi

# The window's 80-bit seahorse view at 1280 x 960 on every core, quiet and beside 2 busy
# processes.
if [[ -x $fenster && ( -z $filter || fenster == *$filter* ) ]]; then
  Fenster() {
    SPIRALIS_KERNE=0 "$fenster" --benchmark_filter='^Fenster/Seepferdchental_1000' \
      --benchmark_format=csv 2>/dev/null | awk -F, '/Seepferdchental/ { printf "%.3f", $3 / 1e3 }'
  }
  ruhig=$(Fenster)
  Belaste 2
  zwei=$(Fenster)
  Entlaste
  printf 'window, seahorse 1280 x 960: quiet %s s, 2 busy %s s: %.2fx\n' "$ruhig" "$zwei" \
    "$(awk -v a="$zwei" -v b="$ruhig" 'BEGIN { print a / b }')"
fi
