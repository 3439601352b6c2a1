#!/usr/bin/env bash
# Installs what is missing and makes a release build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAMBERLO_BUILD:-$root/build/release}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
