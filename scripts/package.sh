#!/usr/bin/env bash
# Installs what is missing, makes the release build (the program without the tests) and packs
# it into a .deb in build-release/; prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-release}
"$root/scripts/setup.sh" package
BUILD_DIR=$build_dir PRESET=release "$root/scripts/build.sh"
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/quillmere_*.deb
