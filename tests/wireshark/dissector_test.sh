#!/usr/bin/env bash
# The Wireshark dissector (packaging/wireshark/quillmere.lua) read by tshark on a capture made
# on a test network: one datagram of every type the program sends, from a host named BRAVO to
# ALPHA, each shown with its type, sender name and payload, the host report as its two lines.
# Skipped (77) without root or without tshark.
set -euo pipefail
source_dir=$1
[ "$(id -u)" -eq 0 ] || { echo "needs root for the test network; skipped"; exit 77; }
command -v tshark >/dev/null || { echo "tshark is not installed; skipped"; exit 77; }

net=qm$$ws
folder=$(mktemp -d /tmp/quillmere-dissector.XXXXXX)
capture_pid=
cleanup() {
    [ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null
    "$source_dir/scripts/testnet.sh" down "$net"
    rm -rf "$folder"
}
trap cleanup EXIT
testnet() { "$source_dir/scripts/testnet.sh" "$@"; }

testnet up "$net" ALPHA BRAVO 2>/dev/null
capture=$folder/capture.pcapng
# Started directly, not through the function, so that $! is tshark itself.
"$source_dir/scripts/testnet.sh" run "$net" 1 tshark -q -i eth0 -f "udp port 6666" -w "$capture" 2>"$folder/capture.log" &
capture_pid=$!
# tshark loads every dissector before it captures, which takes a while on a busy machine.
for _ in $(seq 600); do
    grep -q "Capturing on" "$folder/capture.log" 2>/dev/null && break
    sleep 0.1
done
grep -q "Capturing on" "$folder/capture.log" || { echo "tshark did not start capturing:"; cat "$folder/capture.log"; exit 1; }

# The datagrams as the program builds them: type, name, 0x00, payload.
testnet run "$net" 2 python3 - <<'PY'
import socket, time
report = "On since\tMonday, 21 December 2026 06:02:15\nOperating system\tLinux 6.1.0\n"
datagrams = [
    b"\x00BRAVO\x00",
    b"\x01BRAVO\x00hello ALPHA",
    b"\x02BRAVO\x00",
    b"\x0cBRAVO\x00",
    b"\x0dBRAVO\x00" + report.encode(),
]
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sender.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
sender.bind(("198.18.0.2", 6666))
sender.sendto(datagrams[0], ("255.255.255.255", 6666))
for datagram in datagrams[1:]:
    sender.sendto(datagram, ("198.18.0.1", 6666))
PY

for _ in $(seq 300); do
    [ "$(tshark -r "$capture" 2>/dev/null | wc -l)" -ge 5 ] && break
    sleep 0.1
done
kill -INT "$capture_pid"
wait "$capture_pid" || true
capture_pid=

fields=$(tshark -r "$capture" -X "lua_script:$source_dir/packaging/wireshark/quillmere.lua" \
    -T fields -E separator='|' -e quillmere.type -e quillmere.sender -e quillmere.payload \
    -e quillmere.report_line)
info=$(tshark -r "$capture" -X "lua_script:$source_dir/packaging/wireshark/quillmere.lua" \
    -T fields -e _ws.col.Protocol -e _ws.col.Info)
expected_fields='0|BRAVO||
1|BRAVO|hello ALPHA|
2|BRAVO||
12|BRAVO||
13|BRAVO|On since\tMonday, 21 December 2026 06:02:15\nOperating system\tLinux 6.1.0\n|On since\tMonday, 21 December 2026 06:02:15,Operating system\tLinux 6.1.0'
expected_info='QUILLMERE	Presence from BRAVO
QUILLMERE	Chat from BRAVO: hello ALPHA
QUILLMERE	Ring from BRAVO
QUILLMERE	Info request from BRAVO
QUILLMERE	Info reply from BRAVO'
status=0
if [ "$fields" != "$expected_fields" ]; then
    echo "fields differ:"; diff <(echo "$expected_fields") <(echo "$fields") || true; status=1
fi
if [ "$info" != "$expected_info" ]; then
    echo "columns differ:"; diff <(echo "$expected_info") <(echo "$info") || true; status=1
fi
[ $status -eq 0 ] && echo "every datagram type dissected"
exit $status
