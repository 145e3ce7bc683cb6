#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree is not as .clang-format lays it out.
# Fix them with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
unformatted=()
while IFS= read -r file; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted by .clang-format:"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "Formatting: every C++ file as .clang-format lays it out."
