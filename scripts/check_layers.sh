#!/usr/bin/env bash
# Fails on an include against the layers of app/: a folder includes only the folders before it in
# the README's "app layers:" line (and itself), and serial/ includes nothing of app/. Includes go
# from the repository's root, so one written relative to the file is refused too: it would slip
# past the check. Usage: check_layers.sh [ROOT] (default: this repository).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

order=$(sed -n 's/^[[:space:]]*app layers:[[:space:]]*//p' README.md 2>/dev/null || true)
if [ -z "$order" ]; then
  echo "layers: README.md has no \"app layers:\" line" >&2
  exit 1
fi
declare -A rank=()
i=0
for folder in $order; do
  rank[$folder]=$i
  i=$((i + 1))
done

failures=0
fail() {
  echo "layers: $*" >&2
  failures=$((failures + 1))
}

# A folder that holds code has a place, so nothing escapes the check by being new.
for dir in app/*/; do
  folder=$(basename "$dir")
  [ -n "${rank[$folder]+set}" ] && continue
  if [ -n "$(find "$dir" \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
    fail "app/$folder/ has no place in the README's \"app layers:\" line"
  fi
done

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]'
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  where=$file:${rest%%:*}
  target=$(sed -E 's/^[^"<]*["<]([^">]*)[">].*/\1/' <<<"${rest#*:}")
  case $target in
  ../* | */../* | ./*) fail "$where includes \"$target\": include from the repository's root" ;;
  esac
  [[ $target == app/*/* ]] || continue
  to=${target#app/}
  to=${to%%/*}
  if [[ $file == serial/* ]]; then
    fail "$where: serial/ includes nothing of app/ ($target)"
    continue
  fi
  from=${file#app/}
  [[ $from == */* ]] || continue # app/main.cpp stands above every folder
  from=${from%%/*}
  [ "$from" = "$to" ] && continue
  if [ -z "${rank[$to]+set}" ] || [ -z "${rank[$from]+set}" ]; then
    fail "$where includes $target, of a folder without a place in the order"
  elif [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
    fail "$where includes $target: app/$to/ is not below app/$from/"
  fi
done < <(grep -rnE --include='*.cpp' --include='*.h' "$include" app serial 2>/dev/null || true)

[ "$failures" -eq 0 ] || exit 1
echo "layers: ok ($order)"
