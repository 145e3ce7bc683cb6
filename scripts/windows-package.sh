#!/usr/bin/env bash
# Cross-builds the Windows program (as scripts/windows-build.sh does) and packs it into a zip and
# an installer in build-windows/ (or $BUILD_DIR); prints their paths. Given a certificate, it
# signs the program and the installer (osslsigncode):
#   QUILLMERE_SIGN_PKCS12=publisher.p12          the certificate and its key
#   QUILLMERE_SIGN_PASSWORD_FILE=password.txt    the file's password, if it has one
#   QUILLMERE_SIGN_TIMESTAMP_URL=http://...      a time-stamping service (recommended)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
"$root/scripts/setup.sh" windows
cmake -DWINDOWS_BUILD="$build_dir" -DPACKAGES=ON -P "$root/cmake/build_windows_preset.cmake" >/dev/null
ls "$build_dir"/quillmere-*-windows-x64.zip "$build_dir"/quillmere-*-windows-x64.exe
