# Installs the Debian packages Vandrel needs that are missing. Sourced by the other scripts; run
# as a command, `bash scripts/deps.sh` installs what building and running needs and
# `bash scripts/deps.sh --tests` adds the test packages (ser2net for the network benchmark too).

# Building and running: Qt 6 Widgets (its CMake config also looks for OpenGL, hence libgl-dev) and
# the fonts the window draws with (CJK text, and the control pictures for NUL, ESC and the rest).
vandrel_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-wqy-microhei fonts-symbola)
# The tests and checks add: git (the format check lists the tracked files), clang and its runtime
# (fuzzing), clang-format, GoogleTest, ser2net (the network tests run it on loopback),
# desktop-file-utils, dpkg-dev (the package's library dependencies) and lintian.
vandrel_test_packages=(git clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev
  ser2net desktop-file-utils dpkg-dev lintian)
# Packages whose Debian install enables and starts a service of theirs. The tests start these
# programs themselves with a configuration of their own, so when our install brings one in, its
# service is kept from starting and is left disabled.
vandrel_quiet_services=(ser2net)

# Where the init systems keep their state; the script's own test points these elsewhere.
: "${VANDREL_SYSTEMD_RUN:=/run/systemd/system}"
: "${VANDREL_POLICY_RC:=/usr/sbin/policy-rc.d}"
: "${VANDREL_INIT_D:=/etc/init.d}"
vandrel_policy_mark="# Written by Vandrel's scripts/deps.sh for the length of one install."

vandrel_install_missing() {
  local missing=() quiet=() p
  for p in "${vandrel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  for p in "${vandrel_quiet_services[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] && quiet+=("$p")
  done
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing packages, and neither root nor sudo is available. As root, run:" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      [ ${#quiet[@]} -eq 0 ] || echo "  and then keep the service of ${quiet[*]} off:" \
        "systemctl disable --now ${quiet[*]/%/.service}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  $sudo apt-get update -q
  local failed=0
  vandrel_hold_services "$sudo" "${quiet[@]}"
  trap 'vandrel_release_services "'"$sudo"'" '"${quiet[*]}"'; exit 130' INT TERM
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
    "${missing[@]}" || failed=1
  trap - INT TERM
  vandrel_release_services "$sudo" "${quiet[@]}"
  return $failed
}

vandrel_systemd_running() { [ -d "$VANDREL_SYSTEMD_RUN" ]; }

# Before the install: on systemd a runtime mask (gone at the next boot should we be killed) makes
# the package's start fail; otherwise a policy-rc.d of ours denies the start, unless the machine
# has one already, which then decides.
vandrel_hold_services() { # <sudo> <service...>
  local sudo=$1 s
  shift
  [ $# -gt 0 ] || return 0
  if vandrel_systemd_running; then
    for s in "$@"; do
      echo "$s: keeping its service from starting during the install (masked until it ends)"
      $sudo systemctl mask --runtime --quiet "$s.service"
    done
  elif [ ! -e "$VANDREL_POLICY_RC" ]; then
    echo "$*: keeping the service from starting during the install ($VANDREL_POLICY_RC)"
    printf '#!/bin/sh\n%s\ncase "${1%%.service}" in %s) exit 101 ;; esac\nexit 0\n' \
      "$vandrel_policy_mark" "$(IFS='|'; echo "$*")" | $sudo tee "$VANDREL_POLICY_RC" >/dev/null
    $sudo chmod 755 "$VANDREL_POLICY_RC"
  fi
}

# After the install: these packages were not installed before, so an enabled or running service
# is our install's doing, and is undone.
vandrel_release_services() { # <sudo> <service...>
  local sudo=$1 s
  shift
  [ $# -gt 0 ] || return 0
  if vandrel_systemd_running; then
    for s in "$@"; do
      $sudo systemctl unmask --runtime --quiet "$s.service"
      if systemctl --quiet is-enabled "$s.service" 2>/dev/null; then
        echo "$s: disabling the service its install enabled"
        $sudo systemctl disable --quiet "$s.service"
      fi
      if systemctl --quiet is-active "$s.service" 2>/dev/null; then
        echo "$s: stopping the service its install started"
        $sudo systemctl stop "$s.service"
      fi
    done
    return 0
  fi
  if grep -qxF "$vandrel_policy_mark" "$VANDREL_POLICY_RC" 2>/dev/null; then
    $sudo rm -f "$VANDREL_POLICY_RC"
  fi
  for s in "$@"; do
    [ -x "$VANDREL_INIT_D/$s" ] || continue
    echo "$s: setting its service off at boot (update-rc.d $s disable)"
    $sudo update-rc.d "$s" disable >/dev/null 2>&1 || true
    # Looks only at the service's own pid file, so a ser2net run by a test is left alone.
    if "$VANDREL_INIT_D/$s" status >/dev/null 2>&1; then
      echo "$s: stopping the service its install started"
      $sudo "$VANDREL_INIT_D/$s" stop >/dev/null || true
    fi
  done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}" in
  --tests) vandrel_packages+=("${vandrel_test_packages[@]}") ;;
  "") ;;
  *)
    echo "usage: bash scripts/deps.sh [--tests]" >&2
    exit 2
    ;;
  esac
  vandrel_install_missing
fi
