# Sourced by the other scripts: installs the Debian packages Vandrel needs that are missing.
# What building and running the program needs; the test script adds vandrel_test_packages.
vandrel_packages=(git cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-wqy-microhei fonts-symbola python3)
vandrel_test_packages=(clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev xvfb xauth
  ser2net desktop-file-utils dpkg-dev)

vandrel_install_missing() {
  local missing=()
  for p in "${vandrel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages, and neither root nor sudo is available. As root, run:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
