#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Line tables (-g1) are enough for backtraces and a crash's file and line; full
# debug information made every program that links the interface about 300 MB
# and the whole build over 20 GB, more than a build machine may have free.
# DEBUG_FLAGS=-g brings the full information back for a session in a debugger.
DEBUG_FLAGS=${DEBUG_FLAGS:--g1}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $DEBUG_FLAGS -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $DEBUG_FLAGS -DNDEBUG"
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
