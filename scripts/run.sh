#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, in build-run/ or $BUILD_DIR),
# and starts Quillmere on this desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-run}
"$root/scripts/setup.sh" run
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DQUILLMERE_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target quillmere -j "$(nproc)"
exec "$build_dir/src/quillmere" "$@"
