#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer (clang, build-fuzz/: every
# library instrumented for coverage, AddressSanitizer and UBSan on).
#   scripts/fuzz.sh [-t CPU seconds per target] [-j targets at once] [target...]
# Targets are the names under fuzz/targets/ (all of them by default). Each
# target runs in sessions of at most five minutes until its processes have
# used the CPU time given (a loaded machine stretches the wall time, not the
# work done), or until a session fails. It starts from its committed corpus
# (fuzz/corpus/<target>/, read only) and grows a working corpus in
# build-fuzz/fuzz-work/<target>/; inputs that fail land in
# build-fuzz/fuzz-findings/<target>/, the logs in build-fuzz/fuzz-logs/. Once a
# failure is mended, copy its input into fuzz/corpus/<target>/ so that the test
# suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=600
PARALLEL=4
while getopts "t:j:" option; do
  case "$option" in
    t) SECONDS_PER_TARGET=$OPTARG ;;
    j) PARALLEL=$OPTARG ;;
    *) echo "usage: $0 [-t CPU seconds] [-j parallel] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
BUILD_DIR=${BUILD_DIR:-build-fuzz}
if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  mapfile -t TARGETS < <(ls fuzz/targets | sed 's/\.cpp$//')
fi

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOLYVAULT_SANITIZE=address,undefined -DPOLYVAULT_FUZZ=ON -DPOLYVAULT_BUILD_BENCH=OFF -DPOLYVAULT_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-8}" --target "${TARGETS[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:suppressions=$PWD/scripts/sanitizers/asan.supp:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitizers/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export TMPDIR=${TMPDIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}
mkdir -p "$BUILD_DIR/fuzz-logs"

# Seconds one input may take. A sound file of a very low rate is converted up
# to the worker's base rate, which takes long by design (the converted sample
# is held to the length limit of sound files).
unit_timeout() {
  case "$1" in
    sound_file) echo 600 ;;
    *) echo 30 ;;
  esac
}

# One target: sessions until the CPU time is used. Its summary line goes to
# fuzz-logs/<target>.summary.
run_one() {
  local name=$1 work="$BUILD_DIR/fuzz-work/$1" findings="$BUILD_DIR/fuzz-findings/$1/"
  local log="$BUILD_DIR/fuzz-logs/$1.log" used=0 runs=0 session=0 result=0
  mkdir -p "$work" "$findings"
  : >"$log"
  while [ "$used" -lt "$SECONDS_PER_TARGET" ]; do
    session=$((session + 1))
    local left=$((SECONDS_PER_TARGET - used)) times="$BUILD_DIR/fuzz-logs/$1.times"
    [ "$left" -gt 300 ] && left=300
    /usr/bin/time -f "%U %S" -o "$times" "$BUILD_DIR/fuzz/fuzz_$name" -max_total_time="$left" -timeout="$(unit_timeout "$name")" \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings" "$work" "fuzz/corpus/$name" \
      >>"$log" 2>&1 || result=1
    used=$((used + $(awk 'END { printf "%d", $1 + $2 }' "$times")))
    runs=$((runs + $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')))
    [ "$result" -ne 0 ] && break
  done
  local cov
  cov=$(grep -oE '(cov|ft): [0-9]+' "$log" | tail -2 | tr '\n' ' ')
  # libFuzzer also keeps inputs that took long (slow-unit-*): no failure, but
  # worth a look.
  echo "$name: $runs executions in $used CPU seconds ($session sessions), ${cov:-no coverage line}," \
    "$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l) findings," \
    "$(find "$findings" -type f -name 'slow-unit-*' | wc -l) slow inputs" >"$BUILD_DIR/fuzz-logs/$name.summary"
  return $result
}

status=0
running=0
for name in "${TARGETS[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

for name in "${TARGETS[@]}"; do
  cat "$BUILD_DIR/fuzz-logs/$name.summary"
done
exit $status
