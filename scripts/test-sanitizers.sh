#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, build-asan/) and runs the whole test suite there, the fuzz corpora
# included. Any sanitizer report fails its test.
#   POLYVAULT_SANITIZE=thread scripts/test-sanitizers.sh [ctest -R regex]
# builds build-tsan/ with ThreadSanitizer instead and runs the tests named.
# POLYVAULT_SANITIZE takes the CMake option's list (address, undefined, leak,
# thread, separated by commas).
#   scripts/test-sanitizers.sh --readers
# builds only what the readers of outside data need (every fuzz target, the
# test programs of the readers; no interface tests, host tools or standalone
# program) and runs the replay of every fuzz corpus, then those test programs,
# then the test programs of every top-level folder changed since the commit in
# scripts/sanitizers/changes-since (the hosted plug-in tests of hosttools/
# excepted), then one slice of the programs listed in
# scripts/sanitizers/ci-leave-out, too long to run whole beside the rest: the
# slice of the commit, so that three consecutive landings run all of them (see
# scripts/sanitizers/touched_tests.py). CI runs this one after scripts/test.sh.
#   scripts/test-sanitizers.sh --left-out
# builds and runs every program of ci-leave-out, each slice at once. It and the
# whole run write the minutes each of those programs took into
# scripts/sanitizers/left-out-minutes, which deals the slices: commit the file
# when its times have moved.
set -euo pipefail
cd "$(dirname "$0")/.."
READERS=0
LEFT_OUT_ONLY=0
if [ "${1:-}" = "--readers" ]; then
  READERS=1
  shift
elif [ "${1:-}" = "--left-out" ]; then
  READERS=1
  LEFT_OUT_ONLY=1
  shift
fi
# The test programs of the readers: XML, the portable binary archive, content
# files and sample records, MIDI configuration, controller descriptions and
# the mapping file, the preset archive, files and bundles, the ZIP reader, the
# controller's and the processor's state and messages, the VST2 chunk, the
# playlist file, the sound and voice files.
READER_TESTS=(
  basictools_tests wrapperlib_tests wrapperlib_midi_tests wrapperlib_macro_tests
  jucenorvanelib_preset_tests ziptool_tests wrapperlib_controller_tests
  wrapperlib_processor_tests wrapperlib_vst2_tests jucenorvanelib_db_tests halvex_tests
)
SANITIZE=${POLYVAULT_SANITIZE:-address,undefined}
case ",$SANITIZE," in
  *,thread,*)
    if [ "$READERS" = 1 ]; then
      echo "--readers replays the fuzz corpora, which the thread build has not" >&2
      exit 2
    fi
    BUILD_DIR=${BUILD_DIR:-build-tsan} ;;
  *) BUILD_DIR=${BUILD_DIR:-build-asan} ;;
esac
JOBS=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
# Line tables are all the reports need, at far less disk and link time than
# full debug information.
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DPOLYVAULT_SANITIZE="$SANITIZE" -DPOLYVAULT_BUILD_BENCH=OFF
if [ "$READERS" = 1 ]; then
  TOUCHED=()
  SLICE=()
  if [ "$LEFT_OUT_ONLY" = 1 ]; then
    mapfile -t SLICE < <(python3 scripts/sanitizers/touched_tests.py "$BUILD_DIR" --exclude hosttools --left-out-slice all)
  else
    # The tests the change touched and the left-out slice of this commit, as
    # "<test> <target>" lines.
    mapfile -t TOUCHED < <(python3 scripts/sanitizers/touched_tests.py "$BUILD_DIR" --exclude hosttools)
    mapfile -t SLICE < <(python3 scripts/sanitizers/touched_tests.py "$BUILD_DIR" --exclude hosttools --left-out-slice)
  fi
  TOUCHED_TESTS=()
  TOUCHED_TARGETS=()
  for line in "${TOUCHED[@]}"; do
    # The corpus replays and the readers' programs run anyway.
    case "${line%% *}" in
      fuzz_*_corpus) continue ;;
    esac
    case " ${READER_TESTS[*]} " in
      *" ${line%% *} "*) continue ;;
    esac
    TOUCHED_TESTS+=("${line%% *}")
    TOUCHED_TARGETS+=("${line##* }")
  done
  SLICE_TESTS=()
  SLICE_TARGETS=()
  for line in "${SLICE[@]}"; do
    SLICE_TESTS+=("${line%% *}")
    SLICE_TARGETS+=("${line##* }")
  done
  if [ "$LEFT_OUT_ONLY" = 1 ]; then
    cmake --build "$BUILD_DIR" -j "$JOBS" --target "${SLICE_TARGETS[@]}"
  else
    cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_targets "${READER_TESTS[@]}" "${TOUCHED_TARGETS[@]}" \
      "${SLICE_TARGETS[@]}"
  fi
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi

