#!/usr/bin/env bash
# Installs what is missing, builds a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
#
#   bash scripts/test.sh          the build CI runs (build/test, or
#                                 $TAMBERLO_TEST_BUILD), then the extra steps
#                                 of scripts/test.d
#   bash scripts/test.sh --tsan   the tests under ThreadSanitizer, in a
#                                 build of its own (build/tsan, or
#                                 $TAMBERLO_TSAN_BUILD), but for those whose
#                                 threads are Qt's own; no extra steps
#
# TAMBERLO_JOBS sets how many compilers and tests run at once (default: one
# per processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tsan=0
for argument in "$@"; do
  case "$argument" in
    --tsan) tsan=1 ;;
    *) echo "usage: $0 [--tsan]" >&2; exit 2 ;;
  esac
done
jobs="${TAMBERLO_JOBS:-$(nproc)}"
if [ "$tsan" -eq 1 ]; then
  build="${TAMBERLO_TSAN_BUILD:-$root/build/tsan}"
  sanitizers=(-DTAMBERLO_SANITIZE=OFF -DTAMBERLO_TSAN=ON)
else
  build="${TAMBERLO_TEST_BUILD:-$root/build/test}"
  sanitizers=(-DTAMBERLO_SANITIZE=ON -DTAMBERLO_TSAN=OFF)
fi

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug "${sanitizers[@]}" -DTAMBERLO_TESTS=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# A race fails the test that shows it. The few reports of Qt's hand-over
# between its own threads that the tool cannot see are suppressed by name
# (scripts/tsan-suppressions.txt says which test shows each).
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt}"
export QT_QPA_PLATFORM=offscreen
log="$build/ctest-summary.log"
status=0
# Under ThreadSanitizer the tests whose threads are Qt's own (label
# qt_threads: the wizard's GUI tests with their event loop, the shipped
# programs under X) are left out: Qt from Debian is not built with the tool,
# which reports Qt's own hand-over between those threads, naming other Qt
# internals on every machine. What crosses our own threads (the worker's
# hand-over to the GUI thread, the procedure, the RPC server and channel,
# the files) stays in the run.
qt_label=qt_threads
selection=()
if [ "$tsan" -eq 1 ]; then
  selection=(-LE "^${qt_label}\$")
fi

# Extra steps that folders add (fuzzing smoke runs and the like), for the
# build CI runs. Each step is called twice: `STEP BUILD prepare` (its own
# build) starts now, beside the tests, at the lowest priority, so it takes
# only the processors that the tests leave idle (the end-to-end tests mostly
# wait); `STEP BUILD run` follows the tests.
steps=()
prepared=()
if [ "$tsan" -eq 0 ]; then
  for step in "$root"/scripts/test.d/*.sh; do
    [ -e "$step" ] || continue
    steps+=("$step")
    nice -n 19 bash "$step" "$build" prepare >"$build/$(basename "$step" .sh)-prepare.log" 2>&1 &
    prepared+=("$!")
  done
fi

ctest --test-dir "$build" --output-on-failure -j "$jobs" "${selection[@]}" | tee "$log" || status=$?

for i in "${!steps[@]}"; do
  step="${steps[$i]}"
  echo "== $(basename "$step")"
  if ! wait "${prepared[$i]}"; then
    cat "$build/$(basename "$step" .sh)-prepare.log" >&2
    echo "$(basename "$step"): its build failed" >&2
    status=1
    continue
  fi
  bash "$step" "$build" run || status=$?
done

# The closing line: the CTest counts, after everything else has run.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
if [ -n "$summary" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  if [ "$tsan" -eq 1 ]; then
    left_out=$(ctest --test-dir "$build" -N -L "^${qt_label}\$" | sed -n -E 's/^Total Tests: ([0-9]+).*/\1/p')
    echo "left out under ThreadSanitizer: ${left_out:-0} tests whose threads are Qt's own" \
         "(label $qt_label; Qt from Debian is not built with the tool)"
  fi
  echo "tests: $((total - failed)) passed, $failed failed"
fi
exit "$status"
