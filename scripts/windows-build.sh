#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with mingw-w64 (the "windows"
# build of CMakePresets.json) into build-windows/, or into $BUILD_DIR when given, with any
# extra CMake arguments passed through; prints the program's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
"$root/scripts/setup.sh" windows
PRESET=windows BUILD_DIR=$build_dir "$root/scripts/build.sh" "$@" >/dev/null
ls "$build_dir/src/win32/quillmere.exe"
