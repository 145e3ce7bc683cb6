#!/usr/bin/env bash
# Fails, naming the files, when a Python file of the tree is not as black lays it out
# (pyproject.toml) or when flake8 (.flake8) finds a fault in one.
# Fix the layout with: git ls-files '*.py' | xargs black
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
mapfile -t files < <(git ls-files '*.py')
status=0
if ! unformatted=$(black --check --quiet "${files[@]}" 2>&1); then
    echo "Not laid out by black:"
    sed -e 's/^would reformat /  /' <<<"$unformatted"
    status=1
fi
if ! faults=$(flake8 "${files[@]}"); then
    echo "Found by flake8:"
    sed -e 's/^/  /' <<<"$faults"
    status=1
fi
[ "$status" -eq 0 ] && echo "Python: every file as black lays it out, and nothing that flake8 finds."
exit "$status"
