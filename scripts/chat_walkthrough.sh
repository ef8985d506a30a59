#!/usr/bin/env bash
# The chat walk-through under Xvfb with a private session bus, at text
# scale 1.0 and 1.5: the engineering channel opened from the chat list,
# scrolled, a week back and again at the latest messages, a message sent
# and edited, and a reply in a thread beside the conversation.
# Screenshots go to the folder given (default: build/test/chat-walkthrough).
#   scripts/chat_walkthrough.sh [folder] [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shots="${1:-$root/build/test/chat-walkthrough}"
build="${2:-$root/build/test}"
mkdir -p "$shots"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  status=0
  for scale in ${KIVO_WALK_SCALES:-1.0 1.5}; do
    QT_SCALE_FACTOR=$scale "$1/bin/kivo-chat-walkthrough" --shots "$2" --tag "$scale" || status=$?
  done
  exit $status
' walkthrough "$build" "$shots"
