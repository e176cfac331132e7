#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, build-asan/) and runs the whole test suite there, the fuzz corpora
# included. Any sanitizer report fails its test.
#   POLYVAULT_SANITIZE=thread scripts/test-sanitizers.sh [ctest -R regex]
# builds build-tsan/ with ThreadSanitizer instead and runs the tests named.
# POLYVAULT_SANITIZE takes the CMake option's list (address, undefined, leak,
# thread, separated by commas).
set -euo pipefail
cd "$(dirname "$0")/.."
SANITIZE=${POLYVAULT_SANITIZE:-address,undefined}
case ",$SANITIZE," in
  *,thread,*) BUILD_DIR=${BUILD_DIR:-build-tsan} ;;
  *) BUILD_DIR=${BUILD_DIR:-build-asan} ;;
esac
JOBS=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
# Line tables are all the reports need, at far less disk and link time than
# full debug information.
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DPOLYVAULT_SANITIZE="$SANITIZE" -DPOLYVAULT_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$JOBS"

supp="$PWD/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"

cd "$BUILD_DIR"
ctest_args=(--output-on-failure -j "$JOBS" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" ctest "${ctest_args[@]}"
fi
exec ctest "${ctest_args[@]}"
