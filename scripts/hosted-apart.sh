# Sourced by scripts/test.sh and scripts/test-sanitizers.sh, in the build
# folder. Runs the tests that its ctest arguments select, the hosted plug-in
# programs (plugin_*) each on a virtual display of its own, all at once beside
# the rest: each takes minutes, most of them paced by real time rather than by
# the processor, and one after another on one shared screen they took most of
# the suite's time. Each has its own data root and home already, and no window
# of one can take the focus from another's.
# The Ardour programs start when the rest has ended (see below).
#   run_hosted_apart RUNNER [ctest arguments]
# RUNNER runs ctest with the arguments it is given on a virtual display of its
# own (xvfb-run -a). With a display already set, without xvfb-run, or with an
# exclusion (-E) among the arguments, what they select runs as it is, once.
# The end of the output names every failed test and its failure, so that the
# last lines of a run say what went wrong.
run_hosted_apart() {
  local runner=$1
  shift
  local hosted status=0 name pids=()
  hosted=$(ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: \(plugin_[a-z_]*\)$/\1/p')
  case " $* " in
    *" -E "*) hosted= ;;
  esac
  mkdir -p test-logs
  rm -f test-logs/*.log
  touch test-logs/.started
  if [ -z "$hosted" ] || [ -n "${DISPLAY:-}" ] || ! command -v xvfb-run >/dev/null; then
    "$runner" "$@" 2>&1 | tee test-logs/all.log || status=$?
  else
    # The Ardour programs drive a real host's windows with the pointer and
    # the keyboard, each step waiting a few seconds for what it expects: they
    # start once the rest, which keeps every core busy, has ended (well
    # before the longest hosted program does), so that a starved host's
    # slowness is not taken for a fault.
    local late=
    start_apart() {
      ( "$runner" --no-tests=error -R "^$1\$" > "test-logs/$1.log" 2>&1 ) &
      pids+=("$!")
      # xvfb-run -a takes the first free display number: one at a time.
      sleep 3
    }
    for name in $hosted; do
      case $name in
        plugin_ardour*) late="$late $name" ;;
        *) start_apart "$name" ;;
      esac
    done
    # With only hosted programs selected the rest selects nothing, which is no
    # failure.
    "$runner" "$@" -E "^($(echo $hosted | tr ' ' '|'))\$" 2>&1 | tee test-logs/rest.log || status=$?
    for name in $late; do
      start_apart "$name"
    done
    for i in "${!pids[@]}"; do
      wait "${pids[$i]}" || status=$?
    done
    echo "The hosted programs:"
    for name in $hosted; do
      grep -h -E "Test +#[0-9]+: $name " "test-logs/$name.log" | tail -1 || echo "$name: no result"
    done
  fi
  # Checks of faults that are known and reported but not mended pass while
  # they show; the programs that ran list them beside their data roots.
  for faults in testdata/*/known-faults.txt; do
    [ -s "$faults" ] && [ "$faults" -nt test-logs/.started ] || continue
    echo "*** Known faults, expected to fail ($PWD/$faults):"
    cat "$faults"
  done
  if [ "$status" != 0 ]; then
    echo "What failed (the whole output of each run: $PWD/test-logs/):"
    grep -h -E '^\[  FAILED  \] [^ ]+\.[^ ]+|\(Failed\)|\(Timeout\)|\*\*\*|Sanitizer|runtime error' test-logs/*.log |
      sort -u | head -40 || true
    grep -h -A3 -E ': Failure$' test-logs/*.log | head -60 || true
  fi
  return "$status"
}
