#!/usr/bin/env bash
# bench/generator_bench.sh [GENERATOR...]
#
# Times pi-digits-gen for the build's digit count (100,000,000) on one thread,
# on two threads pinned to two cores, and on all the CPUs the script may run
# on, RUNS times each (default 3), and prints each run's wall time, peak resident memory and
# phase times and, per generator and configuration, their medians. GENERATOR
# defaults to build/test/tools/pi-digits-gen; with several (today's build and an
# older one, say), each run times them one after the other, so that a change
# in the machine's load falls on all of them alike. Every output is checked
# against the known SHA-256 of the digits, so a fast wrong run cannot pass for
# a result.
#
# Environment: RUNS (default 3) the runs per configuration; THREADS (default
# "1 2 all") the configurations; PAIR_CORES (default 0,1) names the two cores
# of the pinned run, ONE_CORE (default 0) the core of the one-thread run. The
# machine's load average is printed before each run: on a shared machine a busy
# core shows up as a slow run, and the medians are only as good as the load was
# low.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
  set -- build/test/tools/pi-digits-gen
fi
generators=("$@")
runs=${RUNS:-3}
configurations=${THREADS:-1 2 all}
pair=${PAIR_CORES:-0,1}
one=${ONE_CORE:-0}
# The count and the SHA-256 the build checks its digit file against.
expected() { sed -n "s/^set($1 \([0-9a-f]*\))\$/\1/p" cmake/modules/PiDigitsExpected.cmake; }
digits=$(expected PI_DIGIT_COUNT)
expected_sha256=$(expected PI_DIGITS_SHA256)
if [ -z "$digits" ] || [ -z "$expected_sha256" ]; then
  echo "cannot read PI_DIGIT_COUNT and PI_DIGITS_SHA256 from cmake/modules/PiDigitsExpected.cmake" >&2
  exit 1
fi
all=$(nproc)

for generator in "${generators[@]}"; do
  if [ ! -x "$generator" ]; then
    echo "no generator at $generator: build the pi-digits-gen target first" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing: install the Debian package 'time'" >&2
  exit 1
fi

for g in "${!generators[@]}"; do
  echo "generator $((g + 1)): ${generators[$g]}"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The phases a run reported, one "NAME<tab>SECONDS" line each, from lines like
# "pi-digits-gen: conversion to decimal done in 2.4 s (27.1 s in all)"; the
# writing phase loses its file name.
phases() {
  sed -n 's/^.*pi-digits-gen: \(.*\) done in \([0-9.]*\) s .*$/\1\t\2/p' "$1" |
    sed 's/^writing [^\t]*/writing/'
}

# run KEY LABEL GENERATOR THREADS COMMAND-PREFIX...: one timed run, its line
# printed and its figures appended to $work/KEY.*.
run() {
  local key=$1 label=$2 generator=$3 threads=$4
  shift 4
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  "$@" /usr/bin/time -v -o "$work/time" "$generator" --digits "$digits" --output "$work/pi.txt" \
    --threads "$threads" 2>"$work/stderr"
  local sha wall kb
  sha=$(sha256sum "$work/pi.txt" | cut -d' ' -f1)
  if [ "$sha" != "$expected_sha256" ]; then
    echo "$label ($generator): wrote wrong digits (SHA-256 $sha)" >&2
    exit 1
  fi
  # "Elapsed (wall clock) time (h:mm:ss or m:ss): 1:23.45"
  wall=$(awk -F': ' '/Elapsed/ { n = split($2, t, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + t[j]; print s }' "$work/time")
  kb=$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time")
  echo "$wall" >>"$work/$key.wall"
  echo "$kb" >>"$work/$key.rss"
  phases "$work/stderr" >>"$work/$key.phases"
  printf '%-36s run: %7.1f s  %6.2f GB peak RSS  (load %s)  %s\n' "$label" "$wall" \
    "$(echo "$kb" | awk '{ print $1 / 1048576 }')" "$load" \
    "$(phases "$work/stderr" | awk -F'\t' '{ printf "%s%s %s s", (NR > 1 ? ", " : ""), $1, $2 }')"
}

# summary KEY LABEL: the medians of the runs under KEY.
summary() {
  local key=$1 label=$2
  printf '%-36s median: %7.1f s  %6.2f GB peak RSS  ' "$label" \
    "$(median <"$work/$key.wall")" "$(median <"$work/$key.rss" | awk '{ print $1 / 1048576 }')"
  local phase separator=""
  while IFS= read -r phase; do
    printf '%s%s %s s' "$separator" "$phase" \
      "$(awk -F'\t' -v p="$phase" '$1 == p { print $2 }' "$work/$key.phases" | median)"
    separator=", "
  done < <(cut -f1 "$work/$key.phases" | awk '!seen[$0]++')
  printf '\n'
}

for configuration in $configurations; do
  case $configuration in
    1) threads=1 name="1 thread (core $one)" prefix=(taskset -c "$one") ;;
    2) threads=2 name="2 threads (cores $pair)" prefix=(taskset -c "$pair") ;;
    all) threads=$all name="$all threads" prefix=(env) ;;
    *)
      echo "THREADS: unknown configuration $configuration (1, 2 or all)" >&2
      exit 1
      ;;
  esac
  for ((i = 1; i <= runs; i++)); do
    for g in "${!generators[@]}"; do
      run "$configuration.$g" "$name, generator $((g + 1))" "${generators[$g]}" "$threads" \
        "${prefix[@]}"
    done
  done
  for g in "${!generators[@]}"; do
    summary "$configuration.$g" "$name, generator $((g + 1))"
  done
done
