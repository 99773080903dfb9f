#!/usr/bin/env bash
# Runs wzdreg in a virtual X server and walks the whole wizard as a customer
# would: the splash (skipped by a key press); the contact page, filled by
# typing into its fields and choosing from its lists at the positions the
# program traces; the system information page, with machine data from a
# firmware image served by libpmemw; the additional information page, with
# a use type and survey answers chosen; Submit, which with -connect=no ends
# in the connection-error dialog; Cancel, Exit and Yes, which leaves a
# reminder in the autostart directory. A second run with the record the
# first one saved removes that reminder, submits to a registration server
# on this machine (registration_server.py beside this script) and ends in
# the thank-you dialog; a third, with -connect=Direct, reaches a server
# that does not answer, is cancelled with Escape and then prints the form,
# which without a printer is saved in the documents directory. Three more
# runs submit through proxies set up as on a customer's desktop
# (proxy_servers.py beside this script): an HTTP proxy from http_proxy, a
# SOCKS 4 server from the browser's proxy settings in the settings file,
# both reaching the thank-you dialog, and a SOCKS 4 server from all_proxy
# that refuses, which ends in the connection-error dialog with its message.
# A seventh run, where a private CUPS scheduler can start
# (printing/tests/cups_test_server.sh), prints the form after a refused
# submission: at a stopped printer the print-cancel dialog stays until
# Cancel, which cancels the job and offers the choices again; printed again
# at the started printer, the job lands in the queue's file.
# Keeps a screenshot of each step in ARTIFACTS and checks what the runs
# logged, saved and sent.
# Usage: window_test.sh WZDREG ARTIFACTS   (exit 77: no virtual X server)
set -euo pipefail
program="$1"
artifacts="$2"
if [[ "${WZD_IN_XVFB:-}" != 1 ]]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run not installed"; exit 77; }
  export WZD_IN_XVFB=1
  exec timeout 300 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$@"
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
work="$(mktemp -d)"
tests="$(dirname "$0")"
print_server="$tests/../../printing/tests/cups_test_server.sh"
trap 'for p in ${pid:-} ${server:-} ${proxies:-}; do kill "$p" 2>/dev/null || true; done
      [[ -z ${cups:-} ]] || { bash "$print_server" stop "$cups"; rm -rf "$cups"; }; rm -rf "$work"' EXIT
# The desktop's proxy and browser profile come from nowhere but this test.
mkdir -p "$work/home"
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" WZDREG_TEST_TRACE=1
unset LC_ALL LC_MESSAGES http_proxy HTTP_PROXY all_proxy ALL_PROXY PRINTER LPDEST
# No print server: the form is never sent to a real printer.
export CUPS_SERVER="$work/no-print-server"

# The BIOS area with a vital-product-data block at 0xF0100 (its checksum is
# not made right: the block is used all the same).
head -c 65536 /dev/zero >"$work/bios.img"
put() { printf "$2" | dd of="$work/bios.img" bs=1 seek=$(($1)) conv=notrunc status=none; }
put 0x100 '\xaa\x55VPD'
put 0x116 'SN00042'
put 0x128 '8641MT1'
export PMEMW_IMAGE="$work/bios.img"

# Waits until the program's trace shows dialog $1 (for the $2-th time).
wait_shown() {
  local times="${2:-1}"
  for _ in $(seq 1 100); do
    (($(grep -c "^wzdreg: shown $1\$" "$work/trace" || true) >= times)) && { sleep 0.3; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "wzdreg ended before showing $1:"; cat "$work/trace"; return 1; }
    sleep 0.1
  done
  echo "dialog $1 not shown"
  cat "$work/trace"
  return 1
}

# Clicks control $2 of the last showing of dialog $1 at the position the
# trace gave.
click() {
  local at
  at="$(tac "$work/trace" | sed -n "1,/^wzdreg: shown $1\$/p" | grep -m1 "^wzdreg: control $2 at " | sed 's/.* at //')"
  [[ -n "$at" ]] || { echo "no position for control $2 of dialog $1"; return 1; }
  xdotool mousemove "${at%,*}" "${at#*,}" click 1
  sleep 0.2
}

# Types $3 into edit field $2 of dialog $1.
type_into() {
  click "$1" "$2"
  xdotool type --delay 15 "$3"
}

