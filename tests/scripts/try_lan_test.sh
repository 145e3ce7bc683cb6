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

# The server takes a number of its own, above those of the test desktops (120 to 919) and far
# from the lowest free ones that servers started with -displayfd take, while no test desktop
# chooses one (their lock). A server started with -displayfd leaves no lock file and may, when
# two start at once, leave a number's server without its socket file, by which the copies in
# their namespaces reach it; clients in this namespace never notice, as they use the abstract
# socket.
held() {
    local number=$1 holder
    holder=$(tr -d ' ' <"/tmp/.X$number-lock" 2>/dev/null) &&
        [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null && return 0
    listening "@/tmp/.X11-unix/X$number" || listening "/tmp/.X11-unix/X$number"
}
listening() {
    grep -q " $1\$" /proc/net/unix
}
exec 4>/tmp/quillmere-test-displays.lock
flock 4
for number in $(seq 920 999); do
    held "$number" && continue
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 4>&- &
    server=$!
    for _ in $(seq 100); do
        listening "/tmp/.X11-unix/X$number" && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    if listening "/tmp/.X11-unix/X$number" && kill -0 "$server" 2>/dev/null; then
        display=:$number
        break
    fi
    kill "$server" 2>/dev/null || true
    server=
done
exec 4>&-
if [ -z "$server" ]; then
    echo "FAILED: no X server could be started on a free number:"
    cat "$work/xvfb.log"
    exit 1
fi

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
