#!/usr/bin/env bash
# The README's install on a fresh Debian 12: the sources given as $1 are copied into a fresh
# root, where scripts/package.sh runs as root with nothing installed beforehand. It must
# install what it needs by itself, pack a release build without the tests (so no test
# package comes in), and the .deb it packs must install there and answer --version.
# Exits 77 (skipped) when not root.
set -euo pipefail

source_dir=$(realpath "$1")
# shellcheck source=fresh_root.sh
. "$source_dir/tests/package/fresh_root.sh"
# The packages that the set-up fetches are kept between runs, as apt keeps them, so that a
# second run fetches nothing; only one run at a time uses the folder.
apt_archives=$fresh_root_cache/bookworm-archives

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: making and entering a fresh root needs root"
    exit 77
fi

work=$(mktemp -d /tmp/quillmere-from-nothing.XXXXXX)
root=$work/root
cleanup() {
    release_fresh_root "$root"
    rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
echo "== a fresh root"
make_fresh_root "$root"
mkdir -p "$apt_archives/partial" "$root/var/cache/apt/archives"
mount --bind "$apt_archives" "$root/var/cache/apt/archives"

echo "== the sources, as a clone has them"
mkdir -p "$root/src/quillmere"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    # Tracked and new files of the checkout, not its builds; a file deleted but still tracked
    # is left out.
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -C "$root/src/quillmere" -xf -
else
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$root/src/quillmere" -xf -
fi

echo "== scripts/package.sh in the fresh root"
status=0
flock "$apt_archives.lock" \
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    /src/quillmere/scripts/package.sh >"$work/package.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "scripts/package.sh failed with status $status:"
    tail -n 40 "$work/package.log"
    exit 1
fi
deb=$(tail -n 1 "$work/package.log")
echo "packed $deb"
case "$deb" in
    /src/quillmere/build-release/quillmere_*.deb) ;;
    *) echo "the last line names no .deb in build-release/"; tail -n 20 "$work/package.log"; exit 1 ;;
esac
echo "took $((SECONDS - started)) s so far"

echo "== nothing of the tests came in"
for package in googletest libgtest-dev; do
    if chroot "$root" dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q installed; then
        echo "the packed build brought the test package $package"
        exit 1
    fi
done
if [ -e "$root/src/quillmere/build-release/tests" ]; then
    echo "the release build built the tests"
    exit 1
fi
recommends=$(chroot "$root" dpkg-deb --field "$deb" Recommends)
echo "Recommends: $recommends"
grep -q 'qt6-wayland' <<<"$recommends" || { echo "Recommends lacks qt6-wayland"; exit 1; }

echo "== the package installs and starts"
DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -qq --no-install-recommends \
    "$deb" >/dev/null
version=$(chroot "$root" /usr/bin/env -i HOME=/root /usr/bin/quillmere --version)
echo "$version"
[[ "$version" == "quillmere "* ]] || { echo "unexpected answer to --version"; exit 1; }
echo "took $((SECONDS - started)) s"
