#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillmere on this desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/src/quillmere"
