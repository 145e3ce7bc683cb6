#!/usr/bin/env bash
# Builds a release build and runs every benchmark on a test network (never in this machine's own
# network namespace), then prints one table. bench/README.md says how each figure is measured.
#
#   scripts/bench.sh [--soak-seconds N] [--runs N] [--repeats N] [--only FIGURES] [--results FILE]
#
# The build goes to build-bench/ (or $BENCH_BUILD_DIR), the benchmark programs to its bench/.
# Needs root: the test network is made of network namespaces. Takes about ten minutes with the
# default two-minute soak.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BENCH_BUILD_DIR:-$root/build-bench}

# A mistyped argument is refused now rather than after the set-up and the build.
python3 "$root/bench/run_benchmarks.py" --build "$build_dir" --check-arguments "$@"
"$root/scripts/setup.sh" bench
# Symbols only, for perf and callgrind: the code is that of the release build.
BUILD_DIR=$build_dir PRESET=bench "$root/scripts/build.sh" >/dev/null

mkdir -p "$build_dir/bench"
declare -A libraries=([map_watch]=-lX11 [height_watch]=-lX11 [answer_watch]=-lX11
                      [bare_list]="-fPIC $(pkg-config --cflags --libs Qt6Widgets)")
for tool in datagram_peer map_watch height_watch answer_watch exec_stamp bare_list; do
    source_file=$root/bench/$tool.cpp
    tool_file=$build_dir/bench/$tool
    [ "$tool_file" -nt "$source_file" ] && [ "$tool_file" -nt "$root/bench/window_watch.h" ] && continue
    g++ -std=c++20 -O2 -Wall -Wextra -o "$tool_file" "$source_file" ${libraries[$tool]:-}
done
# The one Windows program among them, for the list view under Wine (scripts/setup.sh windows
# installs mingw-w64; without it that figure says so).
if command -v x86_64-w64-mingw32-g++ >/dev/null &&
    ! [ "$build_dir/bench/listview_fill.exe" -nt "$root/bench/listview_fill.cpp" ]; then
    x86_64-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -static \
        -o "$build_dir/bench/listview_fill.exe" "$root/bench/listview_fill.cpp" -lcomctl32
fi

# In a mount namespace of its own with a private /tmp/.X11-unix: the programs in the test hosts
# reach the virtual display by its socket file there, which nothing outside can remove.
exec unshare --mount sh -c 'mount -t tmpfs -o mode=1777 bench-x11 /tmp/.X11-unix && exec "$@"' sh \
    python3 "$root/bench/run_benchmarks.py" --build "$build_dir" "$@"
