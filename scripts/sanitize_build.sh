#!/usr/bin/env bash
# Configures and builds the sanitizer build into build-sanitize/ (or $BUILD_DIR): clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, the whole test suite and the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build-sanitize} "$root/scripts/build.sh" \
    -DCMAKE_CXX_COMPILER=clang++ -DQUILLMERE_SANITIZE=ON -DQUILLMERE_FUZZ=ON "$@"
