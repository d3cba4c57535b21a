#!/usr/bin/env bash
# Builds everything hardened (the "hardened" preset, in build-hardened/): the standard library's and Qt's
# assertions on (-D_GLIBCXX_ASSERTIONS, -DQT_FORCE_ASSERTS), fortified libc calls (-D_FORTIFY_SOURCE=3,
# which needs the optimiser: -O2) and -fstack-protector-strong; then runs the unit and GUI tests there.
# A bounds or precondition fault that a normal build lets pass stops the test with an abort.
# Extra arguments go to ctest, e.g. scripts/test-hardened.sh -R tst_engine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset hardened >/dev/null
cmake --build --preset hardened -j"$(nproc)"
# With the throwaway database server, as scripts/test.sh runs them.
bash scripts/pg-cluster.sh with ctest --preset hardened -j"$(nproc)" "$@"
