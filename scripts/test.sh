#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; ends with "N passed, N failed".
# The formatting of the C++ files is checked first and counts as one test. The suite then runs
# twice: in the ordinary build, and in the sanitizer build (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer), which also runs each fuzz target briefly; the last line counts
# all of it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test || exit 1
build_dir=${BUILD_DIR:-$root/build}
sanitize_dir=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0
failed=0
skipped=0
status=0

# Runs the tests of one build (with any further ctest arguments) and adds its counts; a build
# that fails counts as one failure.
run_suite() {
    local dir=$1 summary total failures skips
    shift
    : >"$log"
    (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@") 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$summary" ]; then
        failed=$((failed + 1))
        status=1
        return
    fi
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    failures=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    skips=$(grep -c -E '\*\*\*Skipped|Not Run' "$log" || true)
    passed=$((passed + total - failures - skips))
    failed=$((failed + failures))
    skipped=$((skipped + skips))
}

if "$root/scripts/check-format.sh"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    status=1
fi
if BUILD_DIR=$build_dir "$root/scripts/build.sh"; then
    run_suite "$build_dir"
else
    failed=$((failed + 1))
    status=1
fi
# The package is packed from the ordinary build; packing the sanitizer build's program too
# would only check the same files again.
if BUILD_DIR=$sanitize_dir "$root/scripts/sanitize_build.sh"; then
    run_suite "$sanitize_dir" -E '^package\.'
else
    failed=$((failed + 1))
    status=1
fi
echo "$passed passed, $failed failed, $skipped skipped"
exit "$status"
