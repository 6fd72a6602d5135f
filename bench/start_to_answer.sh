#!/usr/bin/env bash
# bench/start_to_answer.sh [PROGRAM] [RUNS] [ROUNDS] [OTHER]
#
# Start-to-answer for a full-scan miss (19900101 does not occur, so every digit
# is read): PROGRAM (default build/app/pi-birthday) against pi-start-floor, a
# process that carries the same 2 MiB-aligned digits, linked the same way, and
# only reads them once with memchr. Each is timed from exec to its complete
# answer, RUNS times a round (default 15), the two taking turns, for ROUNDS
# rounds (default 3); prints both medians and their ratio per round. OTHER, if
# given, takes the floor's place: another build of the program, or the floor of
# another tree.
#
# Each round runs fresh copies of both binaries: the page cache of a file that
# has run many times can be collapsed into huge pages, which flatters it (fewer
# page faults than a file just unpacked). The copies are made next to the
# build tree, on its file system. Builds the floor and the timer in the bench
# tree (cmake --preset bench), which unpacks and verifies its own digits.
#
# On a shared machine the load average is printed before each round: the
# medians are only as good as the load was low.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/app/pi-birthday}
runs=${2:-15}
rounds=${3:-3}
other=${4:-}

if [ ! -x "$program" ]; then
  echo "no program at $program: build it first (cmake --workflow --preset app)" >&2
  exit 1
fi
if [ -n "$other" ] && [ ! -x "$other" ]; then
  echo "no program at $other" >&2
  exit 1
fi
cmake --preset bench >/dev/null
cmake --build --preset bench --target pi-start-floor pi-answer-time >/dev/null
floor=${other:-build/bench/bench/pi-start-floor}
timer=build/bench/bench/pi-answer-time

work=$(mktemp -d build/start-to-answer.XXXXXX)
trap 'rm -rf "$work"' EXIT

for ((round = 1; round <= rounds; round++)); do
  mkdir "$work/$round"
  cp "$program" "$work/$round/$(basename "$program")"
  # OTHER, a second build of the same name, as other-<name>.
  second=$(basename "$floor")
  if [ -n "$other" ]; then second=other-$second; fi
  cp "$floor" "$work/$round/$second"
  echo "round $round (load $(cut -d' ' -f1 /proc/loadavg))"
  "$timer" "$runs" 19900101 $'不存在\n' "$work/$round/$(basename "$program")" "$work/$round/$second"
  rm -r "${work:?}/$round"
done
