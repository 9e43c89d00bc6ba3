#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it: lintian (an error
# fails, warnings are shown), then, unpacked into a temporary root, that the binary, the menu
# entry, the icon, the copyright file, the changelog and the manual page are there, the entry
# validates and the manual page's options say word for word what `vandrel --help` says.
# Usage: bash scripts/check_package.sh <build dir>
set -euo pipefail
dir=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
rm -f "$dir"/package/vandrel_*.deb
(cd "$dir" && cpack -G DEB -B "$dir/package" >/dev/null)
deb=$(ls "$dir"/package/vandrel_*.deb)

echo "lintian $(basename "$deb"):"
lintian --fail-on error "$deb" || { echo "lintian reports errors" >&2; exit 1; }

dpkg-deb -x "$deb" "$root"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6
for f in usr/bin/vandrel usr/share/applications/vandrel.desktop \
  usr/share/icons/hicolor/64x64/apps/vandrel.png usr/share/doc/vandrel/copyright \
  usr/share/doc/vandrel/changelog.Debian.gz usr/share/man/man1/vandrel.1.gz; do
  [ -s "$root/$f" ] || { echo "package lacks $f" >&2; exit 1; }
done
[ -x "$root/usr/bin/vandrel" ] || { echo "usr/bin/vandrel is not executable" >&2; exit 1; }
desktop-file-validate "$root/usr/share/applications/vandrel.desktop"

# The words of --help's options and arguments (the <> around values dropped) against the words
# of the rendered page's OPTIONS section.
words() { tr -d '<>' | tr -s ' \n' '\n\n' | sed '/^$/d'; }
"$dir/app/vandrel" --help | sed -n '/^Options:$/,$p' | sed '/^Options:$/d; /^Arguments:$/d' |
  words >"$root/help.words"
LC_ALL=C MANWIDTH=200 man --nh --nj -l "$root/usr/share/man/man1/vandrel.1.gz" |
  sed -n '/^OPTIONS$/,/^[A-Z]/{/^[A-Z]/d; p}' | words >"$root/man.words"
if ! diff -u "$root/help.words" "$root/man.words" >"$root/words.diff"; then
  echo "the manual page's options differ from vandrel --help:" >&2
  cat "$root/words.diff" >&2
  exit 1
fi
echo "package ok: $(basename "$deb")"
