#!/usr/bin/env bash
# The incoming-call walk-through under Xvfb with a private session bus and
# the dunst notification daemon, at text scale 1.0 and 1.5. Screenshots go
# to the folder given (default: build/test/ring-walkthrough).
#   scripts/ring_walkthrough.sh [folder] [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shots="${1:-$root/build/test/ring-walkthrough}"
build="${2:-$root/build/test}"
mkdir -p "$shots"
# No sound card under Xvfb: the ring plays to libmpv's null output.
export KIVO_RING_AO="${KIVO_RING_AO:-null}"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  set -e
  dunst >/dev/null 2>&1 &
  daemon=$!
  sleep 1
  status=0
  "$1/bin/kivo-ring-walkthrough" --shots "$2" --tag 1.0 || status=$?
  QT_SCALE_FACTOR=1.5 "$1/bin/kivo-ring-walkthrough" --shots "$2" --tag 1.5 || status=$?
  "$1/bin/kivo-ring-walkthrough" --shots "$2" --tag notification-1.0 --no-panel || status=$?
  kill "$daemon" 2>/dev/null || true
  exit $status
' walkthrough "$build" "$shots"
