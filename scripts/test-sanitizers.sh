#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the "asan" preset, in
# build-asan/) and runs the unit and GUI tests there. The sanitizers' options, and the leak suppressions
# for the system libraries (tests/sanitizers/lsan.supp), are in the preset's test settings.
# Extra arguments go to ctest, e.g. scripts/test-sanitizers.sh -R tst_engine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)"
# With the throwaway database server, as scripts/test.sh runs them.
bash scripts/pg-cluster.sh with ctest --preset asan -j"$(nproc)" "$@"
