#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster on a loopback port.
# The cluster lives in a temporary folder and is removed afterwards.
# The command sees VELMOR_TEST_POSTGRES_URL.
set -euo pipefail

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$pgbin/initdb" ] || { echo "PostgreSQL bulunamadı (postgresql paketi gerekli)" >&2; exit 1; }

dir=$(mktemp -d /tmp/velmor-pg.XXXXXX)
port=$(( 20000 + RANDOM % 20000 ))
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$dir"
  as_pg=(runuser -u postgres --)
fi

cleanup() {
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

"${as_pg[@]}" "$pgbin/initdb" -D "$dir/data" -U velmor --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=200" start >/dev/null

export VELMOR_TEST_POSTGRES_URL="postgresql://velmor@127.0.0.1:$port/postgres"
"$@"
