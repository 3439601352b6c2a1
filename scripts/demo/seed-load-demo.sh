#!/usr/bin/env bash
# The main job: a seed load on a simulated machine, with the shipped wizard
# and its real timings.
#
#   bash scripts/demo/seed-load-demo.sh [--headless]
#
# TAMBERLO_DEMO_BUILD names the build folder (default build/demo),
# TAMBERLO_BUILD_JOBS the parallel build jobs (default: all cores).
#
# Installs what is missing, builds, and lays out a machine in a new folder
# (printed first): a client folder with config.ini and running stand-ins of
# the client's processes, the backup-service double under its supervisor
# with the demo scenario (three plug-ins, a session with errors), and a disk
# folder with the built programs. With a display you click through the
# wizard yourself; without one, or with --headless, it runs under Xvfb,
# clicks through with xdotool and saves a picture of each page in the
# folder. At the end it prints the wizard log's step lines and the final
# session table.
#
# The seed load kills every process whose path holds the client's or the
# service's marker name: do not run it beside the tests.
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
if [ "$headless" = 1 ] && ! command -v xdotool >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  say "Installing xdotool"
  $SUDO apt-get install -y -qq --no-install-recommends xdotool
fi
say "Building in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=ON >/dev/null
cmake --build "$build" -j "${TAMBERLO_BUILD_JOBS:-$(nproc)}" --target tamberlo_disk tamberlo_disk_branding Dravello \
  service_supervisor seed_sleeper wizard_screen_grab wizard_session_table

# --- The machine ------------------------------------------------------------
work="$(mktemp -d "${TMPDIR:-/tmp}/tamberlo-demo.XXXXXX")"
client="$work/client"
disk="$work/disk"
service="$work/service"
export PROGRAMDATA="$work/programdata"
mkdir -p "$client" "$disk" "$service" "$PROGRAMDATA"
say "Demo folder: $work"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

user="demo"
password="demo-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
printf '[General]\r\nUser=%s\r\nPassword=%s\r\nSeedingMode=0\r\n\r\n[Logging]\r\nLogLevel=Debug\r\n' \
  "$user" "$password" >"$client/config.ini"
chmod 600 "$client/config.ini"

# Real executables under the client's names: the wizard finds the client's
# folder by the marker's path and ends the client's own process.
for name in Miravane.exe Kestrune.exe; do
  cp "$build/testsupport/seedrig/seed_sleeper" "$client/$name"
  (cd "$client" && exec "./$name") &
  pids+=("$!")
done

# The double on a free loopback port (the service's own 5314 when free).
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=5314
while ! port_free "$port"; do port=$((20000 + RANDOM % 20000)); done
cp "$root/scripts/demo/demo-scenario.txt" "$service/scenario.txt"
"$build/testsupport/double/service_supervisor" --restart-delay-ms 50 -- \
  "$build/testsupport/double/Dravello" --port "$port" --scenario "$service/scenario.txt" \
  --journal "$service/journal.txt" --client-dir "$client" >"$service/supervisor.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do port_free "$port" || break; sleep 0.1; done
port_free "$port" && { echo "The service double did not start (see $service/supervisor.log)" >&2; exit 1; }
say "Backup service double on 127.0.0.1:$port"

cp "$build/disk/Tamberlo.exe" "$build/disk/Tamberlo11.exe" "$disk/"
"$build/wizard/tamberlo_disk_branding" "$disk/Backup.Branding.config" "$port"
mkdir -p "$disk/$user"

log_steps() { cat "$PROGRAMDATA"/logs/Tamberlo/*.log 2>/dev/null | tr -d '\r' | grep -F '] [L] ' || true; }
last_step() { log_steps | tail -n 1 | sed -E 's/^\[[^]]*\] \[L\] \[[^]]*\] //'; }

# --- The wizard ---------------------------------------------------------------
if [ "$headless" = 0 ]; then
  say "Starting the wizard on $DISPLAY: press Continue, wait for the finish page, press Finish"
  say "(the service restart alone takes over a minute)"
  (cd "$disk" && ./Tamberlo.exe)
else
  # An X server of our own; -displayfd reports the display it picked.
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.display" 2>"$work/xvfb.log" &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
  say "Xvfb on $DISPLAY"

  (cd "$disk" && QT_QPA_PLATFORM=xcb exec ./Tamberlo.exe) &
  wizard=$!
  pids+=("$wizard")
  window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Seed Load Wizard$' | head -n 1)"
  picture() { "$build/wizard/wizard_screen_grab" "$work/$1.png" && say "Picture: $work/$1.png"; }
  # The rightmost button of the wizard's row (Continue, then Finish).
  press_right_button() { xdotool mousemove --window "$window" 592 403 click 1; }
  sleep 1
  picture page0-welcome
  say "Pressing Continue: the wizard ends the client's own process (the shell reports it killed)"
  press_right_button
  sleep 2
  picture page1-preparing

  shown=""
  took_progress=0
  for _ in $(seq 600); do
    step="$(last_step)"
    if [ "$step" != "$shown" ]; then
      shown="$step"
      case "$step" in
        "Restart DV") say "Step: $step (the wizard waits 5 s, then 70 s for the service to restart)" ;;
        "Wait DV initialization") say "Step: $step (polling the service until it runs)" ;;
        "Wait backup finished and gather stats") say "Step: $step (polling once a second; the end takes a 30 s idle check)" ;;
        *) say "Step: $step" ;;
      esac
    fi
    if [ "$took_progress" = 0 ] && [ "$(grep -c 'EnumerateRecentSessions' "$service/journal.txt" 2>/dev/null || true)" -ge 16 ]; then
      picture page1-progress
      took_progress=1
    fi
    case "$step" in Exit) break ;; esac
    kill -0 "$wizard" 2>/dev/null || break
    sleep 1
  done
  sleep 2
  picture page2-finish
  # The third session's error count (scroll the table to its last columns
  # first) opens the session errors dialog; Escape closes it.
  say "Opening the errors of the third session"
  xdotool mousemove --window "$window" 519 352 click 1
  sleep 0.5
  xdotool mousemove --window "$window" 566 181 click 1
  dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^Session Errors$' | head -n 1 || true)"
  if [ -n "$dialog" ]; then
    sleep 0.5
    picture dialog-session-errors
    xdotool mousemove --window "$dialog" 20 20 click 1 key Escape
    sleep 0.5
  fi
  say "Pressing Finish"
  press_right_button
  wait "$wizard" && say "The wizard ended with exit code 0" || say "The wizard ended with exit code $?"
fi

# --- Report ---------------------------------------------------------------------
say "Step lines of the wizard's log"
log_steps
say "Final session table"
"$build/wizard/wizard_session_table" "$service/scenario.txt" 2>/dev/null
say "Everything is in $work"
