#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with mingw-w64 into
# build-windows/ (or the folder given as $BUILD_DIR), with any extra CMake arguments passed
# through; prints the program's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
"$root/scripts/setup.sh" windows
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" >/dev/null
ls "$build_dir/src/win32/quillmere.exe"
