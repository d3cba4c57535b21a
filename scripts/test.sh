#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless (unit, gui and end-to-end tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$build"
# With a throwaway database server for the tests of server sites, stopped however the tests end.
bash "$root/scripts/pg-cluster.sh" with ctest --output-on-failure -j"$(nproc)" "$@"
