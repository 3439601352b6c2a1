#!/usr/bin/env bash
# The main job: a seed load on a simulated machine, started as a user starts
# it: the launcher from the disk folder, which starts the shipped wizard
# with its real timings.
#
#   bash scripts/demo/seed-load-demo.sh [--headless]
#
# TAMBERLO_DEMO_BUILD names the build folder (default build/demo),
# TAMBERLO_BUILD_JOBS the parallel build jobs (default: all cores).
#
# Installs what is missing, builds, and runs seed_demo, the program of the
# end-to-end tests' rig (testsupport/seedrig), in a new folder (printed
# first). It lays out the tests' machine there: a client folder with
# config.ini and running stand-ins of the client's processes, the
# backup-service double under its supervisor with the demo scenario (a
# client of version 12.1.1.12243, three plug-ins, a session with errors),
# and the disk folder, laid out with `cmake --install` (the launcher, the
# wizard as "Tamberlo.exe" and "Tamberlo11.exe", the branding file, which
# names the double's port). Then it runs the launcher from the disk folder;
# the launcher reads the client's version from the service and starts the
# matching wizard build. With a display you click through the wizard
# yourself; without one, or with --headless, it runs under Xvfb and walks
# through the pages as the end-to-end tests do, saving a picture of each
# page in the folder. At the end this script prints the wizard log's step
# lines and the final session table.
#
# The seed load kills every process whose path holds the client's or the
# service's marker name: the demo runs in a PID namespace of its own where
# the system allows it (root, or unprivileged user namespaces), and must not
# run beside the tests where it cannot.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TAMBERLO_DEMO_BUILD:-$root/build/demo}"
headless=0
for argument in "$@"; do
  case "$argument" in
    --headless) headless=1 ;;
    *) echo "usage: $0 [--headless]" >&2; exit 2 ;;
  esac
done
[ -n "${DISPLAY:-}" ] || headless=1

say() { printf '== %s\n' "$*"; }

# --- Install and build ----------------------------------------------------
"$root/scripts/install-deps.sh"
say "Building in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=ON >/dev/null
cmake --build "$build" -j "${TAMBERLO_BUILD_JOBS:-$(nproc)}" --target tamberlo_disk TamberloLauncher \
  seed_demo seed_sleeper Dravello service_supervisor wizard_screen_grab wizard_session_table

# --- The machine and the wizard ----------------------------------------------
work="$(mktemp -d "${TMPDIR:-/tmp}/tamberlo-demo.XXXXXX")"
say "Demo folder: $work"

# A PID namespace of the demo's own, where one can be made: the seed load's
# kill by marker then reaches only the demo's processes, and whatever the
# demo started ends with it.
isolation=()
for candidate in "--pid --fork --mount-proc --kill-child" \
                 "--map-root-user --pid --fork --mount-proc --kill-child"; do
  # shellcheck disable=SC2086
  if unshare $candidate true 2>/dev/null; then
    read -r -a isolation <<<"unshare $candidate"
    break
  fi
done
# Without one: whatever of the machine is left when the demo is interrupted
# (the stand-ins, the wizard) runs from the demo folder.
trap 'pkill -KILL -f "^$work/" 2>/dev/null || true' EXIT

arguments=("$work")
[ "$headless" = 1 ] && arguments+=(--headless)
status=0
"${isolation[@]}" "$build/testsupport/seedrig/seed_demo" "${arguments[@]}" || status=$?

# --- Report ---------------------------------------------------------------------
say "Step lines of the wizard's log"
cat "$work"/programdata/logs/Tamberlo/*.log 2>/dev/null | tr -d '\r' | grep -F '] [L] ' || true
say "Final session table"
"$build/wizard/wizard_session_table" "$work/scenario.txt" 2>/dev/null || true
say "Everything is in $work"
exit "$status"
