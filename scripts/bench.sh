#!/usr/bin/env bash
# Builds a release build and runs every benchmark on a test network (never in this machine's own
# network namespace), then prints one table. bench/README.md says how each figure is measured.
#
#   scripts/bench.sh [--soak-seconds N] [--runs N] [--repeats N] [--only FIGURES] [--results FILE]
#
# The build goes to build-bench/ (or $BENCH_BUILD_DIR), the benchmark programs to its bench/
# (the bench preset of CMakePresets.json).
# Needs root: the test network is made of network namespaces. Takes about ten minutes with the
# default two-minute soak.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BENCH_BUILD_DIR:-$root/build-bench}

# A mistyped argument is refused now rather than after the set-up and the build.
python3 "$root/bench/run_benchmarks.py" --build "$build_dir" --check-arguments "$@"
"$root/scripts/setup.sh" bench
# The bench preset: the release build with symbols for perf and callgrind, and the programs of
# bench/ in its bench/, the Windows one among them (for the list view under Wine) from the windows
# preset's build; scripts/setup.sh windows installs mingw-w64, without which that figure says so.
BUILD_DIR=$build_dir PRESET=bench "$root/scripts/build.sh" >/dev/null

# In a mount namespace of its own with a private /tmp/.X11-unix: the programs in the test hosts
# reach the virtual display by its socket file there, which nothing outside can remove.
exec unshare --mount sh -c 'mount -t tmpfs -o mode=1777 bench-x11 /tmp/.X11-unix && exec "$@"' sh \
    python3 "$root/bench/run_benchmarks.py" --build "$build_dir" "$@"
