#!/usr/bin/env bash
# Three copies of Quillmere, ALPHA, BRAVO and CHARLIE, each in a test host of its own private
# network (scripts/testnet.sh) and all on this desktop, so that one person can try chat, ring
# and host reports alone. Nothing they send leaves the private network. When all three have
# been ended with Exit (or at Ctrl+C) the network, the copies and their settings are removed.
#
#   sudo --preserve-env=DISPLAY,XAUTHORITY scripts/try-lan.sh
#
# Needs root for the network namespaces, and an X display on this machine's socket (":0"),
# which the namespaces reach through the file system; a display over TCP (ssh -X) is out of
# their reach.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
hosts=(ALPHA BRAVO CHARLIE)

[ "$(id -u)" -eq 0 ] || { echo "try-lan.sh needs root for its private network (run it with sudo)" >&2; exit 1; }
case "${DISPLAY:-}" in
    :* | unix:*) ;;
    "") echo "try-lan.sh: no display (DISPLAY is not set; with sudo, keep it: --preserve-env=DISPLAY,XAUTHORITY)" >&2; exit 1 ;;
    *) echo "try-lan.sh: display \"$DISPLAY\" is not a local one, which the test hosts cannot reach" >&2; exit 1 ;;
esac

program=$("$root/scripts/build-program.sh")

net=qm$$lan
homes=$(mktemp -d /tmp/quillmere-try-lan.XXXXXX)
pids=()
cleanup() {
    trap - EXIT INT TERM
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    "$root/scripts/testnet.sh" down "$net"
    rm -rf "$homes"
}
trap cleanup EXIT INT TERM

# Each copy's runtime folder is private and holds no sound server: rings play through the
# sound server of the user who ran sudo (PulseAudio, or PipeWire's stand-in for it), reached by
# its socket, with the user's cookie where PulseAudio keeps one.
sound=()
user_id=${SUDO_UID:-$(id -u)}
user_runtime=/run/user/$user_id
[ -n "${SUDO_UID:-}" ] || user_runtime=${XDG_RUNTIME_DIR:-$user_runtime}
if [ -S "$user_runtime/pulse/native" ]; then
    sound+=("PULSE_SERVER=unix:$user_runtime/pulse/native")
    user_home=$(getent passwd "$user_id" | cut -d: -f6)
    for cookie in "$user_home/.config/pulse/cookie" "$user_home/.pulse-cookie"; do
        if [ -f "$cookie" ]; then
            sound+=("PULSE_COOKIE=$cookie")
            break
        fi
    done
else
    echo "try-lan.sh: no sound server at $user_runtime/pulse/native; rings will be silent" >&2
fi

"$root/scripts/testnet.sh" up "$net" "${hosts[@]}"
for number in 1 2 3; do
    home=$homes/${hosts[number - 1]}
    mkdir -p "$home/config" "$home/runtime"
    chmod 700 "$home/runtime"
    # Side by side, so that all three lists are in view.
    printf '[Host Window]\nX=%d\nY=40\n' $((40 + 220 * (number - 1))) >"$home/config/quillmere.ini"
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" "${sound[@]}" \
        "$root/scripts/testnet.sh" run "$net" "$number" "$program" &
    pids+=($!)
done
echo "ALPHA, BRAVO and CHARLIE run on 198.18.0.1 to .3; end each with Exit in its tray menu (or press Ctrl+C here)."
wait "${pids[@]}" || true
