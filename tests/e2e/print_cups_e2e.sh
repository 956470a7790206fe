#!/usr/bin/env bash
# One raw print job through a private CUPS scheduler whose AppSocket queue delivers to a
# loopback port this test listens on; the bytes that arrive must be the expected stream.
# Usage: print_cups_e2e.sh READER (tome or tome-bare; a copy gets the test document).
source "$(dirname "$0")/print_lib.sh"
prepare_reader "$1"
command -v cupsd >/dev/null || fail "cupsd is not installed (package cups-daemon)"
command -v lpadmin >/dev/null || fail "lpadmin is not installed (package cups-client)"

# The listener stands in for a network printer: it takes one connection, keeps what
# arrives until the connection closes, and gives up after 60 s.
python3 - "$scratch" <<'PY' &
import socket, sys
folder = sys.argv[1]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
s.settimeout(60)
open(folder + "/port.tmp", "w").write(str(s.getsockname()[1]))
import os
os.rename(folder + "/port.tmp", folder + "/port")
c, _ = s.accept()
c.settimeout(60)
data = b""
while True:
    b = c.recv(65536)
    if not b:
        break
    data += b
open(folder + "/got.tmp", "wb").write(data)
os.rename(folder + "/got.tmp", folder + "/got")
PY
listener_pid=$!
cleanup_steps+=("kill $listener_pid 2>/dev/null")
wait_for 10 test -s "$scratch/port" || fail "the listener did not start"
port=$(cat "$scratch/port")

# A scheduler of the test's own, on a unix socket in the scratch folder.
cups="$scratch/cups"
mkdir -p "$cups"/{spool,cache,state,tmp,log}
user_lines=""
if [ "$(id -u)" = 0 ]; then
    # cupsd refuses to run its jobs as root.
    chown -R lp:lp "$cups"
    user_lines=$'User lp\nGroup lp'
fi
cat > "$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
Browsing No
WebInterface No
LogLevel warn
DefaultPolicy open
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy open>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
$user_lines
CONF
cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" </dev/null >"$cups/cupsd.out" 2>&1 &
cupsd_pid=$!
cleanup_steps+=("kill $cupsd_pid 2>/dev/null; wait $cupsd_pid 2>/dev/null")
wait_for 10 test -S "$cups/cups.sock" || fail "cupsd did not start: $(cat "$cups/log/error_log" 2>/dev/null)"
export CUPS_SERVER="$cups/cups.sock"
lpadmin -p tome-e2e -E -v "socket://127.0.0.1:$port" 2>/dev/null || fail "lpadmin could not make the queue"
lpadmin -d tome-e2e || fail "lpadmin could not make the queue the default"

start_reader -u TOME_PRINTER -u LPDEST -u PRINTER "CUPS_SERVER='$cups/cups.sock'"
print_job laser
wait_for 60 test -e "$scratch/got" || fail "no bytes reached the printer port"
quit_reader
compare_stream "$scratch/got" laser

# With no scheduler to reach, the printer is not ready and nothing is asked.
tmux -L "$tmux_socket" kill-session -t tome
rm -f "$scratch/exit"
start_reader -u TOME_PRINTER -u LPDEST -u PRINTER "CUPS_SERVER='$scratch/no-such.sock'"
keys p
wait_for 10 screen_has "Printer not ready" || fail "no printer message without a spooler"
if screen_has "<H>ewlett Packard"; then fail "the printer question came all the same"; fi
keys Escape
message_gone() { ! screen_has "Printer not ready"; }
wait_for 10 message_gone || fail "the message stayed after Esc"
quit_reader
echo "print_cups_e2e: 2 passed, 0 failed"
