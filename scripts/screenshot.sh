#!/usr/bin/env bash
# Takes docs/screenshot.png: the window on a virtual X display (Xvfb) with Qt's real X11
# platform, captured with ImageMagick's import, with the side panel shown.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vandrel_packages+=(imagemagick x11-utils xvfb xauth)
vandrel_install_missing
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target vandrel
mkdir -p docs
# A settings file of its own, so the shot shows the side panel and leaves the user's settings alone.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$config/Vandrel"
printf '[window]\npanelShown=true\n' >"$config/Vandrel/Vandrel.conf"
XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  QT_QPA_PLATFORM=xcb build/release/app/vandrel & app=$!
  for _ in $(seq 50); do
    id=$(xwininfo -root -tree 2>/dev/null | awk "/\"Vandrel\": \\(\"vandrel\"/ {print \$1; exit}")
    [ -n "$id" ] && break
    sleep 0.2
  done
  sleep 1
  import -window "$id" docs/screenshot.png
  kill $app'
echo "docs/screenshot.png written"
