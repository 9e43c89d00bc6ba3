#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, unpacks it into a temporary root
# and checks that the binary, the menu entry and the icon are there and the entry validates.
# Usage: bash scripts/check_package.sh <build dir>
set -euo pipefail
dir=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
(cd "$dir" && cpack -G DEB -B "$dir/package" >/dev/null)
deb=$(ls "$dir"/package/vandrel_*.deb)
dpkg-deb -x "$deb" "$root"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6
for f in usr/bin/vandrel usr/share/applications/vandrel.desktop \
  usr/share/icons/hicolor/64x64/apps/vandrel.png; do
  [ -s "$root/$f" ] || { echo "package lacks $f" >&2; exit 1; }
done
[ -x "$root/usr/bin/vandrel" ] || { echo "usr/bin/vandrel is not executable" >&2; exit 1; }
desktop-file-validate "$root/usr/share/applications/vandrel.desktop"
echo "package ok: $(basename "$deb")"
