#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs from there: the layout in
# the freedesktop places, a site made by the installed zuvo, and the installed add-in started by a private
# session bus that knows only the installed service folder. The program folder must come out unchanged.
#
#   tst_install.sh BUILD_DIR SESSION_CONF_TEMPLATE
#
# The snippets run on the private buses expand their variables there, not here.
# shellcheck disable=SC2016
set -uo pipefail

build=$1
template=$2

failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}
expect_eq() { # what, expected, actual
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
finish() {
    if [ $failures -ne 0 ]; then
        printf '%d check(s) failed\n' $failures >&2
        exit 1
    fi
    echo "PASS"
    exit 0
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vk-install.XXXXXX")
# An add-in of a failed run ends with its private bus, which ends with its dbus-run-session.
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
program_dir=$prefix/lib/vorakeep

# Nothing of the build or of the caller's session may help the installed programs.
unset VK_PLUGIN_DIR ZUVO_KEY_FILE DBUS_SESSION_BUS_ADDRESS VORAKEEP_SITE VORAKEEP_USER
export HOME=$work/home QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
export XDG_CONFIG_HOME=$HOME/config XDG_DATA_HOME=$HOME/data XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
    finish
fi

## The layout

for f in vorakeep zuvo vorakeep-desktop; do
    [ -x "$program_dir/$f" ] || fail "no program $program_dir/$f"
done
for f in plugins/libzuvolib.so plugins/libgearwright.so zvkfpth.mdb zvkdfsc.mdb zqvksec.mdb \
    helpVK/vkhelp.pdf helpVK/vkhelpadmin.pdf tblpnt.htm vkm.jpg; do
    [ -s "$program_dir/$f" ] || fail "no $f in the program folder"
done
for f in share/doc/vorakeep/vkhelp.pdf share/doc/vorakeep/vkhelpadmin.pdf \
    share/icons/hicolor/scalable/apps/vorakeep.svg; do
    [ -s "$prefix/$f" ] || fail "no $f"
done
for p in vorakeep zuvo; do
    [ -L "$prefix/bin/$p" ] || fail "bin/$p is not a link"
    expect_eq "bin/$p" "$program_dir/$p" "$(readlink -f "$prefix/bin/$p")"
done

service=$prefix/share/dbus-1/services/VORASTOR.CLSMAIN.service
expect_eq "service name" "Name=VORASTOR.CLSMAIN" "$(grep '^Name=' "$service" 2>/dev/null)"
expect_eq "service command" "Exec=$program_dir/vorakeep --automation" "$(grep '^Exec=' "$service" 2>/dev/null)"

desktop=$prefix/share/applications/vorakeep.desktop
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
    expect_eq "desktop command" "Exec=$program_dir/vorakeep-desktop" "$(grep '^Exec=' "$desktop")"
    expect_eq "desktop icon" "Icon=vorakeep" "$(grep '^Icon=' "$desktop")"
else
    fail "no desktop entry"
fi

# Installed programs and plugins must not look for libraries in the build tree.
for f in "$program_dir/vorakeep" "$program_dir/zuvo" "$program_dir"/plugins/*.so; do
    [ -f "$f" ] || continue
    if readelf -d "$f" | grep -E '\((RPATH|RUNPATH)\)' | grep -qF "$build"; then
        fail "$f has a library path into the build tree"
    fi
done

# Stop here if the programs are not there at all: every later check would only repeat it.
if [ ! -x "$prefix/bin/zuvo" ] || [ ! -x "$program_dir/vorakeep" ]; then
    finish
fi

## The programs

snapshot() {
    (cd "$program_dir" && find . -printf '%p %y %s %m %T@\n' | sort && find . -type f -exec sha256sum {} + | sort)
}
snapshot >"$work/before"

site=$work/site
"$prefix/bin/zuvo" site create "$site" --demo || fail "zuvo site create failed"
# zuvo found its guides through its link, in the program folder.
[ -s "$site/helpVK/vkhelp.pdf" ] || fail "the site did not get the guides"
[ -s "$site/zvkdfsc.mdb" ] || fail "the site did not get the add-in's databases"

# A private session bus with the installed service folder and no other.
sed -e "s|@VK_DBUS_SERVICE_DIR@|$prefix/share/dbus-1/services|" -e '/standard_session_servicedirs/d' \
    "$template" >"$work/session.conf"

# Runs a shell snippet on a private bus; its output and errors are kept for the checks.
on_bus() { # name, snippet, args...
    local name=$1
    shift
    timeout 240 dbus-run-session --config-file="$work/session.conf" -- bash -c "$@" \
        >"$work/$name.out" 2>"$work/$name.err"
    local status=$?
    if [ $status -ne 0 ]; then
        fail "$name: ended with status $status"
        cat "$work/$name.err" >&2
    fi
}

# Polls `zuvo call DLOC` until the add-in works on the expected site, for up to 60 s.
wait_for_site='
wait_for_site() {
    for _ in $(seq 1 600); do
        [ "$(zuvo call DLOC 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    echo "the add-in never worked on $1" >&2
    return 1
}'

# zuvo through its link; the bus starts the add-in from the installed service file; the add-in finds its
# plugins (eqView reads the equipment database through the equipment component) in the program folder.
# The desktop launcher opens the site saved by `site create` as the account it is given, and returns
# when the add-in ends.
on_bus saved-site "$wait_for_site"'
set -e
PATH=$1/bin:$PATH
echo "identify=$(zuvo call Identify)"
echo "program=$(zuvo call CLOC)"
VORAKEEP_USER=ADMIN "$2/vorakeep-desktop" & launcher=$!
wait_for_site "$3"
echo "eqView=$(zuvo call eqView BLR-3)"
zuvo call Drop
wait $launcher
echo "launcher=$?"
# The add-in started through its link finds its folder too.
"$1/bin/vorakeep" --automation & addin=$!
for _ in $(seq 1 600); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:VORASTOR.CLSMAIN | grep -q "boolean true" && break
    sleep 0.1
done
echo "linked=$(zuvo call CLOC)"
zuvo call Drop
wait $addin
' _ "$prefix" "$program_dir" "$site"
out=$work/saved-site.out
expect_eq "Identify" "identify=&4Z1Vorakeep" "$(grep '^identify=' "$out")"
expect_eq "the bus started the installed add-in" "program=$program_dir" "$(grep '^program=' "$out")"
expect_eq "eqView BLR-3" "eqView=1" "$(grep '^eqView=' "$out")"
expect_eq "the desktop launcher" "launcher=0" "$(grep '^launcher=' "$out")"
expect_eq "the add-in through bin/vorakeep" "linked=$program_dir" "$(grep '^linked=' "$out")"

# A desktop user without a site of their own gets a demo site, signed in as its administrator.
rm -rf "$XDG_CONFIG_HOME/ZuvoConsole"
demo=$XDG_DATA_HOME/vorakeep/demo-site
on_bus demo-site "$wait_for_site"'
set -e
PATH=$1/bin:$PATH
"$2/vorakeep-desktop" & launcher=$!
wait_for_site "$3"
zuvo call Drop
wait $launcher
echo "launcher=$?"
' _ "$prefix" "$program_dir" "$demo"
[ -s "$demo/z_udat.mdb" ] || fail "the desktop launcher made no demo site"
expect_eq "the desktop launcher on the demo site" "launcher=0" "$(grep '^launcher=' "$work/demo-site.out")"

snapshot >"$work/after"
if ! diff -u "$work/before" "$work/after" >&2; then
    fail "the program folder changed while the programs ran"
fi

finish
