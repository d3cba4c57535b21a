#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the program's and the stand-ins' sources, src/ and
# console/, with the compile commands of the build in build/ (or $VK_BUILD_DIR), which it brings up to
# date first (the screens' generated headers must exist). Findings in our own headers count; Qt's and
# generated code's do not. Prints every finding once and a count per check; exits 1 when there is any.
# VK_TIDY_REPORT names a file that keeps clang-tidy's whole output.
# Usage: scripts/check-tidy.sh [FILE...]   (default: every src/ and console/ source in the build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
cd "$root"

if ! command -v clang-tidy >/dev/null; then
    echo "check-tidy: clang-tidy is missing (bash scripts/setup.sh installs it)"
    exit 2
fi

if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
    files=()
    for f in "$@"; do files+=("$(realpath "$f")"); done
else
    mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
        grep -E "^$root/(src|console)/" | sort -u)
fi

report=${VK_TIDY_REPORT:-$(mktemp)}
[ -n "${VK_TIDY_REPORT:-}" ] || trap 'rm -f "$report"' EXIT

# Our compile flags carry -Werror for g++; clang's own warnings differ and are not this check's business,
# so they stay warnings, which the "-*" in .clang-tidy then hides.
printf '%s\n' "${files[@]}" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --extra-arg=-Wno-error \
        --header-filter="^$root/(src|console)/" >"$report" 2>&1 || true

# One line per finding: a header included by several files is reported by each of them.
findings=$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): .*\[[a-z].*\]$' "$report" | sed "s|^$root/||" | sort -u || true)
if [ -n "$findings" ]; then
    echo "$findings"
    echo
    echo "Findings per check:"
    sed -E 's/.*\[([^],]+)(,-warnings-as-errors)?\]$/\1/' <<<"$findings" | sort | uniq -c | sort -rn
    echo "check-tidy: $(wc -l <<<"$findings") finding(s) in ${#files[@]} files"
    exit 1
fi
# A file clang-tidy could not compile gives a clang error without a check's name.
if grep -qE ': error: ' "$report"; then
    grep -E ': error: ' "$report" | sort -u
    echo "check-tidy: clang-tidy could not analyse every file"
    exit 1
fi
echo "check-tidy: ${#files[@]} files, no findings"
