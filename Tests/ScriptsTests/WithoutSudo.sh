#!/usr/bin/env bash
# A normal user on a machine without sudo, where packages are missing: scripts/run and scripts/bootstrap
# each end with their own message that says what to do, never in "sudo: command not found". As root the
# scripts run as the user "nobody" from a copy that user can reach (the clone may lie in a closed home
# folder); a fake dpkg-query reports every package missing, and nothing is installed.
#
#   WithoutSudo.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

# Below TMPDIR; as root, by its real path (a link on the way may lie in a folder closed to others) and only
# when the user "nobody" can pass through it and every folder above it, else in /tmp.
searchable_by_others() {
  local folder="$1"
  while :; do
    [ -d "$folder" ] && (($(stat -c 0%a "$folder") & 01)) || return 1
    [ "$folder" = / ] && return 0
    folder="$(dirname "$folder")"
  done
}
base="${TMPDIR:-/tmp}"
if [ "$(id -u)" = 0 ]; then
  base="$(realpath -e "$base" 2>/dev/null)" && searchable_by_others "$base" || base=/tmp
fi
place="$(mktemp -d "$base/orvella-without-sudo.XXXXXX")"
trap 'rm -rf "$place"' EXIT
chmod 0755 "$place"
mkdir "$place/clone" "$place/bin"
cp -r "$root/scripts" "$place/clone/"
# Every program of this machine but sudo, and no package installed.
ln -s -t "$place/bin" /usr/bin/*
# Where /bin is a folder of its own: its programs that /usr/bin lacks (the others are refused).
[ /bin -ef /usr/bin ] || ln -s -t "$place/bin" /bin/* 2>/dev/null || true
rm -f "$place/bin/sudo" "$place/bin/dpkg-query"
printf '#!/bin/sh\nexit 1\n' >"$place/bin/dpkg-query"
chmod -R a+rX "$place"

as_user=()
[ "$(id -u)" != 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
status=0
failed() {
  echo "FAILED: $1; it printed:"
  cat "$place/output"
  status=1
}
check() {
  local expected="$1" code=0
  shift
  (cd "$place" && "${as_user[@]}" env -i PATH="$place/bin" HOME="$place" "$@") >"$place/output" 2>&1 </dev/null ||
    code=$?
  if [ "$code" = 0 ]; then
    failed "$* succeeded"
  elif grep -q "command not found" "$place/output"; then
    failed "$* used a command that is not there"
  elif ! grep -qF "$expected" "$place/output"; then
    failed "$* did not say: $expected"
  fi
}

check "run: the device and the helper run as root: run it as root, or install sudo" \
  "$place/clone/scripts/run" --scripted
grep -q "^bootstrap:" "$place/output" && failed "scripts/run went on to install packages"
check "bootstrap: these packages are missing: cmake" "$place/clone/scripts/bootstrap"
check "there is no sudo to install them: install them as root" "$place/clone/scripts/bootstrap"
[ "$status" = 0 ] && echo "scripts/run and scripts/bootstrap say why they cannot go on without sudo"
exit "$status"
