#!/usr/bin/env bash
# Configures and builds the sanitizer build into build-sanitize/ (or $BUILD_DIR): clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, the whole test suite and the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
PRESET=sanitize "$root/scripts/build.sh" "$@"
