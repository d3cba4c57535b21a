#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need; does nothing when all are there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev
  libsqlcipher-dev libsodium-dev libbenchmark-dev
  # Sites whose data lives on a database server: the client library, and a server for the tests.
  libpq-dev postgresql-15
  # The strength estimate (zxcvbn) and the passphrase generator's word list.
  libzxcvbn-dev wamerican
  xvfb xauth dbus dbus-x11
  fonts-dejavu-core fonts-liberation
  dpkg-dev desktop-file-utils
  # Qt's JPEG and GIF image plugins (report header pictures); pdftotext for the print tests.
  libqt6gui6 poppler-utils
  # keepassxc-cli: the other side of the import and export end-to-end test (run, never linked).
  keepassxc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
