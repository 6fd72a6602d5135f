#!/usr/bin/env bash
# bench/generator_bench.sh [GENERATOR] [RUNS]
#
# Times pi-digits-gen for the build's digit count (100,000,000) on one thread, on two threads
# pinned to two cores, and on all hardware threads, RUNS times each (default 3),
# and prints each run's wall time and peak resident memory and, per
# configuration, the medians. GENERATOR defaults to build/tools/pi-digits-gen.
# Every output is checked against the known SHA-256 of the digits, so a fast
# wrong run cannot pass for a result.
#
# Environment: PAIR_CORES (default 0,1) names the two cores of the pinned run,
# ONE_CORE (default 0) the core of the one-thread run. The machine's load average
# is printed before each run: on a shared machine a busy core shows up as a slow
# run, and the medians are only as good as the load was low.
set -euo pipefail
cd "$(dirname "$0")/.."

generator=${1:-build/tools/pi-digits-gen}
runs=${2:-3}
pair=${PAIR_CORES:-0,1}
one=${ONE_CORE:-0}
# The count and the SHA-256 the build checks its digit file against.
expected() { sed -n "s/^set($1 \([0-9a-f]*\))\$/\1/p" cmake/PiDigitsExpected.cmake; }
digits=$(expected PI_DIGIT_COUNT)
expected_sha256=$(expected PI_DIGITS_SHA256)
if [ -z "$digits" ] || [ -z "$expected_sha256" ]; then
  echo "cannot read PI_DIGIT_COUNT and PI_DIGITS_SHA256 from cmake/PiDigitsExpected.cmake" >&2
  exit 1
fi
all=$(nproc)

if [ ! -x "$generator" ]; then
  echo "no generator at $generator: build the pi-digits-gen target first" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing: install the Debian package 'time'" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# run LABEL THREADS COMMAND-PREFIX...
run() {
  local label=$1 threads=$2
  shift 2
  local walls=() rss=()
  for ((i = 1; i <= runs; i++)); do
    local load
    load=$(cut -d' ' -f1 /proc/loadavg)
    "$@" /usr/bin/time -v -o "$work/time" "$generator" --digits "$digits" --output "$work/pi.txt" \
      --threads "$threads" 2>/dev/null
    local sha wall kb
    sha=$(sha256sum "$work/pi.txt" | cut -d' ' -f1)
    if [ "$sha" != "$expected_sha256" ]; then
      echo "$label: run $i wrote wrong digits (SHA-256 $sha)" >&2
      exit 1
    fi
    # "Elapsed (wall clock) time (h:mm:ss or m:ss): 1:23.45"
    wall=$(awk -F': ' '/Elapsed/ { n = split($2, t, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + t[j]; print s }' "$work/time")
    kb=$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time")
    printf '%-22s run %d: %7.1f s  %6.2f GB peak RSS  (load %s)\n' "$label" "$i" "$wall" \
      "$(echo "$kb" | awk '{ print $1 / 1048576 }')" "$load"
    walls+=("$wall")
    rss+=("$kb")
  done
  printf '%-22s median: %7.1f s  %6.2f GB peak RSS\n' "$label" \
    "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(printf '%s\n' "${rss[@]}" | median | awk '{ print $1 / 1048576 }')"
}

run "1 thread (core $one)" 1 taskset -c "$one"
run "2 threads (cores $pair)" 2 taskset -c "$pair"
run "$all threads" "$all" env
