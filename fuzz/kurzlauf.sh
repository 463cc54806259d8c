#!/bin/sh
# Runs one fuzz target for a few seconds from its seed corpus. libFuzzer adds what it
# finds to the first corpus folder it is given, here a fresh temporary one, so the
# checked-in seeds stay as they are. A finding is kept in the folder of the second
# argument as crash-..., timeout-... or leak-... and fails the run.
# Usage: kurzlauf.sh TARGET FINDINGS-FOLDER SEED-FOLDER SECONDS [libFuzzer flags...]
set -eu
ziel=$1
funde=$2
korpus=$3
sekunden=$4
shift 4
neu=$(mktemp -d)
trap 'rm -rf "$neu"' EXIT
mkdir -p "$funde"
"$ziel" -max_total_time="$sekunden" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$funde/" "$@" "$neu" "$korpus"
