#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with mingw-w64 (the "windows"
# build of CMakePresets.json) into build-windows/, or into $BUILD_DIR when given, with any
# extra CMake arguments passed through; prints the program's path. The ordinary and sanitizer
# builds build the same folder the same way (cmake/build_windows_preset.cmake) for their Wine
# tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
"$root/scripts/setup.sh" windows
cmake -DWINDOWS_BUILD="$build_dir" -P "$root/cmake/build_windows_preset.cmake" -- "$@" >/dev/null
ls "$build_dir/src/win32/quillmere.exe"
