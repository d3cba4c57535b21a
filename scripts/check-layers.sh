#!/usr/bin/env bash
# Checks that the program's source depends downward only. Layers, from the ground up:
#   platform -> automation -> store -> operations (categories, entries, search, attachments, equipment,
#   alerts, admin, reports, exchange, generator, health) -> widgets (the screen pieces that several
#   screens share) -> screens (a gui/ folder inside a subsystem) -> addin
# The widgets stand on the ports alone: they may include from platform/ (and Qt), never a subsystem's
# operations, store/ or automation/, so that any screen can use them without taking a subsystem along.
# A file may include from its own layer and the layers below it: one subsystem's operations may use
# another's operations, one subsystem's screens another's screens; operations never use a screen. Nothing
# under src/ includes from console/ (the stand-ins are not part of the product).
# Every header and source file under src/ is checked: a .cpp that reaches up is the same breach as a
# header, and would not link in its layer's library. Prints each offending include with file:line and
# the rule it breaks; exits 1 when there is any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

operations="categories entries search attachments equipment alerts admin reports exchange generator health"
ladder="platform -> automation -> store -> operations -> widgets -> screens (gui/) -> addin"

# Prints "<rank> <layer name>" for a path relative to the repository root; rank -1 for a folder the
# table does not know (a new folder under src/ must be given its place here), nothing for other paths.
layer_of() {
    local path=$1 top rest
    case $path in
    console/*)
        echo "99 console"
        return
        ;;
    src/*) ;;
    *) return ;;
    esac
    rest=${path#src/}
    top=${rest%%/*}
    case $top in
    platform) echo "0 platform" ;;
    automation) echo "1 automation" ;;
    store) echo "2 store" ;;
    widgets) echo "4 widgets" ;;
    addin) echo "6 addin" ;;
    *)
        if [[ " $operations " == *" $top "* && $rest == */* ]]; then
            if [[ $rest == "$top"/gui/* ]]; then
                echo "5 $top/gui (screens)"
            else
                echo "3 $top (operations)"
            fi
        else
            echo "-1 $top"
        fi
        ;;
    esac
}

# Where an include lands: beside the including file first, then under src/ (the program's include root),
# then in a stand-in's folder under console/ (which only a build that links a stand-in could find).
resolve() {
    local from_dir=$1 inc=$2 candidate
    for candidate in "$from_dir/$inc" "src/$inc" console/*/"$inc"; do
        if [ -f "$candidate" ]; then
            realpath -m --relative-to="$root" "$candidate"
            return
        fi
    done
}

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' | sort -u)

failures=0
unknown=()
for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    read -r rank name <<<"$(layer_of "$file")"
    if [ "$rank" -lt 0 ]; then
        unknown+=("$file")
        continue
    fi
    dir=$(dirname "$file")
    # "<line> <included name>" for every #include "..." or #include <...>
    while read -r line inc; do
        target=$(resolve "$dir" "$inc")
        [ -n "$target" ] || continue # a system, Qt or generated header
        read -r trank tname <<<"$(layer_of "$target")"
        [ -n "$trank" ] || continue
        rule=""
        if [ "$trank" -eq 99 ]; then
            rule="nothing under src/ includes from console/ (the stand-ins are not part of the program)"
        elif [ "$trank" -lt 0 ]; then
            rule="$target lies in a folder the layer table does not know"
        elif [ "$trank" -gt "$rank" ]; then
            rule="$name may not include from $tname, a layer above it ($ladder)"
        elif [ "$name" = widgets ] && [ "$trank" -ne 0 ] && [ "$tname" != widgets ]; then
            rule="widgets may include only from platform (and Qt), not from $tname"
        fi
        if [ -n "$rule" ]; then
            printf '%s:%s: #include "%s": %s\n' "$file" "$line" "$inc" "$rule"
            failures=$((failures + 1))
        fi
    done < <(awk '
        /^[ \t]*#[ \t]*include[ \t]*["<]/ {
            s = $0
            sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", s)
            sub(/[">].*$/, "", s)
            print FNR, s
        }' "$file")
done

for file in "${unknown[@]}"; do
    echo "$file: folder not in the layer table of scripts/check-layers.sh; give it its place ($ladder)"
    failures=$((failures + 1))
done

if [ "$failures" -gt 0 ]; then
    echo "check-layers: $failures include(s) break the layering (${#files[@]} files checked)"
    exit 1
fi
echo "check-layers: ${#files[@]} files, every include goes downward"
