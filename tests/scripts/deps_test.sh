#!/usr/bin/env bash
# Runs scripts/deps.sh's install against stand-ins for apt-get, dpkg-query, systemctl,
# update-rc.d and an init script, which act as Debian's ser2net package does on install: enable
# its service and try to start it (through policy-rc.d when systemd is not running). Checks that
# an install of ours leaves the service stopped and disabled, on systemd and without it, and
# leaves alone what was there before.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}
expect_file() { [ -e "$state/$1" ] || fail "expected $1"; }
expect_no_file() { [ ! -e "$state/$1" ] || fail "did not expect $1"; }

make_fakes() {
  local bin=$work/bin
  mkdir -p "$bin"
  cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
for p; do :; done
[ -e "$STATE/installed-$p" ] && printf 'install ok installed'
exit 0
EOF
  # The package's maintainer script, in short: boot links, systemd enable, then a start.
  cat >"$bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $*" >>"$STATE/log"
[ "$1" = install ] || exit 0
[ -z "${FAIL_INSTALL:-}" ] || exit 100
for p; do
  case "$p" in -*|install) continue ;; esac
  touch "$STATE/installed-$p"
  [ "$p" = ser2net ] || continue
  cp "$FAKE_INIT" "$VANDREL_INIT_D/ser2net"
  update-rc.d ser2net defaults
  if [ -d "$VANDREL_SYSTEMD_RUN" ]; then
    touch "$STATE/enabled"
    systemctl start ser2net.service || true
  else
    policy=0
    [ -x "$VANDREL_POLICY_RC" ] && { "$VANDREL_POLICY_RC" ser2net start || policy=$?; }
    [ $policy -eq 101 ] || "$VANDREL_INIT_D/ser2net" start
    other=0
    [ -x "$VANDREL_POLICY_RC" ] && { "$VANDREL_POLICY_RC" cron start || other=$?; }
    echo "$other" >"$STATE/policy-for-others"
  fi
done
EOF
  cat >"$bin/systemctl" <<'EOF'
#!/bin/bash
echo "systemctl $*" >>"$STATE/log"
args=()
for a; do case "$a" in --*) ;; *) args+=("$a") ;; esac; done
[ "${args[1]:-}" = ser2net.service ] || exit 1
case "${args[0]}" in
mask) touch "$STATE/masked" ;;
unmask) rm -f "$STATE/masked" ;;
is-enabled) [ -e "$STATE/enabled" ] ;;
is-active) [ -e "$STATE/active" ] ;;
disable) rm -f "$STATE/enabled" ;;
stop) rm -f "$STATE/active" ;;
start) [ ! -e "$STATE/masked" ] || [ -n "${IGNORE_MASK:-}" ] || exit 1; touch "$STATE/active" "$STATE/ever-started" ;;
*) exit 1 ;;
esac
EOF
  cat >"$bin/update-rc.d" <<'EOF'
#!/bin/sh
echo "update-rc.d $*" >>"$STATE/log"
case "$2" in
defaults) touch "$STATE/boot-links" ;;
disable) rm -f "$STATE/boot-links" ;;
esac
EOF
  cat >"$bin/sudo" <<'EOF'
#!/bin/sh
exec "$@"
EOF
  cat >"$work/init-script" <<'EOF'
#!/bin/sh
case "$1" in
start) touch "$STATE/running" "$STATE/ever-started" ;;
stop) rm -f "$STATE/running" ;;
status) [ -e "$STATE/running" ] ;;
esac
EOF
  chmod +x "$bin"/* "$work/init-script"
}

# <name> <systemd: yes|no> <packages to ask for...>; the state is set up by the caller in between.
begin_case() {
  case_name=$1
  state=$work/$1
  mkdir -p "$state/init.d"
  export STATE=$state FAKE_INIT=$work/init-script VANDREL_INIT_D=$state/init.d
  export VANDREL_SYSTEMD_RUN=$state/run-systemd VANDREL_POLICY_RC=$state/policy-rc.d
  [ "$2" = yes ] && mkdir -p "$VANDREL_SYSTEMD_RUN"
  touch "$state/log"
}

run_install() { # <packages...>; sets $output and $status
  status=0
  output=$(PATH="$work/bin:$PATH" bash -c 'source "$0/scripts/deps.sh"
    vandrel_packages=("${@:1}"); vandrel_install_missing' "$repo" "$@" 2>&1) || status=$?
}

make_fakes

begin_case systemd-fresh yes
run_install cmake ser2net
[ $status -eq 0 ] || fail "install failed: $output"
expect_file installed-ser2net
expect_no_file ever-started
expect_no_file active
expect_no_file enabled
expect_no_file masked
grep -q "systemctl start ser2net.service" "$state/log" || fail "the package's start was not tried"
grep -q "disabling the service" <<<"$output" || fail "the disable is not said: $output"

# Should the start come through anyway (another unit pulling it in), the service is stopped.
begin_case systemd-started-anyway yes
IGNORE_MASK=1 run_install ser2net
[ $status -eq 0 ] || fail "install failed: $output"
expect_no_file active
expect_no_file enabled
grep -q "stopping the service" <<<"$output" || fail "the stop is not said: $output"

begin_case systemd-already-installed yes
touch "$state/installed-ser2net" "$state/enabled" "$state/active"
run_install cmake ser2net
[ $status -eq 0 ] || fail "install failed: $output"
expect_file enabled
expect_file active
grep -q "systemctl" "$state/log" && fail "touched a service we did not install: $(cat "$state/log")"

begin_case systemd-install-fails yes
FAIL_INSTALL=1 run_install ser2net
[ $status -ne 0 ] || fail "a failed install reported success"
expect_no_file masked
expect_no_file active

begin_case no-systemd-no-policy no
run_install ser2net
[ $status -eq 0 ] || fail "install failed: $output"
expect_no_file ever-started
expect_no_file running
expect_no_file boot-links
expect_no_file policy-rc.d
[ "$(cat "$state/policy-for-others" 2>/dev/null)" = 0 ] || fail "other services were denied too"
grep -q "keeping the service from starting" <<<"$output" || fail "the hold is not said: $output"

begin_case no-systemd-own-policy no
printf '#!/bin/sh\nexit 0\n' >"$state/policy-rc.d"
chmod +x "$state/policy-rc.d"
cp "$state/policy-rc.d" "$state/policy-before"
run_install ser2net
[ $status -eq 0 ] || fail "install failed: $output"
cmp -s "$state/policy-rc.d" "$state/policy-before" || fail "the machine's policy-rc.d was changed"
expect_no_file running
expect_no_file boot-links
grep -q "stopping the service" <<<"$output" || fail "the stop is not said: $output"

[ $failures -eq 0 ] || exit 1
echo "deps: service handling ok"
