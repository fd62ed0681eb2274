#!/usr/bin/env bash
# scripts/run --scripted on the programs of the build that ctest runs in (built afresh where the build
# folder is new, as in CI; the run does not build again): it starts the device, the helper and the agent,
# runs for 30 s, and Ctrl-C (SIGINT to the script alone) stops it with every program gone, each having
# exited with status 0, the device's fans automatic before it stopped, and the temporary root removed.
# The app is left out: this run has no display.
#
#   RunScripted.sh BUILD_FOLDER
#
# Exits 77 (skipped) where the run cannot be had: not root, and no sudo that asks for no password.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:?usage: RunScripted.sh BUILD_FOLDER}")"

if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "skipped: the device and the helper run as root, and there is no sudo here"
    exit 77
  fi
  if ! sudo -n true 2>/dev/null; then
    echo "skipped: the device and the helper run as root, and sudo asks for a password here"
    exit 77
  fi
fi

output="$(mktemp)"
run_pid=""
cleanup() {
  # A run left behind by a failed check is stopped the way a user would: Ctrl-C, then its own order.
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    kill -INT "$run_pid" 2>/dev/null || true
    wait "$run_pid" 2>/dev/null || true
  fi
  rm -f "$output"
}
trap cleanup EXIT
failure() {
  echo "FAILED: $*"
  echo "---- what scripts/run printed:"
  cat "$output"
  exit 1
}

# Job control: the run gets its own process group and keeps SIGINT, as in a terminal.
set -m
env -u DISPLAY -u WAYLAND_DISPLAY ORVELLA_BUILD_DIR="$build" "$root/scripts/run" --scripted --no-build \
  >"$output" 2>&1 </dev/null &
run_pid=$!

# Until it says it runs (or ends first, or a guard against a hang passes).
started=1
exec {lines}< <(exec timeout 180 tail -n +1 -f --pid="$run_pid" "$output")
reader=$!
while IFS= read -r line <&"$lines"; do
  if [ "$line" = "run: running; Ctrl-C stops everything" ]; then
    started=0
    break
  fi
done
kill "$reader" 2>/dev/null || true
exec {lines}<&-
[ "$started" = 0 ] || failure "scripts/run did not come up"

grep -q "^run: user [0-9]* is not at the console of seat0: the helper runs in its test composition" "$output" ||
  grep -q "^run: user [0-9]* is at the console of seat0" "$output" || failure "the first line names no helper"
grep -q "^run: no display" "$output" || failure "the app was not left out"
declare -A pids=()
for name in device helper agent; do
  pids[$name]="$(sed -n "s/^run: $name: pid \([0-9]*\).*/\1/p" "$output")"
  [ -n "${pids[$name]}" ] || failure "no pid for the $name"
done
temp="$(sed -n 's|^run: installing into \(.*\)/prefix$|\1|p' "$output")"
[ -n "$temp" ] || failure "no temporary root"

# The run's length the check asks for, not a wait for something to happen.
sleep 30
for name in device helper agent; do
  kill -0 "${pids[$name]}" 2>/dev/null || failure "the $name ended during the run"
done

kill -INT "$run_pid"
stop_began=$SECONDS
status=0
wait "$run_pid" || status=$?
run_pid=""
[ "$status" = 0 ] || failure "scripts/run exited with status $status"
# Each program stops within seconds of SIGTERM; a minute means that a stop waited out its 90-s guard.
[ $((SECONDS - stop_began)) -lt 60 ] || failure "the stop took $((SECONDS - stop_began)) s"

grep -q "^run: interrupted: stopping$" "$output" || failure "the interruption was not reported"
grep -q "^run: the device's fans are automatic" "$output" || failure "the fans were not automatic"
for name in agent helper device; do
  grep -q "^run: the $name exited with status 0$" "$output" || failure "the $name did not exit with status 0"
  ! kill -0 "${pids[$name]}" 2>/dev/null || failure "the $name (pid ${pids[$name]}) is still running"
done
# In order: the agent, the helper, the fans read while the device still runs, the device.
order="$(sed -n -e 's/^run: the \(agent\|helper\|device\) exited.*/\1/p' \
  -e "s/^run: the device's fans are.*/fans/p" "$output" | tr '\n' ' ')"
[ "$order" = "agent helper fans device " ] || failure "stopped out of order: $order"
[ ! -e "$temp" ] || failure "$temp is still there"
echo "scripts/run --scripted ran 30 s and stopped cleanly"