# Chooses item $3 (from 1) of list $2 of dialog $1: the list opens on its
# first item when none is chosen.
choose() {
  click "$1" "$2"
  sleep 0.3
  for ((i = 1; i < $3; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 0.2
}

shot() {
  sleep 0.4
  import -window root "$artifacts/$1.png"
}

# Fails when the run wrote anything but its trace to standard error.
expect_quiet() {
  if grep -v '^wzdreg: ' "$work/trace" | grep -v 'D-Bus' | grep -q .; then
    echo "unexpected messages on standard error:"
    grep -v '^wzdreg: ' "$work/trace"
    exit 1
  fi
}

# Waits for the run to end well.
wait_ended() {
  local status=0
  wait "$pid" || status=$?
  pid=
  if (( status != 0 )); then
    echo "wzdreg ended with status $status"
    cat "$work/trace"
    exit 1
  fi
}

LANG=en_US.UTF-8 timeout 120 "$program" -splashdelay=30 -connect=no >"$work/log" 2>"$work/trace" &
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
choose 1125 1042 2                  # Ms.
type_into 1125 1009 "Ann"
type_into 1125 1010 "Lee"
type_into 1125 1020 "Engineer"
type_into 1125 1017 "1 Main St"
type_into 1125 1016 "Springfield"
choose 1125 1150 14                 # the 14th state in the sorted list: Illinois
type_into 1125 1014 "62701"
type_into 1125 1013 "(555) 123-4567"
type_into 1125 1011 "ann@example.com"
shot 2-contact
click 1125 1026     # Next

wait_shown 2100
shot 3-system-information
click 2100 2104     # Next

wait_shown 1126
click 1126 1201     # Business
choose 1126 1028 8  # the purchase reason: Recommendation
choose 1126 1029 4  # the industry: Consulting
shot 4-additional-information
click 1126 1002     # Submit

wait_shown 1129
shot 5-connection-error
click 1129 1156     # Cancel: back on the page
click 1126 1141     # Exit

wait_shown 1128
shot 6-exit-confirmation
click 1128 1158     # Yes

wait_ended
fail() { echo "$1"; echo "-- log:"; cat "$work/log"; exit 1; }
grep -q "^Locale: English_United States" "$work/log" || fail "no locale line in the log"
expect_quiet
grep -q '^BiosProcessing: Manufacturer= Norvik$' "$work/log" || fail "the firmware image was not read"
query="$(grep -m1 '&q18=' "$work/log")" || fail "no query text in the log"
for pair in prefix=Ms%2e firstName=Ann lastName=Lee city=Springfield stateProv=IL zip=62701 \
            email=ann%40example%2ecom q15=Norvik q16=8641MT1 q17=SN00042 q2=Linux q18=BUSI q12=RECM q8=CONS; do
  [[ "&$query&" == *"&$pair&"* ]] || fail "the query lacks $pair: $query"
done
grep -q '^"firstName"="Ann"$' "$XDG_CONFIG_HOME/wzdreg/registry" || fail "the record was not saved"
# The exit confirmation's ticked box left a reminder that starts the
# launcher beside the program (the next run removes it).
reminder="$(grep -l '^X-Wzdreg-Run-Value=true$' "$XDG_CONFIG_HOME"/autostart/*.desktop)" || fail "no reminder entry"
grep -q "^Exec=$(dirname "$(realpath "$program")")/wzdstart .*wzdreg" "$reminder" || fail "reminder: $(cat "$reminder")"

# The second run: a browser without proxy settings, the server on a free
# port of this machine, the record of the first run.
python3 "$(dirname "$0")/registration_server.py" "$work/port" "$work/requests" &
server=$!
for _ in $(seq 1 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
[[ -s "$work/port" ]] || { echo "the registration server did not start"; exit 1; }
cat >>"$XDG_CONFIG_HOME/wzdreg/registry" <<SETTINGS
[HKEY_CLASSES_ROOT\.htm]
""="htmlfile"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]
"ProxyEnable"=dword:00000000
[HKEY_LOCAL_MACHINE\SOFTWARE\Norvik\Product Registration\Server]
"ServerText"="127.0.0.1:$(cat "$work/port")/prodreg"
"HostName"="127.0.0.1:$(cat "$work/port")/hold"
SETTINGS
: >"$work/trace"
LANG=en_US.UTF-8 timeout 120 "$program" -splashdelay=1 >"$work/log2" 2>"$work/trace" &
pid=$!
wait_shown 1125
click 1125 1026     # Next: the contact data are the first run's
wait_shown 2100
click 2100 2104     # Next
wait_shown 1126
click 1126 1002     # Submit
wait_shown 1131
import -window root "$artifacts/7-sending.png"
wait_shown 1127
shot 8-thank-you
click 1127 1157     # Exit
wait_ended
expect_quiet
compgen -G "$XDG_CONFIG_HOME/autostart/*.desktop" >/dev/null && fail "the first run's reminder was not removed"
request="$(head -1 "$work/requests")"
[[ "$request" == "GET /prodreg/"*"firstName=Ann&"*"&q18=BUSI&"* ]] || fail "the server got: $request"
grep -q '^Connection type: Direct$' "$work/log2" || { cat "$work/log2"; echo "no direct connection in the log"; exit 1; }

# The third run: Escape cancels a submission that gets no answer.
: >"$work/trace"
LANG=en_US.UTF-8 timeout 120 "$program" -splashdelay=1 -connect=Direct >"$work/log3" 2>"$work/trace" &
pid=$!
wait_shown 1125
click 1125 1026
wait_shown 2100
click 2100 2104
wait_shown 1126
click 1126 1002     # Submit
wait_shown 1131
sleep 0.5
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name 'Norvik Product Registration' | tail -1)"
xdotool key Escape
wait_shown 1129
shot 9-cancelled
# Print: without a printer the form is saved (here in the home directory)
# and the customer is told where; the run then ends.
click 1129 1052
click 1129 1155     # OK
wait_shown message
shot 10-form-saved
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name 'Norvik Product Registration' | tail -1)"
xdotool key Return
wait_ended
expect_quiet
grep -q '^GET /hold/' "$work/requests" || fail "the held request did not reach the server"
# Without a documents directory of its own the home directory serves.
[[ -s "$HOME/registration-form.pdf" ]] || fail "the form was not saved in $HOME"

