#!/usr/bin/env bash
# Runs scripts/check_layers.sh on hand-made trees: a good one passes, and each kind of fault
# (an upward include, from a subfolder too, a folder with no place, serial/ reaching into app/,
# a relative include, a missing order) fails and names what is wrong.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

put() { # <tree> <file> <included...>: the file with one include line each
  local file=$1/$2
  shift 2
  mkdir -p "$(dirname "$file")"
  : >"$file"
  local target
  for target; do printf '#include "%s"\n' "$target" >>"$file"; done
}

# Two layers, low then high, each including what it may: its own folder, lower folders, from
# subfolders too, with app/main.cpp above all, and system headers; a folder without code needs
# no place.
good_tree() { # <tree>
  mkdir -p "$1"
  printf 'Intro\n\n    app layers: low high\n\nMore text.\n' >"$1/README.md"
  put "$1" app/low/a.h "serial/s.h"
  put "$1" app/low/a.cpp "app/low/a.h" "app/low/sub/b.h"
  put "$1" app/low/sub/b.h "app/low/a.h"
  put "$1" app/high/c.cpp "app/low/a.h" "app/high/c.h" "app/low/sub/b.h" "ui_form.h"
  put "$1" app/high/part/d.cpp "app/low/a.h" "app/high/c.h"
  printf '#include <QObject>\n#include <vector>\n' >>"$1/app/high/part/d.cpp"
  put "$1" app/main.cpp "app/high/c.h" "app/low/a.h"
  put "$1" serial/s.cpp "serial/s.h" "serial/platform/p.h"
  mkdir -p "$1/app/forms" && : >"$1/app/forms/form.ui"
}

# <name> <expected: pass|fail> <text the output must hold> <a change to the good tree...>
check() {
  local name=$1 expected=$2 says=$3
  shift 3
  local tree=$work/$name
  good_tree "$tree"
  (cd "$tree" && eval "$@")
  local status=0 output
  output=$(bash "$repo/scripts/check_layers.sh" "$tree" 2>&1) || status=$?
  if [ "$expected" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL [$name]: a good tree failed: $output" >&2
    failures=$((failures + 1))
  elif [ "$expected" = fail ] && [ $status -eq 0 ]; then
    echo "FAIL [$name]: passed: $output" >&2
    failures=$((failures + 1))
  elif ! grep -qF -- "$says" <<<"$output"; then
    echo "FAIL [$name]: the output does not say \"$says\": $output" >&2
    failures=$((failures + 1))
  fi
}

check good pass "layers: ok (low high)" :
check upward fail "app/low/a.cpp:3 includes app/high/c.h: app/high/ is not below app/low/" \
  'printf "#include \"app/high/c.h\"\n" >>app/low/a.cpp'
check upward-from-subfolder fail "app/low/sub/b.h:2 includes app/high/part/e.h" \
  'printf "#include \"app/high/part/e.h\"\n" >>app/low/sub/b.h'
check upward-spaced fail "app/low/a.h:2 includes app/high/c.h" \
  'printf "  #  include   \"app/high/c.h\"  // why\n" >>app/low/a.h'
check upward-angled fail "app/low/a.h:2 includes app/high/c.h" \
  'printf "#include <app/high/c.h>\n" >>app/low/a.h'
check unplaced-folder fail "app/new/ has no place" 'put . app/new/n.h "app/low/a.h"'
check include-of-unplaced fail "app/high/c.cpp:5 includes app/new/n.h, of a folder without a place" \
  'put . app/new/n.h; printf "#include \"app/new/n.h\"\n" >>app/high/c.cpp'
check serial-to-app fail "serial/s.cpp:3: serial/ includes nothing of app/ (app/low/a.h)" \
  'printf "#include \"app/low/a.h\"\n" >>serial/s.cpp'
check relative fail "app/low/a.cpp:3 includes \"../high/c.h\"" \
  'printf "#include \"../high/c.h\"\n" >>app/low/a.cpp'
check reordered fail "app/high/c.cpp:1 includes app/low/a.h: app/low/ is not below app/high/" \
  'sed -i "s/app layers: low high/app layers: high low/" README.md'
check no-order fail "README.md has no \"app layers:\" line" 'sed -i "/app layers:/d" README.md'

[ $failures -eq 0 ] || exit 1
echo "check_layers: ok"
