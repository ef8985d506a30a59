#!/usr/bin/env bash
# The calendar walk-through under Xvfb with a private session bus, at text
# scale 1.0 and 1.5: the due meeting reminder over the home screen, then
# the calendar's month, week, an event's details and the event editor.
# Screenshots go to the folder given (default: build/test/calendar-walkthrough).
#   scripts/calendar_walkthrough.sh [folder] [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shots="${1:-$root/build/test/calendar-walkthrough}"
build="${2:-$root/build/test}"
mkdir -p "$shots"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  status=0
  for scale in ${KIVO_WALK_SCALES:-1.0 1.5}; do
    QT_SCALE_FACTOR=$scale "$1/bin/kivo-calendar-walkthrough" --shots "$2" --tag "$scale" || status=$?
  done
  exit $status
' walkthrough "$build" "$shots"