# Starts proxy_servers.py in mode $1, its port in $work/$1.port and what it
# saw in $work/$1.log.
start_proxy() {
  python3 "$tests/proxy_servers.py" "$1" "$work/$1.port" "$work/$1.log" &
  proxies+=" $!"
  for _ in $(seq 1 50); do [[ -s "$work/$1.port" ]] && break; sleep 0.1; done
  [[ -s "$work/$1.port" ]] || { echo "the $1 proxy did not start"; exit 1; }
}

# Sets the browser's proxy settings in the settings file: none (the
# desktop's environment decides) or the given ProxyServer text, enabled.
browser_proxy() {
  awk '/^\[/ { skip = index($0, "Internet Settings]") > 0 } !skip' "$XDG_CONFIG_HOME/wzdreg/registry" >"$work/registry"
  if [[ -n "${1:-}" ]]; then
    cat >>"$work/registry" <<SETTINGS
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]
"ProxyEnable"=dword:00000001
"ProxyServer"="$1"
SETTINGS
  fi
  cp "$work/registry" "$XDG_CONFIG_HOME/wzdreg/registry"
}

# A run with the first run's record and the environment additions given
# (NAME=VALUE...), its log in $work/log-$1, walked to Submit.
submit_with() {
  local name="$1"
  shift
  : >"$work/trace"
  env LANG=en_US.UTF-8 "$@" timeout 120 "$program" -splashdelay=1 >"$work/log-$name" 2>"$work/trace" &
  pid=$!
  wait_shown 1125
  click 1125 1026
  wait_shown 2100
  click 2100 2104
  wait_shown 1126
  click 1126 1002     # Submit
}

# The fourth run: the HTTP proxy named by http_proxy.
start_proxy http
browser_proxy ""
: >"$work/requests"
submit_with http-proxy http_proxy="http://127.0.0.1:$(cat "$work/http.port")/"
wait_shown 1127
shot 11-thank-you-through-http-proxy
click 1127 1157     # Exit
wait_ended
expect_quiet
grep -q '^Connection type: Proxy$' "$work/log-http-proxy" || fail "no proxy connection in the log: $(cat "$work/log-http-proxy")"
request="$(head -1 "$work/http.log")"
[[ "$request" == "GET http://127.0.0.1/prodreg/"*"firstName=Ann&"*"&q18=BUSI&"* ]] || fail "the HTTP proxy got: $request"
[[ ! -s "$work/requests" ]] || fail "the server was reached around the proxy: $(cat "$work/requests")"

