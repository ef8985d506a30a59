#!/usr/bin/env bash
# Sets up, builds (release) and starts Kivo against the test workspace server
# on loopback with its demo data. Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KIVO_RUN_BUILD_DIR:-$root/build/release}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target Kivo kivo_barcode kivo_mpv kivo-workspace

log="$(mktemp -t kivo-workspace.XXXXXX)"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -f "$log"; }
trap cleanup EXIT

# Starts the test workspace on a port and prints its address once it listens.
start_workspace() {
  # The state file keeps the workspace's sign-in tokens across runs, so a
  # saved account is restored on the next run instead of being refused.
  "$build/bin/kivo-workspace" --port "$1" --state "$build/workspace-state.json" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 100); do
    url="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$log" | head -n 1 || true)"
    if [ -n "$url" ]; then pids+=("$pid"); return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  return 1
}

# A fixed port keeps the workspace address the same from run to run, so a
# saved sign-in finds its workspace again; a busy port falls back to any.
url=""
if ! start_workspace "${KIVO_WORKSPACE_PORT:-48080}" && ! start_workspace 0; then
  echo "run: the test workspace did not start" >&2
  cat "$log" >&2
  exit 1
fi
cat "$log"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export DISPLAY=":${KIVO_XVFB_DISPLAY:-99}"
  Xvfb "$DISPLAY" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=("$!")
  sleep 0.5
  echo "run: no display found, Kivo runs under Xvfb on $DISPLAY"
fi

# Qt WebEngine (the office editor page) will not start its sandbox as root.
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# Device tokens go to the Secret Service. Without a session bus (a headless
# machine) Kivo gets a private bus with a keyring of its own, kept in the
# build folder so that signed-in accounts are restored on the next run.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null &&
  command -v gnome-keyring-daemon >/dev/null; then
  keyring="$build/run-keyring"
  mkdir -p "$keyring"
  echo "run: no session bus found, Kivo keeps its sign-in tokens in a private keyring ($keyring)"
  dbus-run-session -- bash -c '
    printf kivo-run-keyring | XDG_DATA_HOME="$1" gnome-keyring-daemon --unlock --components=secrets >/dev/null
    shift
    exec "$@"' kivo-run "$keyring" "$build/bin/Kivo" --workspace "$url" "$@"
else
  "$build/bin/Kivo" --workspace "$url" "$@"
fi