supp="$PWD/scripts/sanitizers"
# intercept_tls_get_addr=0: clang 14's runtime keeps its own record of each
# thread's dynamic TLS blocks, and in a program that loads and unloads
# libraries with thread-local data (the hosted plug-in runs) the main thread's
# record can end up holding a range that is no address at all (seen: 0x1349,
# 0x28000001102 bytes long); the leak check at exit then reads it and crashes
# ("Tracer caught signal 11", about one run in two of plugin_integration_tests).
# This glibc allocates those blocks with malloc and reaches them from the
# thread's own TLS, which the leak check scans anyway, so the record is not
# needed to find what they point to.
#
# check_initialization_order=0 (the runtime's default): the order check poisons
# and unpoisons the globals on the runtime's list around each later library's
# static initialisation, and that list keeps the records of libraries unloaded
# since (test fixtures and libraries that tests load and close). Heap memory
# handed out again at such a library's old addresses was then marked as the gap
# between globals: the leak check skips pointers held in marked memory and
# reported the strings of a live parameter table as leaked (standalonevst3_tests
# 3 runs of 8 with the check, 0 of 16 without).
export ASAN_OPTIONS="suppressions=$supp/asan.supp:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"

# The software OpenGL driver that the virtual display's GLX hands out is
# loaded with a program's first context and unloaded when its display closes;
# what the driver keeps in its own globals is then lost, and LeakSanitizer
# reports it from a module it can no longer name. Preloaded, the driver stays
# mapped for the life of each test program, so those blocks stay reachable
# and every leak report names its module.
preload=
case ",$SANITIZE," in
  *,address,*|*,leak,*)
    for dri in "${LIBGL_DRIVERS_PATH:-}" "$(pkg-config --variable=dridriverdir dri 2>/dev/null || true)" \
        /usr/lib/x86_64-linux-gnu/dri /usr/lib64/dri /usr/lib/dri; do
      if [ -n "$dri" ] && [ -f "$dri/swrast_dri.so" ]; then
        preload="$dri/swrast_dri.so"
        break
      fi
    done ;;
esac

# The Ardour editor's flows, paced by real time, host the plain build's bundle
# in a sanitizer run (hosttools/ardour/ArdourSession.h): build/'s when it is
# built, unless POLYVAULT_PLAIN_BUNDLE names another; without one they report
# themselves skipped.
if [ -z "${POLYVAULT_PLAIN_BUNDLE:-}" ] && [ -d "$PWD/build/vst3/Polyvault.vst3/Contents" ]; then
  export POLYVAULT_PLAIN_BUNDLE="$PWD/build/vst3/Polyvault.vst3"
fi
if [ -n "${POLYVAULT_PLAIN_BUNDLE:-}" ]; then
  echo "The Ardour editor's flows host the plain build's bundle $POLYVAULT_PLAIN_BUNDLE, not this build's"
else
  echo "No plain build's bundle (build/vst3/Polyvault.vst3, POLYVAULT_PLAIN_BUNDLE): the Ardour editor's flows are skipped"
fi

cd "$BUILD_DIR"
run_ctest() {
  local with_driver=()
  if [ -n "$preload" ]; then
    with_driver=(env "LD_PRELOAD=$preload${LD_PRELOAD:+:$LD_PRELOAD}")
  fi
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    # -noreset: the virtual server does not reset when its last client leaves
    # (a connection opened during a reset is refused; see scripts/test.sh).
    xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "${with_driver[@]}" ctest --output-on-failure -j "$JOBS" "$@"
  else
    "${with_driver[@]}" ctest --output-on-failure -j "$JOBS" "$@"
  fi
}
# The slices are dealt by the times of CI's own sanitizers.
record_minutes() {
  if [ "$SANITIZE" = "address,undefined" ]; then
    python3 "$supp/touched_tests.py" "$PWD" --exclude hosttools --record-minutes
  fi
}
if [ "$READERS" = 1 ]; then
  # The readers' tests run even when a replay fails, so that one run shows
  # every report; either failing fails the script.
  status=0
  if [ "$LEFT_OUT_ONLY" = 0 ]; then
    run_ctest --no-tests=error -R '^fuzz_.*_corpus$' "$@" || status=$?
    names=$(IFS='|'; echo "${READER_TESTS[*]}")
    run_ctest --no-tests=error -R "^($names)\$" "$@" || status=$?
  fi
  if [ "${#TOUCHED_TESTS[@]}" -gt 0 ]; then
    touched=$(IFS='|'; echo "${TOUCHED_TESTS[*]}")
    echo "The tests of the folders changed since $(grep -v '^#' "$supp/changes-since" | head -1): ${TOUCHED_TESTS[*]}"
    run_ctest --no-tests=error -R "^($touched)\$" "$@" || status=$?
  fi
  if [ "${#SLICE_TESTS[@]}" -gt 0 ]; then
    slice=$(IFS='|'; echo "${SLICE_TESTS[*]}")
    echo "The left-out programs of this run: ${SLICE_TESTS[*]}"
    run_ctest --no-tests=error -R "^($slice)\$" "$@" || status=$?
  fi
  if [ "$LEFT_OUT_ONLY" = 1 ]; then
    record_minutes
  fi
  exit "$status"
fi
# The whole suite, or the tests the arguments select, the hosted plug-in runs
# each on a display of its own (under the sanitizers they take several times
# longer: the strict host's alone about 18 minutes).
# shellcheck source=hosted-apart.sh
. "$supp/../hosted-apart.sh"
status=0
run_hosted_apart run_ctest "$@" || status=$?
record_minutes
exit "$status"
