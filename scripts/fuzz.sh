#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (or the targets named as arguments) for at
# least $FUZZ_RUNS inputs (10 million unless given), starting from its corpus in fuzz/corpus/. A target's inputs are spread over
# several libFuzzer jobs that share one work corpus; what a job finds is written to
# build-sanitize/fuzz/findings/. Ends with one line per target and fails when any job
# found something. The datagram target makes a network namespace and needs root.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test || exit 1
build_dir=${BUILD_DIR:-$root/build-sanitize}
BUILD_DIR=$build_dir "$root/scripts/sanitize_build.sh" || exit 1

runs=${FUZZ_RUNS:-10000000}
# Jobs per target, by how many inputs a second one job runs: the datagram target drives
# windows over real sockets, the profile target writes files, the other two only compute.
declare -A jobs=([datagram_dispatch]=10 [profile_file]=3 [report_items]=1 [chat_text]=1)

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$root/scripts/lsan_suppressions.txt:print_suppressions=0
fuzz_dir=$build_dir/fuzz
mkdir -p "$fuzz_dir/findings"

run_target() {
    local name=$1 count=${jobs[$1]} work=$fuzz_dir/long/$1
    local per_job=$(((runs + count - 1) / count))
    rm -rf "$work"
    mkdir -p "$work/corpus"
    (cd "$work" && "$fuzz_dir/fuzz_$name" -runs="$per_job" -jobs="$count" -workers="$count" \
        -print_final_stats=1 -artifact_prefix="$fuzz_dir/findings/$name-" \
        "$work/corpus" "$root/fuzz/corpus/$name" >"$work/driver.log" 2>&1)
}

# Counts what the jobs ran, from the statistics that each job prints at its end, also when it
# was interrupted before its count.
summarize() {
    local name=$1 work=$fuzz_dir/long/$1 total=0 jobs_done=0 found count
    local logs=("$work"/fuzz-*.log)
    while read -r count; do
        total=$((total + count))
        jobs_done=$((jobs_done + 1))
    done < <(sed -n -E 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "${logs[@]}" 2>/dev/null)
    found=$(grep -l -E '^==[0-9]+==ERROR|^SUMMARY: |Test unit written' "${logs[@]}" 2>/dev/null | wc -l)
    echo "fuzz_$name: $total runs in $jobs_done jobs, $found jobs with findings"
    [ "$found" -eq 0 ] && [ "$total" -ge "$runs" ]
}

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(datagram_dispatch profile_file report_items chat_text)
for name in "${targets[@]}"; do
    [ -n "${jobs[$name]:-}" ] || { echo "no fuzz target $name" >&2; exit 2; }
done
for name in "${targets[@]}"; do
    run_target "$name" &
done
wait

status=0
for name in "${targets[@]}"; do
    summarize "$name" || status=1
done
exit $status
