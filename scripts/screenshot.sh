#!/usr/bin/env bash
# Takes docs/screenshot.png: the window on a virtual X display (Xvfb) with Qt's real X11
# platform, captured with ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vandrel_packages+=(imagemagick x11-utils)
vandrel_install_missing
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target vandrel
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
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
