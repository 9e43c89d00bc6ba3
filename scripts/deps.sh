# Sourced by the other scripts: installs the Debian packages Vandrel needs that are missing.
vandrel_packages=(cmake ninja-build g++ clang clang-format libclang-rt-14-dev qt6-base-dev qt6-base-dev-tools
  libgl-dev libgtest-dev libgmock-dev fonts-wqy-microhei xvfb xauth python3 ser2net)

vandrel_install_missing() {
  local missing=()
  for p in "${vandrel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
