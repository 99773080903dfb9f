#!/usr/bin/env bash
# Runs wzdreg in a virtual X server and walks it: the splash (skipped by a
# key press), the contact page (filled from a stored record, so Next passes
# its checks), the system information page, its Exit button and Yes in the
# exit confirmation. Keeps a screenshot of each step in ARTIFACTS.
# Usage: window_test.sh WZDREG ARTIFACTS   (exit 77: no virtual X server)
set -euo pipefail
program="$1"
artifacts="$2"
if [[ "${WZD_IN_XVFB:-}" != 1 ]]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run not installed"; exit 77; }
  export WZD_IN_XVFB=1
  exec timeout 100 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi

mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'if [[ -n "${pid:-}" ]]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" WZDREG_TEST_TRACE=1
unset LC_ALL LC_MESSAGES
mkdir -p "$XDG_CONFIG_HOME/wzdreg"
cat >"$XDG_CONFIG_HOME/wzdreg/registry" <<'RECORD'
WZDREG 1
[HKEY_CURRENT_USER\Software] class="CString"
[HKEY_CURRENT_USER\Software\Norvik] class="CString"
[HKEY_CURRENT_USER\Software\Norvik\Product Registration] class="CString"
[HKEY_CURRENT_USER\Software\Norvik\Product Registration\General] class="CString"
"prefix"="Ms."
"firstName"="Ann"
"lastName"="Lee"
"addr1"="1 Main St"
"city"="Springfield"
"stateProv"="IL"
"zip"="62701"
"country"="US"
"phone"="(555) 123-4567"
"email"="ann@example.com"
RECORD

# Waits until the program's trace shows dialog $1.
wait_shown() {
  for _ in $(seq 1 100); do
    grep -q "^wzdreg: shown $1\$" "$work/trace" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "wzdreg ended before showing $1:"; cat "$work/trace"; return 1; }
    sleep 0.1
  done
  echo "dialog $1 not shown"
  cat "$work/trace"
  return 1
}

# Clicks control $2 of dialog $1 at the position the trace gave.
click() {
  local at
  at="$(sed -n "/^wzdreg: shown $1\$/,\$p" "$work/trace" | grep -m1 "^wzdreg: control $2 at " | sed 's/.* at //')"
  [[ -n "$at" ]] || { echo "no position for control $2 of dialog $1"; return 1; }
  xdotool mousemove "${at%,*}" "${at#*,}" click 1
}

shot() {
  sleep 0.3
  import -window root "$artifacts/$1.png"
}

LANG=en_US.UTF-8 timeout 60 "$program" -splashdelay=30 >"$work/log" 2>"$work/trace" &
pid=$!

wait_shown 1124
shot 1-splash
# The splash is a painted picture, not an empty window.
colours="$(convert "$artifacts/1-splash.png" -format '%k' info:)"
(( colours > 50 )) || { echo "splash looks empty ($colours colours)"; exit 1; }
# Any key skips the 30 seconds. Without a window manager nothing has the
# keyboard focus until it is given.
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name 'Norvik Product Registration' | head -1)"
xdotool key space

wait_shown 1125
shot 2-contact
click 1125 1026     # Next

wait_shown 2100
shot 3-system-information
click 2100 2105     # Exit

wait_shown 1128
shot 4-exit-confirmation
click 1128 1158     # Yes

status=0
wait "$pid" || status=$?
pid=
if (( status != 0 )); then
  echo "wzdreg ended with status $status"
  cat "$work/trace"
  exit 1
fi
grep -q "^Locale: English_United States" "$work/log" || { echo "no locale line in the log:"; cat "$work/log"; exit 1; }
if grep -v '^wzdreg: ' "$work/trace" | grep -v 'D-Bus' | grep -q .; then
  echo "unexpected messages on standard error:"
  grep -v '^wzdreg: ' "$work/trace"
  exit 1
fi
grep -q '^BiosProcessing: Failure-Accessing Bios is not possible$' "$work/log" || { echo "no firmware lines in the log"; exit 1; }
echo "walked splash, contact page, system information and exit confirmation; screenshots in $artifacts"
