#!/usr/bin/env bash
# Test networks made of network namespaces, so that real datagrams never leave the test.
#
#   testnet.sh up NET HOST...        make network NET; each HOST is NAME or NAME:NETWORKS
#   testnet.sh run NET N COMMAND...  run COMMAND in host N under that host's name
#   testnet.sh down NET              end every process in NET and remove it (never fails)
#
# NET names a network and prefixes its namespaces: NET-sw holds the bridges br1 (198.18.0.0/24)
# and br2 (198.19.0.0/24); host N (1-based, in the order given) is namespace NET-N with lo up, no
# default route, and a veth on each bridge that NETWORKS lists ("1", the default, "2", "12", or
# "none"): eth0 on the first one listed, eth1 on the second, address 198.18.0.N/24 on br1 and
# 198.19.0.N/24 on br2. Host names live in UTS namespaces that `run` makes per command.
#
# Start NET with "qm" and the id of the process that owns it (qm1234a): `up` removes networks whose
# owner has gone, so a test that was killed leaves nothing behind for long. Needs root.
set -eEuo pipefail

state_root=/run/quillmere-testnet

usage() {
    sed -n '3,6p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# The namespaces of NET: its switch and its hosts.
namespaces_of() {
    ip netns list | awk '{print $1}' | grep -E "^$1-(sw|[0-9]+)\$" || true
}

down() {
    local net=$1 ns pid
    for ns in $(namespaces_of "$net"); do
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null || true
        done
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "${state_root:?}/$net"
}

# Removes the networks whose owning process (the digits after "qm") no longer runs.
sweep_abandoned() {
    local net owner
    for net in $(ip netns list | awk '{print $1}' | sed -nE 's/^(qm[0-9]+[a-z0-9]*)-(sw|[0-9]+)$/\1/p' | sort -u); do
        owner=$(sed -E 's/^qm([0-9]+).*/\1/' <<<"$net")
        [ -d "/proc/$owner" ] || down "$net"
    done
}

# Waits until every link of namespace $1 named in $2... reports the state UP.
await_links_up() {
    local ns=$1 link tries
    shift
    for link in "$@"; do
        for tries in $(seq 100); do
            ip -n "$ns" -o link show "$link" | grep -q 'state UP' && break
            sleep 0.02
        done
    done
}

add_host() {
    local net=$1 number=$2 entry=$3
    local name=${entry%%:*} networks=1 ns="$net-$number" device=0 bridge links=()
    [[ $entry == *:* ]] && networks=${entry#*:}
    [ "$networks" = none ] && networks=
    [[ $networks =~ ^[12]{0,2}$ ]] || { echo "bad networks in host $entry" >&2; return 2; }
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    for bridge in $(grep -o . <<<"$networks" || true); do
        ip -n "$net-sw" link add "h${number}n$bridge" type veth peer name "eth$device" netns "$ns"
        ip -n "$net-sw" link set "h${number}n$bridge" master "br$bridge" up
        ip -n "$ns" addr add "198.$((17 + bridge)).0.$number/24" dev "eth$device"
        ip -n "$ns" link set "eth$device" up
        links+=("eth$device")
        device=$((device + 1))
    done
    await_links_up "$ns" "${links[@]}"
    echo "$name" >"$state_root/$net/$number"
}

up() {
    local net=$1 number=0 entry bridge
    shift
    [ $# -ge 1 ] || usage
    mkdir -p "$state_root"
    # Serialised: concurrent first uses of `ip netns add` race on mounting /run/netns.
    exec 9>"$state_root/.lock"
    flock 9
    sweep_abandoned
    down "$net"
    mkdir -p "$state_root/$net"
    trap 'down "$net"' ERR
    ip netns add "$net-sw"
    for bridge in 1 2; do
        ip -n "$net-sw" link add "br$bridge" type bridge forward_delay 0
        ip -n "$net-sw" link set "br$bridge" up
    done
    for entry in "$@"; do
        number=$((number + 1))
        add_host "$net" "$number" "$entry"
    done
    trap - ERR
}

run() {
    local net=$1 number=$2 name
    shift 2
    [ $# -ge 1 ] || usage
    name=$(cat "$state_root/$net/$number")
    exec ip netns exec "$net-$number" unshare --uts \
        sh -c 'echo "$0" >/proc/sys/kernel/hostname && exec "$@"' "$name" "$@"
}

[ $# -ge 2 ] || usage
command=$1
shift
case "$command" in
    up) up "$@" ;;
    run) [ $# -ge 3 ] || usage; run "$@" ;;
    down) down "$1" ;;
    *) usage ;;
esac
