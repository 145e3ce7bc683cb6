#!/usr/bin/env bash
# Installs what is missing, builds, and packs the program into a .deb in build/; prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" run
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "Packing needs dpkg-shlibdeps. Install it with:"
  echo "  sudo apt-get install -y dpkg-dev"
  exit 1
fi
BUILD_DIR=$build_dir PRESET=release "$root/scripts/build.sh"
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/quillmere_*.deb
