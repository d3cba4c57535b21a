#!/bin/sh
# Opens Vorakeep from the desktop menu the way the console does: on a site, with a user signed in.
#
#   site:    $VORAKEEP_SITE; else the site this user last worked on (the console's SiteFolder setting,
#            which `zuvo site create` and `zuvo start` write); else a demo site of this user's own in
#            ${XDG_DATA_HOME:-~/.local/share}/vorakeep/demo-site, made on first use.
#   account: $VORAKEEP_USER; else ADMIN on that demo site, and the login name on any other site.
#
# It returns when the add-in ends. A menu entry has no terminal: a failure goes to standard error and to a
# message box of the program's own (or, where that cannot be shown, a notification or zenity's box).
set -u

here=$(dirname "$(readlink -f "$0")")
zuvo=$here/zuvo
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
demo_site=$data_home/vorakeep/demo-site

fail() {
    printf 'vorakeep-desktop: %s\n' "$1" >&2
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        if [ -x "$here/vorakeep" ] && "$here/vorakeep" --launch-failed "$1" 2>/dev/null; then
            :
        elif command -v zenity >/dev/null 2>&1; then
            zenity --error --title=Vorakeep --no-markup --text="Vorakeep could not be opened.

$1" 2>/dev/null
        elif command -v notify-send >/dev/null 2>&1; then
            notify-send --app-name=Vorakeep --icon=vorakeep "Vorakeep could not be opened" "$1" 2>/dev/null
        fi
    fi
    exit 1
}

# The SiteFolder value of the console's settings file (QSettings, INI). Qt puts a value in double quotes
# when it holds a separator; a value with escapes in it is not read here, and the demo site is used.
saved_site() {
    conf=${XDG_CONFIG_HOME:-$HOME/.config}/ZuvoConsole/Console.conf
    [ -r "$conf" ] || return 0
    value=$(sed -n 's/^SiteFolder=//p' "$conf" | tail -n 1)
    case $value in
        \"*\") value=${value#\"}; value=${value%\"} ;;
    esac
    case $value in
        *\\*) return 0 ;;
    esac
    printf '%s' "$value"
}

# The site setting is written in zuvo's spelling of the folder: compare folders, not texts.
is_demo_site() {
    [ "$(readlink -m -- "$1")" = "$(readlink -m -- "$demo_site")" ]
}

site=${VORAKEEP_SITE:-}
[ -n "$site" ] || site=$(saved_site)
if [ -z "$site" ] || [ ! -f "$site/z_udat.mdb" ]; then
    if [ -n "${VORAKEEP_SITE:-}" ]; then
        fail "There is no site in '$VORAKEEP_SITE'."
    fi
    site=$demo_site
fi

if is_demo_site "$site" && [ ! -f "$site/z_udat.mdb" ]; then
    message=$("$zuvo" site create "$site" --demo 2>&1) || fail "$message"
fi

user=${VORAKEEP_USER:-}
if [ -z "$user" ]; then
    if is_demo_site "$site"; then
        user=ADMIN
    else
        user=$(id -un)
    fi
fi

# Only the launcher's messages are kept, to be shown if it fails.
reason=$("$zuvo" start --site "$site" --user "$user" 2>&1 >/dev/null)
status=$?
[ $status -eq 0 ] || fail "${reason:-zuvo start ended with status $status}"
