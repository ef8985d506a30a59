#!/usr/bin/env bash
# The media walk-through under Xvfb with a private session bus, at text
# scale 1.0 and 1.5: the demo library's PDF, clip, office document and
# picture opened in the viewer, the picture saved into the downloads tray.
# Screenshots go to the folder given (default: build/test/media-walkthrough).
#   scripts/media_walkthrough.sh [folder] [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shots="${1:-$root/build/test/media-walkthrough}"
build="${2:-$root/build/test}"
mkdir -p "$shots"
# Qt WebEngine (the office editor page) refuses its sandbox as root.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  status=0
  for scale in ${KIVO_WALK_SCALES:-1.0 1.5}; do
    QT_SCALE_FACTOR=$scale "$1/bin/kivo-media-walkthrough" --shots "$2" --tag "$scale" || status=$?
  done
  exit $status
' walkthrough "$build" "$shots"
