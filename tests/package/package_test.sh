#!/usr/bin/env bash
# Packs the build folder given as $1 into a .deb, checks it, installs it into a fresh Debian
# root and starts the installed program in a test namespace, where a neighbour must hear its
# first presence datagram. $2 is the build's library architecture (x86_64-linux-gnu,
# aarch64-linux-gnu ...), under which the package puts the Wireshark plugin. Exits 77
# (skipped) when not root.
set -euo pipefail

build_dir=$(realpath "$1")
library_dir=./usr/lib${2:+/$2}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
testnet=$source_dir/scripts/testnet.sh
# shellcheck source=fresh_root.sh
. "$source_dir/tests/package/fresh_root.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing into a fresh root and making test namespaces needs root"
    exit 77
fi

work=$(mktemp -d /tmp/quillmere-package.XXXXXX)
root=$work/root
net=qm$$p
cleanup() {
    "$testnet" down "$net" || true
    release_fresh_root "$root"
    rm -rf "$work"
}
trap cleanup EXIT

echo "== pack"
(cd "$build_dir" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/quillmere_*.deb)
echo "built $(basename "$deb")"

echo "== package contents"
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/quillmere ./usr/share/applications/quillmere.desktop \
            ./usr/share/icons/hicolor/16x16/apps/quillmere.png \
            ./usr/share/icons/hicolor/32x32/apps/quillmere.png \
            ./usr/share/icons/hicolor/48x48/apps/quillmere.png \
            ./usr/share/icons/hicolor/scalable/apps/quillmere.svg \
            ./usr/share/man/man1/quillmere.1.gz \
            ./usr/share/doc/quillmere/examples/quillmere-autostart.desktop \
            ./usr/share/doc/quillmere/copyright \
            "$library_dir/wireshark/plugins/quillmere.lua"; do
    grep -q " $path\$" <<<"$contents" || { echo "missing from the package: $path"; exit 1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libpulse0 libcanberra0; do
    grep -q "$library" <<<"$depends" || { echo "Depends lacks $library"; exit 1; }
done
desktop-file-validate "$source_dir/packaging/quillmere.desktop"

echo "== lintian"
lintian --fail-on error --suppress-tags no-manual-page "$deb"

echo "== install into a fresh root"
make_fresh_root "$root"
cp "$deb" "$root/tmp/quillmere.deb"
chroot "$root" apt-get update -qq
DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -qq --no-install-recommends \
    /tmp/quillmere.deb >/dev/null
chroot "$root" dpkg -s quillmere | grep -q '^Status: install ok installed'

echo "== start the installed program in a test namespace"
"$testnet" up "$net" PKGHOST LISTENER
"$testnet" run "$net" 2 timeout 15 python3 - <<'PY' &
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("", 6666))
while True:
    data, source = s.recvfrom(2048)
    if source[0] == "198.18.0.1":
        print("heard", data)
        sys.exit(0 if data == b"\x00PKGHOST\x00" else 1)
PY
listener=$!
sleep 0.5
"$testnet" run "$net" 1 chroot "$root" env -i HOME=/root QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR=/tmp /usr/bin/quillmere >"$work/program.log" 2>&1 &
program=$!
status=0
wait "$listener" || status=$?
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    echo "no presence datagram from the installed program"; cat "$work/program.log"
    exit 1
fi
echo "the installed program announced itself"
