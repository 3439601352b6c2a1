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
# Installs what is missing, builds, and lays out a machine in a new folder
# (printed first): a client folder with config.ini and running stand-ins of
# the client's processes, the backup-service double under its supervisor
# with the demo scenario (a client of version 12.1.1.12243, three plug-ins,
# a session with errors), and the disk folder, laid out with
# `cmake --install` (the launcher, the wizard as "Tamberlo.exe" and
# "Tamberlo11.exe", the branding file, which names the double's port). Then
# it runs the launcher from the disk folder; the launcher reads the client's
# version from the service and starts the matching wizard build. With a
# display you click through the wizard yourself; without one, or with
# --headless, it runs under Xvfb, clicks through with xdotool and saves a
# picture of each page in the folder. At the end it prints the launcher's
# log, the wizard log's step lines and the final session table.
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
# The wizard is found by its executable's path, as the system reports it.
disk="$(cd "$disk" && pwd -P)"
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

# The disk folder as installed; its branding file names the service's own
# port, 5314, and is rewritten only when the double had to take another.
say "Laying out the disk folder: cmake --install $build --prefix $disk"
cmake --install "$build" --prefix "$disk" | sed 's/^/   /'
if [ "$port" != 5314 ]; then
  say "Branding file: port $port"
  "$build/wizard/tamberlo_disk_branding" "$disk/Backup.Branding.config" "$port"
fi
# The user's folder on the disk, where the wizard saves the credentials.
mkdir -p "$disk/$user"

log_steps() { cat "$PROGRAMDATA"/logs/Tamberlo/*.log 2>/dev/null | tr -d '\r' | grep -F '] [L] ' || true; }
last_step() { log_steps | tail -n 1 | sed -E 's/^\[[^]]*\] \[L\] \[[^]]*\] //'; }
launcher_log() { cat "$PROGRAMDATA"/logs/TamberloLauncher/*.log 2>/dev/null | tr -d '\r' || true; }

# The wizard build the launcher started: the process whose executable is one
# of the two in the disk folder (the launcher does not wait for it, so it is
# no child of this script).
wizard_pid() {
  local entry exe
  for entry in /proc/[0-9]*; do
    exe="$(readlink "$entry/exe" 2>/dev/null)" || continue
    case "$exe" in
      "$disk/Tamberlo.exe" | "$disk/Tamberlo11.exe") echo "${entry#/proc/}"; return 0 ;;
    esac
  done
  return 1
}
# Whether process $1 still runs the wizard (an ended one's id may be reused).
is_wizard() {
  case "$(readlink "/proc/$1/exe" 2>/dev/null)" in
    "$disk/Tamberlo.exe" | "$disk/Tamberlo11.exe") return 0 ;;
    *) return 1 ;;
  esac
}
wizard=""
stop_wizard() { if [ -n "$wizard" ] && is_wizard "$wizard"; then kill "$wizard" 2>/dev/null || true; fi; }
trap 'stop_wizard; cleanup' EXIT

# Runs the launcher from the disk folder as a user would, and finds the
# wizard it started.
run_launcher() {
  say "Starting the launcher: $disk/TamberloLauncher"
  local code=0
  (cd "$disk" && exec ./TamberloLauncher) || code=$?
  say "The launcher ended with exit code $code"
  launcher_log | sed 's/^/   /'
  [ "$code" = 0 ] || { echo "The launcher failed (its log is above)" >&2; exit 1; }
  # The journal's method names only: its texts hold the password.
  say "Calls to the service so far: $(cut -f2 "$service/journal.txt" | grep -vx START | tr '\n' ' ')"
  for _ in $(seq 50); do wizard="$(wizard_pid)" && break; sleep 0.1; done
  [ -n "$wizard" ] || { echo "The launcher started no wizard" >&2; exit 1; }
  say "The launcher started $(readlink "/proc/$wizard/exe") (process $wizard) in $(readlink "/proc/$wizard/cwd")"
}
# Waits (at most $1 seconds) until the wizard has ended.
wait_wizard() {
  local _
  for _ in $(seq "$(($1 * 10))"); do is_wizard "$wizard" || return 0; sleep 0.1; done
  return 1
}

# --- The wizard ---------------------------------------------------------------
if [ "$headless" = 0 ]; then
  run_launcher
  say "The wizard is on $DISPLAY: press Continue, wait for the finish page, press Finish"
  say "(the service restart alone takes over a minute)"
  while is_wizard "$wizard"; do sleep 1; done
  say "The wizard has ended"
else
  # An X server of our own; -displayfd reports the display it picked.
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.display" 2>"$work/xvfb.log" &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/xvfb.display")"
  say "Xvfb on $DISPLAY"

  export QT_QPA_PLATFORM=xcb
  run_launcher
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
    is_wizard "$wizard" || break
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
  if wait_wizard 20; then say "The wizard has ended"; else say "The wizard is still running after Finish"; fi
fi

# --- Report ---------------------------------------------------------------------
say "Step lines of the wizard's log"
log_steps
say "Final session table"
"$build/wizard/wizard_session_table" "$service/scenario.txt" 2>/dev/null
say "Everything is in $work"
