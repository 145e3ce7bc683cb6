#!/usr/bin/env bash
# scripts/try-lan.sh, as the README starts it, on a display of the test's own: its three copies
# come up in their test hosts, each told the sound server of the user who started the script
# (PULSE_SERVER naming that user's socket), since their own runtime folders hold none; ending
# the script (TERM, as Ctrl+C's INT does not reach a script started in the background) ends them
# and removes their network. $1 is the build folder, under which the script's own
# build of the program is kept between runs. Exits 77 (skipped) when not root.
set -euo pipefail

build_dir=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: try-lan.sh makes test namespaces, which needs root"
    exit 77
fi

work=$(mktemp -d /tmp/quillmere-try-lan-test.XXXXXX)
server=
script=
cleanup() {
    [ -z "$script" ] || kill -TERM "$script" 2>/dev/null || true
    [ -z "$script" ] || wait "$script" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The user's runtime folder, with a socket where the user's PulseAudio keeps its own.
mkdir -p "$work/home" "$work/run/pulse"
chmod 700 "$work/run"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
    "$work/run/pulse/native"
socket=$work/run/pulse/native

# The server takes its number while no test desktop chooses one (their lock, which the test
# stage's display numbers take), so that none starts a server on the same number at the same
# moment and removes this one's socket file, by which the copies in their namespaces reach it.
exec 4>/tmp/quillmere-test-displays.lock
flock 4
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 4>&- &
server=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
exec 4>&-
display=:$(head -n 1 "$work/display")

# The script builds the program as the README has it; where the build folder was compiled
# through its compiler cache (scripts/test.sh), that build reads the same files from it.
compiler_cache=()
if [ -d "$build_dir/compiler-cache" ]; then
    compiler_cache=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$build_dir/compiler-cache"
                    CCACHE_BASEDIR="$build_dir" CCACHE_NOHASHDIR=true CCACHE_DEPEND=true CCACHE_SLOPPINESS=locale)
fi
program=$build_dir/try-lan-program/src/quillmere
env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DISPLAY="$display" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" BUILD_DIR="$build_dir/try-lan-program" \
    "${compiler_cache[@]}" "$source_dir/scripts/try-lan.sh" >"$work/try-lan.log" 2>&1 &
script=$!

# The copies, once the script has built the program and started them.
copies() {
    local pid
    for pid in $(pgrep -x quillmere || true); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && echo "$pid"
    done
    return 0
}
for _ in $(seq 600); do
    [ "$(copies | wc -l)" -eq 3 ] && break
    kill -0 "$script" 2>/dev/null || break
    sleep 0.5
done
found=$(copies)
if [ "$(wc -w <<<"$found")" -ne 3 ]; then
    echo "FAILED: try-lan.sh did not start three copies; it said:"
    cat "$work/try-lan.log"
    exit 1
fi

failed=0
for pid in $found; do
    if tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "PULSE_SERVER=unix:$socket"; then
        echo "ok: copy $pid plays through unix:$socket"
    else
        echo "FAILED: copy $pid was not told the user's sound server:"
        tr '\0' '\n' <"/proc/$pid/environ" | grep -E '^(PULSE|XDG_RUNTIME_DIR)' || true
        failed=1
    fi
done

kill -TERM "$script"
wait "$script" || true
script=
if [ -n "$(copies)" ]; then
    echo "FAILED: copies still run after the script ended"
    failed=1
fi
exit "$failed"
