#!/usr/bin/env bash
# Installs what is missing, builds Vandrel and runs every test: a check of the source format and
# of the folders' include order, a normal build with warnings as errors, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the engine's tests under ThreadSanitizer, and
# bounded fuzzing runs of the parsers, a check of the Debian package (lintian among it), of the
# service handling of the install script and of the include-order check itself.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vandrel_packages+=("${vandrel_test_packages[@]}")
vandrel_install_missing

echo "=== scripts"
bash tests/scripts/deps_test.sh
bash tests/scripts/check_layers_test.sh

echo "=== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "=== layers"
bash scripts/check_layers.sh

jobs=$(nproc)
build_and_test() { # <dir> <cmake args...>
  local dir=$1; shift
  echo "=== $dir"
  cmake -S . -B "$dir" -G Ninja -DVANDREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

build_and_test build/ci-normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "=== package"
bash scripts/check_package.sh build/ci-normal
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build_and_test build/ci-asan -DCMAKE_BUILD_TYPE=Debug -DVANDREL_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
TSAN_OPTIONS=halt_on_error=1 \
  build_and_test build/ci-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_ENGINE_ONLY=ON -DVANDREL_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread"
bash scripts/fuzz.sh 200000
echo "All tests passed."
