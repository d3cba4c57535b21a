#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless (unit, gui and end-to-end tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
# A throwaway database server for the tests of server sites, stopped however the tests end.
pgdir=$(mktemp -d "${TMPDIR:-/tmp}/vk-pg.XXXXXX")
trap 'rc=$?; bash "$root/scripts/pg-cluster.sh" stop "$pgdir" || true; exit $rc' EXIT
VK_TEST_PG=$(bash "$root/scripts/pg-cluster.sh" start "$pgdir")
export VK_TEST_PG
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
