#!/usr/bin/env bash
# scripts/run's stop of a program that ends at once on SIGTERM leaves nothing behind that holds the
# caller's output: a pipe reading the stop sees its end as soon as the program has ended. Run many times,
# as the fault was a race between the program's end and the start of the 90-s watchdog; a program that
# had ended before its stop is reported at once too. The functions are
# taken from the script itself, so that no device, helper or agent is needed.
#
#   StopLeavesNothingBehind.sh
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/run"

functions="$(sed -n -e '/^say() {/p' -e '/^status_text() {/,/^}/p' -e '/^stop_program() {/,/^}/p' "$script")"
grep -q '^stop_program() {' <<<"$functions" || { echo "FAILED: no stop_program in $script"; exit 1; }

# A program that ends at once on SIGTERM, or (ended) one that had ended before its stop.
stopped_once() {
  eval "$functions"
  declare -A pid=() status=() follower=()
  kept=0
  if [ "$1" = ended ]; then
    sleep 0 &
    pid[program]=$!
    sleep 0.2
  else
    sleep 1000 &
    pid[program]=$!
  fi
  stop_program program
}

for round in $(seq 1 40); do
  kind=running expected="run: the program exited with status 143 (signal 15)"
  if [ $((round % 4)) = 0 ]; then
    kind=ended expected="run: the program exited with status 0"
  fi
  exec {output}< <(stopped_once "$kind")
  printed=""
  # Until the pipe's end: it comes within milliseconds; the bound only tells a hang from an end.
  while :; do
    line="" code=0
    IFS= read -r -t 10 line <&"$output" || code=$?
    if [ "$code" = 0 ]; then
      printed+="$line"$'\n'
      continue
    fi
    if [ "$code" -gt 128 ]; then
      echo "FAILED: round $round ($kind): the pipe was still open 10 s after the stop; it had printed:"
      printf '%s' "$printed"
      exit 1
    fi
    printed+="$line"
    break
  done
  exec {output}<&-
  [ "$printed" = "$expected"$'\n' ] ||
    { echo "FAILED: round $round ($kind) printed:"; printf '%s' "$printed"; exit 1; }
done
echo "40 stops, each pipe ended with its stop"
