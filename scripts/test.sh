#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests start their own
# servers (sshd, PostgreSQL, the fake panel) on loopback; the window tests get an Xvfb
# display started here and stopped on the way out. The SSH tests make a test user and a
# sudo rule, so the suite runs as root, in a build folder of its own (build-test/).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo "$PWD/scripts/test.sh" "$@"; fi
./scripts/deps.sh
./scripts/build.sh build-test

xvfb_pid=""
display_file=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$display_file" ]; then rm -f "$display_file"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
# Xvfb picks a free display number itself and writes it once it accepts clients. Between
# two window tests it may have no client at all; it must not reset then: a test that
# connects while it resets is turned away ("Can't open display"), and on a busy machine
# the reset lasts long enough for that.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
if [ -s "$display_file" ]; then
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
else
  # Without it each window test starts an Xvfb of its own.
  echo "Xvfb did not start; the window tests start their own" >&2
  unset DISPLAY
fi

cd build-test
ctest --output-on-failure -j "$(nproc)"
