#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#   pg-cluster.sh start DIR   makes a cluster in DIR (which must not hold one yet), starts it listening only
#                             on a Unix socket in DIR, and prints the connection string of its test
#                             database on standard output (the tests read it from VK_TEST_PG).
#   pg-cluster.sh stop DIR    stops it and removes DIR.
#   pg-cluster.sh with CMD... starts one in a temporary folder, runs CMD with VK_TEST_PG set, stops it
#                             however CMD ends, and exits with CMD's status.
# The server refuses to run as root, so under root it runs as an unprivileged system user (made when
# missing). Only the local socket is served, with trust authentication: nothing outside the machine's
# own users can reach it, and the socket's folder is readable by its owner and the caller only.
set -euo pipefail

action=${1:-}
if [ "$action" = with ]; then
  shift
  self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
  cluster=$(mktemp -d "${TMPDIR:-/tmp}/vk-pg.XXXXXX")
  trap 'bash "$self" stop "$cluster" || true' EXIT
  VK_TEST_PG=$(bash "$self" start "$cluster")
  export VK_TEST_PG
  status=0
  "$@" || status=$?
  exit $status
fi
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR | with CMD..." >&2
  exit 2
fi

pgbin=${VK_PG_BIN:-}
if [ -z "$pgbin" ]; then
  for candidate in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$candidate/initdb" ]; then
      pgbin=$candidate
      break
    fi
  done
fi
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "pg-cluster: no PostgreSQL server programs found (install postgresql-15)" >&2
  exit 1
fi

runas=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=${VK_PG_USER:-vktestpg}
  if ! id -u "$owner" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
  fi
  runas=(runuser -u "$owner" --)
fi

data=$dir/data
case $action in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  data=$dir/data
  if [ "$(id -u)" -eq 0 ]; then
    chown "$owner" "$dir"
  fi
  chmod 700 "$dir"
  # The server's user may not be able to read the caller's working folder.
  cd "$dir"
  "${runas[@]}" "$pgbin/initdb" -D "$data" -U "$owner" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
    >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  cat >>"$data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
unix_socket_permissions = 0700
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 100
EOF
  # Local socket only.
  printf 'local all all trust\n' >"$data/pg_hba.conf"
  "${runas[@]}" "$pgbin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 30 start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  "${runas[@]}" "$pgbin/createdb" -h "$dir" -U "$owner" vktest
  echo "postgresql:///vktest?host=$dir&user=$owner"
  ;;
stop)
  if [ -d "$data" ]; then
    cd "$dir"
    "${runas[@]}" "$pgbin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
