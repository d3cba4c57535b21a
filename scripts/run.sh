#!/usr/bin/env bash
# Builds Vorakeep, makes a demo site (once) and opens the add-in on it through the console stand-in,
# signed in as the site's administrator, or as the demo account named: bash scripts/run.sh [ACCOUNT].
# VK_DEMO_SITE chooses the site folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
site=${VK_DEMO_SITE:-$root/demo-site}
account=${1:-ADMIN}

# The build shows its progress: the first one takes a few minutes. Only what runs is built; the tests
# are built by scripts/test.sh.
bash "$root/scripts/build.sh" vk_runtime

# Qt and the session bus want a private runtime folder; a bare shell (su, ssh, a container) has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorakeep-runtime.XXXXXX")
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
Vorakeep opens a window, and there is no display here.
Run it on a virtual one, for example:
  xvfb-run -a -s "-screen 0 1280x1024x24" bash scripts/run.sh
(xvfb-run comes with the xvfb package, which scripts/setup.sh installs), or from a desktop session.
MSG
  exit 1
fi

if [ ! -f "$site/z_udat.mdb" ]; then
  "$build/bin/zuvo" site create "$site" --demo
  echo "Demo site made in $site (accounts ADMIN, jsmith, viewer: see README.md)."
else
  # A demo site made before sites kept the check value of their key: record it, once the key is shown
  # to open the site's entries (nothing changes otherwise).
  "$build/bin/zuvo" site seal "$site" >/dev/null || true
fi

# A session bus of our own knows where the add-in's program is; zuvo returns when the add-in ends.
exec dbus-run-session --config-file="$build/dbus/session.conf" -- \
  "$build/bin/zuvo" start --site "$site" --user "$account"
