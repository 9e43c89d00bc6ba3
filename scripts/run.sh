#!/usr/bin/env bash
# Installs what is missing, builds Vandrel (with its manual page, for the install) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vandrel_install_missing
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANDREL_TESTS=OFF >/dev/null
cmake --build build/release --target vandrel vandrel-package-docs
exec build/release/app/vandrel "$@"