# The fifth run: the SOCKS 4 server of the browser's settings, which relays
# the request to the registration server.
start_proxy socks4
browser_proxy "socks=127.0.0.1:$(cat "$work/socks4.port")"
submit_with socks
wait_shown 1127
shot 12-thank-you-through-socks
click 1127 1157     # Exit
wait_ended
expect_quiet
grep -q '^Connection type: Socks$' "$work/log-socks" || fail "no SOCKS connection in the log: $(cat "$work/log-socks")"
[[ "$(sed -n 1p "$work/socks4.log")" == "CONNECT 127.0.0.1:$(cat "$work/port") SRTReg" ]] ||
  fail "the SOCKS server got: $(cat "$work/socks4.log")"
[[ "$(sed -n 2p "$work/socks4.log")" == "GET /prodreg/"*"firstName=Ann&"* ]] || fail "through SOCKS went: $(cat "$work/socks4.log")"
[[ "$(head -1 "$work/requests")" == "GET /prodreg/"*"firstName=Ann&"* ]] || fail "the relayed request did not arrive"

# The sixth run: a SOCKS 4 server named by all_proxy refuses; the
# connection-error dialog says so.
start_proxy socks4-refuse
browser_proxy ""
submit_with socks-refused all_proxy="socks4://127.0.0.1:$(cat "$work/socks4-refuse.port")"
wait_shown 1129
shot 13-socks-refused
grep -q '^wzdreg: text 1050: Error connecting to the Socks server\.' "$work/trace" ||
  fail "the connection-error dialog says: $(grep '^wzdreg: text 1050' "$work/trace")"
[[ "$(cat "$work/socks4-refuse.log")" == "CONNECT 127.0.0.1:$(cat "$work/port") SRTReg" ]] ||
  fail "the refusing SOCKS server got: $(cat "$work/socks4-refuse.log")"
click 1129 1156     # Cancel: back on the page
click 1126 1141     # Exit
wait_shown 1128
click 1128 1158     # Yes
wait_ended
expect_quiet

# The seventh run: printing on the private print server's default printer.
# Its directory lies outside the private work directory: the print
# filters run as the lp user.
cups="$(mktemp -d)"
if ! started="$(bash "$print_server" start "$cups")"; then
  rm -rf "$cups"
  cups=
  echo "not printed on a print server: $started"
  echo "walked the whole wizard to the connection-error dialog, submitted to the thank-you dialog directly," \
       "through an HTTP proxy and through a SOCKS 4 server, was refused by another SOCKS 4 server," \
       "cancelled a submission with Escape and saved the form; screenshots in $artifacts"
  exit 0
fi
export CUPS_SERVER="$cups/cups.sock"
cupsdisable wzdtest
submit_with printed all_proxy="socks4://127.0.0.1:$(cat "$work/socks4-refuse.port")"
wait_shown 1129
click 1129 1052     # Print and register by mail
click 1129 1155     # OK
wait_shown 1130
shot 14-printing
for _ in $(seq 1 50); do [[ -n "$(lpstat -o wzdtest)" ]] && break; sleep 0.1; done
[[ -n "$(lpstat -o wzdtest)" ]] || fail "no job waits at the stopped printer"
click 1130 1153     # Cancel
wait_shown 1129 2
grep -q '^wzdreg: text 1050: A printer connection for your computer cannot be found\.' "$work/trace" ||
  fail "after the cancelled print the dialog says: $(grep '^wzdreg: text 1050' "$work/trace" | tail -1)"
[[ -z "$(lpstat -o wzdtest)" ]] || fail "the cancelled job still waits: $(lpstat -o wzdtest)"
cupsenable wzdtest
sleep 0.5
[[ ! -s "$cups/out.prn" ]] || fail "the cancelled job was printed"
click 1129 1052     # Print and register by mail
click 1129 1155     # OK
wait_ended
expect_quiet
[[ "$(head -c 4 "$cups/out.prn")" == "%PDF" ]] || fail "the printer got no PDF"
pdftotext -q "$cups/out.prn" - | grep -qx '32:Ann' || fail "the printed form lacks the first name"
echo "walked the whole wizard to the connection-error dialog, submitted to the thank-you dialog directly," \
     "through an HTTP proxy and through a SOCKS 4 server, was refused by another SOCKS 4 server," \
     "cancelled a submission with Escape and saved the form, cancelled a print job and printed the form;" \
     "screenshots in $artifacts"
