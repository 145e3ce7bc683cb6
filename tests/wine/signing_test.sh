#!/usr/bin/env bash
# Signing the Windows packages: with a throwaway certificate made here, CPack (as
# scripts/windows-package.sh runs it) signs the program inside the zip and the installer, and
# osslsigncode verifies both signatures against that certificate. Without a certificate
# nothing is signed.
set -euo pipefail
windows_build=$1
for tool in openssl osslsigncode unzip cpack; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (scripts/setup.sh test)"; exit 77; }
done
[ -f "$windows_build/CPackConfig.cmake" ] || { echo "SKIPPED: no Windows build in $windows_build"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"

echo "== a throwaway code-signing certificate"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Quillmere test publisher" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
echo "a test password" >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout "file:$work/password" \
    -out "$work/publisher.p12"

verify() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.txt" 2>&1
}

echo "== packed without a certificate: unsigned"
(cd "$windows_build" && env -u QUILLMERE_SIGN_PKCS12 cpack -G "ZIP;NSIS" -B "$work/plain" >/dev/null)
plain_installer=$(ls "$work"/plain/quillmere-*-windows-x64.exe)
if verify "$plain_installer"; then echo "an installer packed without a certificate is signed"; exit 1; fi

echo "== packed with the certificate: signed"
(cd "$windows_build" && QUILLMERE_SIGN_PKCS12=$work/publisher.p12 \
    QUILLMERE_SIGN_PASSWORD_FILE=$work/password cpack -G "ZIP;NSIS" -B "$work/signed" >/dev/null)
installer=$(ls "$work"/signed/quillmere-*-windows-x64.exe)
zip=$(ls "$work"/signed/quillmere-*-windows-x64.zip)
unzip -q "$zip" -d "$work/unpacked"
program=$(find "$work/unpacked" -name quillmere.exe)
for file in "$installer" "$program"; do
    verify "$file" || { cat "$work/verify.txt"; echo "not signed: $(basename "$file")"; exit 1; }
    grep -q "Quillmere test publisher" "$work/verify.txt" || { cat "$work/verify.txt"; exit 1; }
    echo "signed and verified: $(basename "$file")"
done
echo "PASSED"
