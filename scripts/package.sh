#!/usr/bin/env bash
# Builds everything and makes the Debian package vorakeep_VERSION-1_ARCH.deb in build/ (or $VK_BUILD_DIR).
# Install it with `sudo apt-get install ./build/vorakeep_*.deb`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$build"
cpack -G DEB
