#!/usr/bin/env bash
# WithoutSudo.sh with TMPDIR a link, in a folder closed to others, to a folder open to them: as root the
# scripts run as "nobody", who reaches the open folder by its own path but not through the link.
#
#   WithoutSudoBelowALink.sh
set -euo pipefail
outer="$(mktemp -d /tmp/orvella-linked-tmpdir.XXXXXX)"
trap 'rm -rf "$outer"' EXIT
chmod 0755 "$outer"
mkdir -m 0755 "$outer/open"
mkdir -m 0700 "$outer/closed"
ln -s "$outer/open" "$outer/closed/link"
TMPDIR="$outer/closed/link" "$(dirname "$0")/WithoutSudo.sh"
