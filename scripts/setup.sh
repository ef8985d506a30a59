#!/usr/bin/env bash
# Installs every Debian package Kivo needs to build, run and test.
# Idempotent and quiet: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache mold pkg-config g++
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-websockets-dev qt6-svg-dev
  qt6-multimedia-dev qt6-pdf-dev qt6-webengine-dev qt6-l10n-tools ffmpeg
  qcoro-qt6-dev qtkeychain-qt6-dev libssl-dev libmpv-dev libzxing-dev libqrencode-dev libpcre2-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring dunst
  fonts-inter fonts-material-design-icons-iconfont
  unicode-data unicode-cldr-core fonts-noto-color-emoji
  # Voice recording through Qt Multimedia: the GStreamer capture and MP4
  # muxer (good plug-ins) and the AAC encoder (libav plug-in).
  gstreamer1.0-plugins-good gstreamer1.0-libav
)

# `setup.sh --fuzz` (from `test.sh --fuzz`) also installs what the fuzz
# targets need: clang 14 and its runtime libraries (libFuzzer, the sanitizers).
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi

# The build exports syntax grammars from an npm package: node and npm come
# from Debian unless the machine already has them.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
