# Throwaway PostgreSQL 15 cluster and ODBC configuration for the migration
# tests. Source it from bash; needs root (the server runs as `postgres`).
#   pg_start DIR           initdb + start a cluster in DIR on a free port
#   pg_psql SQL            run SQL as the superuser in database $PG_DB
#   pg_stop                stop the cluster started by pg_start
#   odbc_config DIR DSN... write odbcinst.ini/odbc.ini in DIR (one data source
#                          per name, all on $PG_DB) and export ODBCSYSINI/ODBCINI;
#                          unixODBC traces every call into DIR/trace.log

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
PSQLODBC_SO=${PSQLODBC_SO:-/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so}
PG_DB=${PG_DB:-testdb}

free_port() {  # first port >= $1 with nothing listening on 127.0.0.1
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

pg_start() {  # DIR: fresh, under a path the postgres user can traverse
  PG_DIR=$1
  PG_PORT=$(free_port 54320)
  chown postgres:postgres "$PG_DIR" && chmod 700 "$PG_DIR" || return 1
  runuser -u postgres -- "$PGBIN/initdb" -D "$PG_DIR/data" -U postgres -A trust \
      -E UTF8 --locale=C.UTF-8 --no-sync >"$PG_DIR/initdb.log" 2>&1 \
    || { cat "$PG_DIR/initdb.log" >&2; return 1; }
  runuser -u postgres -- "$PGBIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
      -o "-p $PG_PORT -c listen_addresses=127.0.0.1 -c unix_socket_directories=$PG_DIR -c fsync=off -c full_page_writes=off" \
      start >/dev/null \
    || { cat "$PG_DIR/server.log" >&2; return 1; }
  pg_psql "CREATE DATABASE $PG_DB" postgres
}

pg_psql() {  # SQL [DB]
  PGOPTIONS="-c client_min_messages=warning" "$PGBIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PG_PORT" -U postgres \
      -d "${2:-$PG_DB}" -c "$1"
}

pg_stop() {
  [[ -n "${PG_DIR:-}" && -f "$PG_DIR/data/postmaster.pid" ]] || return 0
  runuser -u postgres -- "$PGBIN/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null
}

odbc_config() {  # DIR DSN...
  local dir=$1 name
  shift
  mkdir -p "$dir"
  export ODBCSYSINI=$dir ODBCINI=$dir/odbc.ini
  cat >"$dir/odbcinst.ini" <<INI
[ODBC]
Trace=Yes
TraceFile=$dir/trace.log

[PostgreSQL Unicode]
Driver=$PSQLODBC_SO
INI
  : >"$ODBCINI"
  for name in "$@"; do
    # A connection without a user id takes the user from Username=.
    cat >>"$ODBCINI" <<INI
[$name]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$PG_PORT
Database=$PG_DB
Username=postgres
Password=
SSLmode=disable

INI
  done
}
