#!/bin/sh
# Writes the manual page: the template with its OPTIONS section made from the program's own
# --help, so the two cannot disagree. Usage: man_page.sh <vandrel> <template> <version> <output>
set -eu
binary=$1 template=$2 version=$3 output=$4
help=$(QT_QPA_PLATFORM=offscreen "$binary" --help)

# --help lists "Options:" then "Arguments:", each entry as its names, then its text from a fixed
# column on, the text wrapped onto lines that start at that column.
entries=$(printf '%s\n' "$help" | awk '
  function roff(text) {
    gsub(/\\/, "\\e", text)
    gsub(/-/, "\\-", text)
    return text
  }
  function flush() {
    if (tag == "") return
    names = roff(tag)
    value = ""
    if (match(names, / <[^>]*>$/)) {
      value = substr(names, RSTART + 2, RLENGTH - 3)
      names = substr(names, 1, RSTART - 1)
    }
    gsub(/, /, "\\fR, \\fB", names)
    print ".TP"
    if (section == "arguments") print "\\fI" names "\\fR"
    else print "\\fB" names "\\fR" (value == "" ? "" : " \\fI" value "\\fR")
    text = roff(text)
    if (text ~ /^[.\047]/) text = "\\&" text
    print text
    tag = ""
  }
  /^Options:$/ { section = "options"; next }
  /^Arguments:$/ { section = "arguments"; next }
  /^$/ { flush(); next }
  section == "" { next }
  /^  [^ ]/ {
    flush()
    if (!column) { match($0, /^  [^ ]+( [^ ]+)*  +/); column = RLENGTH + 1 }
    tag = substr($0, 3, column - 3); sub(/ +$/, "", tag)
    text = substr($0, column)
    next
  }
  { line = $0; sub(/^ +/, "", line); text = text " " line }
  END { flush() }
')
[ -n "$entries" ] || { echo "man_page.sh: no options in $binary --help" >&2; exit 1; }

ENTRIES=$entries awk -v version="$version" '
  /^@OPTIONS@$/ { print ENVIRON["ENTRIES"]; next }
  { gsub(/@VERSION@/, version); print }
' "$template" >"$output.tmp"
mv "$output.tmp" "$output"
