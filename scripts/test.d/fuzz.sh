#!/usr/bin/env bash
# Builds the RPC frame-reader fuzz targets with clang (libFuzzer, ASan, UBSan)
# in a build folder of their own beside the test build, and runs each for a
# few seconds from its seed corpus. Fails when a target crashes.
# Usage: fuzz.sh BUILD_FOLDER [prepare|run]
#   prepare  only builds the targets; run  only runs them (built before);
#   neither  both, in that order.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: fuzz.sh BUILD_FOLDER [prepare|run]}"
phase="${2:-all}"
fuzz_build="${build%/}-fuzz"
seconds="${TAMBERLO_FUZZ_SECONDS:-5}"

case "$phase" in
  prepare|run|all) ;;
  *) echo "usage: $0 BUILD_FOLDER [prepare|run]" >&2; exit 2 ;;
esac

if [ "$phase" != run ]; then
  cmake -S "$root/fuzz" -B "$fuzz_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$fuzz_build"
fi
[ "$phase" != prepare ] || exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in RequestReaderFuzzer ResponseReaderFuzzer; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$target/"* "$corpus/"
  echo "== fuzzing $target for ${seconds}s"
  # A crash makes the target exit with an error.
  status=0
  "$fuzz_build/$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" "$corpus" >"$work/$target.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$target.log" >&2
    echo "$target failed (exit $status); crashing input kept in $fuzz_build" >&2
    cp "$work"/crash-* "$work"/leak-* "$work"/oom-* "$work"/timeout-* "$fuzz_build/" 2>/dev/null || true
    exit 1
  fi
  tail -n 1 "$work/$target.log"
done
