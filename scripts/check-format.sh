#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as the repository's .clang-format says. Prints each
# file that is not, with the first lines clang-format would change; exits 1 when there is any.
# Fix one with: clang-format -i FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing (bash scripts/setup.sh installs it)"
    exit 2
fi

mapfile -t files < <(git ls-files -- '*.h' '*.cpp')

offenders=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    if ! report=$(clang-format --dry-run --Werror "$file" 2>&1); then
        offenders+=("$file")
        echo "$file: not formatted"
        # Each finding is a "file:line:col: error: code should be clang-formatted" line and two of context.
        grep -m 5 ': error: ' <<<"$report" | sed 's/^/    /' || true
    fi
done

if [ ${#offenders[@]} -gt 0 ]; then
    echo "check-format: ${#offenders[@]} of ${#files[@]} files need clang-format -i"
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
