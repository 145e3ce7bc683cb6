#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not as .clang-format lays it out.
# Fix them with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
# One clang-format reads every file: started once per file, its start-up alone took fifteen
# seconds of a two-processor machine before anything else of the test command began.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
mapfile -t files < <(git ls-files '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && { echo "Formatting: no C++ file in the tree."; exit 0; }
if findings=$(clang-format --dry-run --Werror "${files[@]}" 2>&1 >/dev/null); then
    echo "Formatting: every C++ file as .clang-format lays it out."
    exit 0
fi
# Each finding starts "FILE:LINE:COLUMN: error:"; anything else (clang-format missing, a
# broken .clang-format) is shown as it came.
unformatted=$(sed -n -e 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$findings" | sort -u)
strangers=$(grep -vxF -f <(printf '%s\n' "${files[@]}") <<<"$unformatted")
if [ -z "$unformatted" ] || [ -n "$strangers" ]; then
    echo "clang-format failed:"
    printf '%s\n' "$findings" | head -n 20
    exit 1
fi
echo "Not formatted by .clang-format:"
sed -e 's/^/  /' <<<"$unformatted"
exit 1
