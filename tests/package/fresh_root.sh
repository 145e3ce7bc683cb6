# A fresh Debian 12 root for the package tests, sourced by them. The minimal base that
# debootstrap makes is kept as a tarball in /var/cache/quillmere-test and made once, under a
# lock, so that tests running at once neither fetch it twice nor read half of it.

fresh_root_cache=/var/cache/quillmere-test
fresh_root_base=$fresh_root_cache/bookworm-minbase.tar

# Unpacks a fresh base into the empty folder $1, with the machine's name service and the
# kernel's /proc and /dev inside, so that apt-get and the programs run there.
make_fresh_root() {
    local root=$1
    mkdir -p "$fresh_root_cache" "$root"
    (
        flock 9
        if [ ! -f "$fresh_root_base" ]; then
            local base
            base=$(mktemp -d "$fresh_root_cache/base.XXXXXX")
            debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian >/dev/null
            tar -C "$base" -cf "$fresh_root_base.part" . && mv "$fresh_root_base.part" "$fresh_root_base"
            rm -rf "$base"
        fi
    ) 9>"$fresh_root_cache/base.lock"
    tar -C "$root" -xf "$fresh_root_base"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # The root is thrown away after the test, so dpkg need not wait for each unpacked file to
    # reach the disk (it otherwise spent a third of the packages' installation waiting).
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/quillmere-test-unsafe-io"
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
}

# Unmounts whatever make_fresh_root or the test mounted inside the root $1; the folder itself
# is the test's to remove.
release_fresh_root() {
    local root=$1 mount
    for mount in var/cache/apt/archives dev/pts dev proc; do
        if mountpoint -q "$root/$mount" 2>/dev/null; then umount -l "$root/$mount"; fi
    done
    return 0
}
