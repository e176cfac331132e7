#!/usr/bin/env bash
# Builds, then runs the whole test suite (GUI tests under a virtual X server).
# JOBS limits the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
SCRIPTS=$PWD/scripts
BUILD_DIR=${BUILD_DIR:-build}
"$(dirname "$0")/build.sh"
cd "$BUILD_DIR"
JOBS=${JOBS:-$(nproc)}
run_ctest() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    # -noreset: by default the virtual server resets itself whenever its last
    # client disconnects, and a connection opened during that reset is refused,
    # so a test that closes its last display connection and opens a new one
    # failed now and then on a busy machine.
    xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" ctest --output-on-failure -j "$JOBS" "$@"
  else
    ctest --output-on-failure -j "$JOBS" "$@"
  fi
}
# shellcheck source=hosted-apart.sh
. "$SCRIPTS/hosted-apart.sh"
run_hosted_apart run_ctest "$@"
