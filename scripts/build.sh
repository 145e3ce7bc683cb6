#!/usr/bin/env bash
# Configures and builds one of the builds of CMakePresets.json ($PRESET, "ordinary" unless
# given) into its folder, or into $BUILD_DIR when given, with any extra CMake arguments passed
# through.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${PRESET:-ordinary}
cd "$root"
if [ -n "${BUILD_DIR:-}" ]; then
    cmake --preset "$preset" -B "$BUILD_DIR" "$@" >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)"
else
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
fi
