#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; ends with "N passed, N failed,
# N skipped", counted from the JUnit reports that ctest writes. The formatting of the C++ files
# and the layout and lint of the Python files are checked first and count as one test each. The
# suite then runs twice: in the ordinary build, and in the sanitizer build (clang with
# AddressSanitizer and UndefinedBehaviorSanitizer), which also runs each fuzz target briefly and
# is compiled while the ordinary build's tests run; the last line counts all of it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test || exit 1
build_dir=${BUILD_DIR:-$root/build}
sanitize_dir=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

# The scenarios spend most of their time waiting for a window, a datagram or a person's pace,
# so on a small machine more of them run at once than it has processors (two at a time left two
# processors idle most of the time). $TEST_JOBS sets the number.
test_jobs=${TEST_JOBS:-$(($(nproc) > 8 ? $(nproc) : 8))}

report=$(mktemp)
sanitize_log=$(mktemp)
trap 'rm -f "$report" "$sanitize_log"' EXIT
passed=0
failed=0
skipped=0
status=0

# The counts "passed failed skipped" of a JUnit report of ctest. A test that ctest skipped
# (its skip expression or exit code) or that is disabled counts as skipped; one that it could
# not start counts as failed, as ctest itself has it.
count_report() {
    python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as tree

counts = {"passed": 0, "failed": 0, "skipped": 0}
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    status = case.get("status")
    skip = case.find("skipped")
    skipped_by_test = skip is not None and skip.get("message", "").startswith("SKIP_")
    if status == "run":
        counts["passed"] += 1
    elif status == "disabled" or (status == "notrun" and skipped_by_test):
        counts["skipped"] += 1
    else:
        counts["failed"] += 1
print(counts["passed"], counts["failed"], counts["skipped"])
EOF
}

# Runs the tests of one build (with any further ctest arguments) and adds its counts; a build
# that fails, or a run that leaves no report, counts as one failure.
run_suite() {
    local dir=$1 counts suite_passed suite_failed suite_skipped
    shift
    rm -f "$report"
    # Some thirty scenarios drive real desktops, Wine copies among them, at a person's pace, all
    # at once; on a loaded machine one of them now and then misses a window or a Wine start-up.
    # A test that fails is run once more, and counts as failed only when it fails again; ctest
    # prints both runs, so a test that needed the second stays visible in the output.
    (cd "$dir" &&
        ctest --output-on-failure --timeout 600 -j "$test_jobs" --repeat until-pass:2 \
            --output-junit "$report" "$@") ||
        status=1
    if ! counts=$(count_report "$report" 2>/dev/null); then
        failed=$((failed + 1))
        status=1
        return
    fi
    read -r suite_passed suite_failed suite_skipped <<<"$counts"
    passed=$((passed + suite_passed))
    failed=$((failed + suite_failed))
    skipped=$((skipped + suite_skipped))
}

for check in check-format.sh check-python.sh; do
    if "$root/scripts/$check"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        status=1
    fi
done

# The sanitizer build compiles while the ordinary build and then its suite run, whose desktop
# scenarios wait at a person's pace and leave much of the processors' time unused, as do the
# ordinary build's last steps, which compile one file at a time. The compiler gets only what the
# ordinary build and the tests leave (the idle scheduling class, or the lowest niceness where
# that cannot be had), so that a scenario has a processor whenever it wants one. Its output is
# kept and shown after the ordinary suite's.
build_sanitizer_tree() {
    local lowest=(chrt --idle 0)
    "${lowest[@]}" true 2>/dev/null || lowest=(nice -n 19)
    BUILD_DIR=$sanitize_dir "${lowest[@]}" "$root/scripts/sanitize_build.sh" >"$sanitize_log" 2>&1
}

# The ordinary build compiles through a compiler cache of its own folder, from which the test of
# try-lan.sh then takes the program's files for its build of the program alone (the same files
# with the same flags, in a folder of the build) instead of compiling them a second time. Paths
# inside the build folder count from the folder compiled in, so that both builds ask alike.
compiler_cache=(CCACHE_DIR="$build_dir/compiler-cache" CCACHE_BASEDIR="$build_dir"
                CCACHE_NOHASHDIR=true CCACHE_DEPEND=true CCACHE_SLOPPINESS=locale)
build_sanitizer_tree &
sanitize_build=$!
ordinary_built=true
env "${compiler_cache[@]}" BUILD_DIR="$build_dir" "$root/scripts/build.sh" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache || ordinary_built=false
if $ordinary_built; then
    run_suite "$build_dir"
else
    failed=$((failed + 1))
    status=1
fi
wait "$sanitize_build"
sanitize_status=$?
echo "== the sanitizer build (made while the ordinary suite ran)"
cat "$sanitize_log"
# The package is packed, and try-lan.sh builds its program, from the ordinary build's sources
# alone; doing either for the sanitizer build too would only check the same files again.
if [ "$sanitize_status" -eq 0 ]; then
    run_suite "$sanitize_dir" -E '^(package|scripts)\.'
else
    failed=$((failed + 1))
    status=1
fi
echo "$passed passed, $failed failed, $skipped skipped"
exit "$status"
