#!/usr/bin/env bash
# Installs what is missing, builds the program alone (scripts/build-program.sh) and starts
# Quillmere on this desktop, with any arguments passed on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$("$root/scripts/build-program.sh")
exec "$program" "$@"
