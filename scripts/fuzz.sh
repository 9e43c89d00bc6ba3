#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded number of inputs.
# Usage: bash scripts/fuzz.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200000}
dir=build/ci-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVANDREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$dir" --target vandrel-fuzz-hex vandrel-fuzz-receive-decoder vandrel-fuzz-send-tokens \
  vandrel-fuzz-telnet vandrel-fuzz-plot-line vandrel-fuzz-tool-files vandrel-fuzz-ansi-parser
for target in vandrel-fuzz-hex vandrel-fuzz-receive-decoder vandrel-fuzz-send-tokens vandrel-fuzz-telnet \
  vandrel-fuzz-plot-line vandrel-fuzz-tool-files vandrel-fuzz-ansi-parser; do
  echo "=== $target ($runs inputs)"
  "$dir/tests/fuzz/$target" -runs="$runs" -max_len=4096 -seed=1 -artifact_prefix="$dir/"
done
