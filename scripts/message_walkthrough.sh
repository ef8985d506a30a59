#!/usr/bin/env bash
# The new-message walk-through under Xvfb with a private session bus and the
# dunst notification daemon, at text scale 1.0 and 1.5. The daemon's menu
# command chooses the "Mark read" entry, as a user picking it would.
# Screenshots go to the folder given (default: build/test/message-walkthrough).
#   scripts/message_walkthrough.sh [folder] [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shots="${1:-$root/build/test/message-walkthrough}"
build="${2:-$root/build/test}"
mkdir -p "$shots"
config="$(mktemp -d -t kivo-dunst.XXXXXX)"
trap 'rm -rf "$config"' EXIT
cat >"$config/pick" <<'PICK'
#!/bin/sh
# The daemon lists the notification's actions, one per line.
grep -m 1 'Mark read'
PICK
chmod +x "$config/pick"
cat >"$config/dunstrc" <<CONFIG
[global]
    dmenu = $config/pick
    geometry = "420x5-20+20"
    width = 420
    origin = top-right
    offset = 20x20
CONFIG
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  set -e
  status=0
  for scale in ${KIVO_WALK_SCALES:-1.0 1.5}; do
    dunst -config "$3/dunstrc" >/dev/null 2>&1 &
    daemon=$!
    sleep 1
    QT_SCALE_FACTOR=$scale "$1/bin/kivo-message-walkthrough" --shots "$2" --tag "$scale" || status=$?
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  done
  exit $status
' walkthrough "$build" "$shots" "$config"
