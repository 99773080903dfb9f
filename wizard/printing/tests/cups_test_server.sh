#!/usr/bin/env bash
# A private CUPS scheduler for the printing tests: its configuration, spool,
# logs and socket all lie in DIR, and its one queue "wzdtest" is the default
# destination, a queue whose device is the file DIR/out.prn and whose one
# filter, gziptoany, passes a PDF through unchanged (a raw queue would write
# nothing to a file device). Clients
# reach it with CUPS_SERVER=DIR/cups.sock and never see the system's
# printers.
# Usage: cups_test_server.sh start DIR   (exit 77: no cupsd to start;
#                                         a message on standard output says why)
#        cups_test_server.sh stop DIR
set -uo pipefail
action="$1"
dir="$2"

# Stops the scheduler and waits (up to five seconds) until it has ended.
if [[ "$action" == stop ]]; then
  [[ -s "$dir/cupsd.pid" ]] || exit 0
  pid="$(cat "$dir/cupsd.pid")"
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || exit 0
    sleep 0.1
  done
  exit 0
fi

cupsd="$(command -v cupsd || echo /usr/sbin/cupsd)"
[[ -x "$cupsd" ]] || { echo "cupsd is not installed"; exit 77; }
command -v lpadmin >/dev/null || { echo "lpadmin is not installed"; exit 77; }
mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log" "$dir/ppd"
# The scheduler's filters run as the lp user: they must reach the spool,
# so DIR must lie where every user can reach it.
chmod 755 "$dir"
chmod 1777 "$dir/spool/tmp"
if id lp >/dev/null 2>&1 && command -v runuser >/dev/null && ! runuser -u lp -- test -x "$dir"; then
  echo "$dir cannot be reached by the lp user, who runs the print filters"
  exit 1
fi

cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
CONF
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel info
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
: >"$dir/printers.conf"
cat >"$dir/wzdtest.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "WZDTEST.PPD"
*Manufacturer: "Test"
*Product: "(Test File Printer)"
*ModelName: "Test File Printer"
*ShortNickName: "Test File Printer"
*NickName: "Test File Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 gziptoany"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: ""
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD
: >"$dir/out.prn"

"$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
for _ in $(seq 1 50); do
  [[ -S "$dir/cups.sock" ]] && break
  kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -S "$dir/cups.sock" ]]; then
  echo "cupsd did not start: $(cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -5)"
  "$0" stop "$dir"
  exit 77
fi
export CUPS_SERVER="$dir/cups.sock"
if ! lpadmin -p wzdtest -E -v "file://$dir/out.prn" -P "$dir/wzdtest.ppd" 2>"$dir/log/lpadmin.out" ||
   ! lpadmin -d wzdtest 2>>"$dir/log/lpadmin.out"; then
  echo "the test queue could not be made: $(cat "$dir/log/lpadmin.out")"
  "$0" stop "$dir"
  exit 77
fi
