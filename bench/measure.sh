#!/usr/bin/env bash
# Times vk-bench's list, fill, filter, startup, scan and transfer on a site of many entries, RUNS rounds
# (5 by default), the commands interleaved within each round, and prints each one's median and range of
# the whole process's wall time and its peak memory. With PEER set to a folder made by make-kdbx.sh,
# keepassxc-cli ls -R and search join each round and the ratios are printed.
#
#   build/bin/zuvo site create /tmp/big && build/bin/vk-bench populate /tmp/big 100000
#   bash bench/measure.sh /tmp/big                     # about a minute on two idle cores
#   PEER=/tmp/peer bash bench/measure.sh /tmp/big 5    # with the peer tool (a few minutes more)
#
# transfer moves the 25,000 HOME entries to WEB SITE; the data file is copied first and put back after
# each transfer, untimed, so every round moves the same entries. A site whose data lies on a server
# (zuvo site create DIR --server CONNINFO) has no data file: give its connection string in SERVER
# (SERVER=CONNINFO bash bench/measure.sh DIR); the entries' encoded categories are kept in a table of the
# site's schema before the first round (bench_keep, dropped at the end) and put back after each transfer,
# untimed, with one UPDATE through psql. VK_BENCH chooses the program
# (build/bin/vk-bench by default); BEFORE=another/vk-bench runs that one too in each round, for a
# before-and-after table from the same rounds (copy build/bin, with its plugins folder, before building
# the change); NICE=1 runs everything at nice -n -20 (as root).
set -euo pipefail
site=${1:?usage: measure.sh SITE [RUNS]}
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${VK_BENCH:-$root/build/bin/vk-bench}
peer=${PEER:-}
prefix=()
[ "${NICE:-0}" = 1 ] && prefix=(nice -n -20)
export QT_QPA_PLATFORM=offscreen
[ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR=$(mktemp -d)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
data="$site/zvkdfsc.mdb"
server=0
if [ -f "$data" ]; then
  cp -p "$data" "$out/data.copy"
else
  server=1
  [ -n "${SERVER:-}" ] || {
    echo "$site holds no data file: set SERVER to the connection string of the site's data" >&2
    exit 2
  }
  psql() { command psql -X -q -v ON_ERROR_STOP=1 "$SERVER" "$@"; }
  psql -c 'SET client_min_messages = warning' -c 'DROP TABLE IF EXISTS bench_keep' -c 'CREATE TABLE bench_keep AS SELECT pnum, scat FROM pdf' \
    -c 'ALTER TABLE bench_keep ADD PRIMARY KEY (pnum)'
  trap 'psql -c "DROP TABLE IF EXISTS bench_keep" || true; rm -rf "$out"' EXIT
fi

# run NAME COMMAND...: one timed run; appends "wall_s peak_MB" to $out/NAME
run() {
  local name=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$out/mem" "${prefix[@]}" "$@" >"$out/stdout" 2>"$out/stderr" || {
    echo "$name failed:" >&2
    cat "$out/stderr" >&2
    exit 1
  }
  end=$(date +%s.%N)
  echo "$start $end $(tail -1 "$out/mem")" | awk '{printf "%.4f %.1f\n", $2 - $1, $3 / 1024}' >>"$out/$name"
  case $name in
  filter*) grep -o 'filter: [0-9.]*' "$out/stderr" | awk '{print $2}' >>"$out/$name-ms" ;;
  fill*) grep -o 'model [0-9.]*' "$out/stderr" | awk '{print $2}' >>"$out/$name-model-ms" ;;
  esac
}

kind="a folder site"
[ "$server" = 0 ] || kind="a server site"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; $runs rounds on $kind"
# round PROGRAM SUFFIX: one run of each command
round() {
  run "list$2" "$1" list "$site"
  run "fill$2" "$1" fill "$site"
  run "filter$2" "$1" filter "$site" BANK
  run "startup$2" "$1" startup "$site"
  run "scan$2" "$1" scan "$site" BANK
  run "transfer$2" "$1" transfer "$site" HOME 'WEB SITE'
  restore
}

# Puts the moved entries back, untimed: the file copy, or the kept categories on a server.
restore() {
  if [ "$server" = 0 ]; then
    cp -p "$out/data.copy" "$data"
  else
    psql -c 'UPDATE pdf SET scat = k.scat FROM bench_keep k WHERE pdf.pnum = k.pnum AND pdf.scat::text <> k.scat::text'
  fi
}

for ((i = 1; i <= runs; i++)); do
  round "$bench" ""
  [ -z "${BEFORE:-}" ] || round "$BEFORE" -before
  if [ -n "$peer" ]; then
    run peer-ls keepassxc-cli ls -R -q --no-password --key-file "$peer/peer.key" "$peer/peer.kdbx"
    run peer-search keepassxc-cli search -q --no-password --key-file "$peer/peer.key" "$peer/peer.kdbx" BANK
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# median FILE [COLUMN]: the median of a column (1 by default)
median() { awk -v c="${2:-1}" '{print $c}' "$1" | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
range() { awk -v c="${2:-1}" '{print $c}' "$1" | sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%.3f-%.3f\n", lo, hi}'; }

printf '%-16s %10s %16s %10s\n' measure median range peak_MB
for name in list fill filter startup scan transfer; do
  for suffix in "" -before; do
    [ -f "$out/$name$suffix" ] || continue
    printf '%-16s %9.3fs %16s %10s\n' "$name$suffix" "$(median "$out/$name$suffix")" "$(range "$out/$name$suffix")" \
      "$(median "$out/$name$suffix" 2)"
  done
done
for name in peer-ls peer-search; do
  [ -f "$out/$name" ] || continue
  printf '%-16s %9.3fs %16s %10s\n' "$name" "$(median "$out/$name")" "$(range "$out/$name")" "$(median "$out/$name" 2)"
done
for suffix in "" -before; do
  [ -f "$out/filter$suffix-ms" ] || continue
  echo "filter$suffix BANK, one keystroke (median of 20 per run): median $(median "$out/filter$suffix-ms") ms," \
    "range $(range "$out/filter$suffix-ms"); fill$suffix, the model's part: median $(median "$out/fill$suffix-model-ms") ms"
done
if [ -n "$peer" ]; then
  awk -v a="$(median "$out/list")" -v b="$(median "$out/peer-ls")" 'BEGIN {printf "ratio list / keepassxc-cli ls: %.3f\n", a / b}'
  awk -v a="$(median "$out/startup")" -v b="$(median "$out/peer-ls")" 'BEGIN {printf "ratio startup / keepassxc-cli ls: %.3f\n", a / b}'
  awk -v a="$(median "$out/scan")" -v b="$(median "$out/peer-search")" 'BEGIN {printf "ratio scan / keepassxc-cli search: %.3f\n", a / b}'
fi
