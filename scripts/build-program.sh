#!/usr/bin/env bash
# Installs what running needs and builds the program alone, without the tests, from the
# "program" preset of CMakePresets.json (into build-program/, or $BUILD_DIR when given);
# prints the program's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-program}
"$root/scripts/setup.sh" run >&2
cd "$root"
cmake --preset program -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target quillmere -j "$(nproc)" >&2
echo "$build_dir/src/quillmere"
