#!/usr/bin/env bash
# Runs sefxupd712 against a throwaway PostgreSQL 15 cluster reached through
# unixODBC and psqlODBC, with a stub `sefx` first on PATH that records its
# arguments. Usage: run_pg_tests.sh PATH-TO-sefxupd712
# Needs root and the packages of scripts/packages/migrate.txt. Exits 0 when
# every case passes, 77 (skipped) when not run as root, 1 otherwise.
set -uo pipefail

program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/pg_cluster.sh"

if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: the test cluster is started as the postgres user, which needs root"
  exit 77
fi
for needed in "$PGBIN/initdb" "$PGBIN/psql" "$PSQLODBC_SO"; do
  if [[ ! -e "$needed" ]]; then
    echo "missing $needed: run scripts/install-deps.sh" >&2
    exit 1
  fi
done

# The postgres user must be able to reach the cluster directory inside.
work=$(mktemp -d /tmp/sefxupd712-test.XXXXXX)
chmod 755 "$work"
trap 'pg_stop; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$work/pg"
pg_start "$work/pg" >/dev/null || { echo "cannot start the test cluster" >&2; exit 1; }

LONG_DSN=ABCDEFGHIJKLMNOPQRS   # 19 characters, the longest name the program uses
odbc_config "$work/odbc" TESTDB "$LONG_DSN"

# The stub administration command: records its arguments, writes a line to
# the shared console, creates the index's new file (so a deletion after the
# command would show) and fails (its status must not matter).
mkdir "$work/bin"
cat >"$work/bin/sefx" <<'STUB'
#!/bin/sh
printf '[%s]' "$@" >>"$SEFX_LOG"
echo >>"$SEFX_LOG"
echo "stub sefx: $*"
: >"$INDEX_ROOT/$3.rebuilt"
exit 3
STUB
chmod 755 "$work/bin/sefx"

export INDEX_ROOT=$work/idx SEFX_LOG=$work/sefx.log
failures=0
current=""

fail() {
  echo "FAIL [$current]: $*"
  failures=$((failures + 1))
}

expect_eq() {  # WHAT EXPECTED ACTUAL
  [[ "$2" == "$3" ]] || fail "$1: expected <$2>, got <$3>"
}

expect_file_eq() {  # WHAT EXPECTED-FILE ACTUAL-FILE
  diff -u "$2" "$3" >"$work/diff" || { fail "$1 differs:"; cat "$work/diff"; }
}

expect_exists() { for f in "$@"; do [[ -e "$f" ]] || fail "$f should exist"; done; }
expect_gone() { for f in "$@"; do [[ ! -e "$f" ]] || fail "$f should be deleted"; done; }

# --- the catalog and the index files -----------------------------------------

sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

# reset_catalog [ID DIRECTORY]...: a fresh SEFX schema whose FPCOLUMN table
# lists the given indexes in this order; DIRECTORY "NULL" stores a NULL.
reset_catalog() {
  local sql="DROP SCHEMA IF EXISTS sefx CASCADE; CREATE SCHEMA sefx;
    CREATE TABLE sefx.fpcolumn (id CHAR(9) PRIMARY KEY, directory VARCHAR(1024));"
  while (($# >= 2)); do
    local directory=NULL
    [[ "$2" != NULL ]] && directory=$(sql_quote "$2")
    sql+=" INSERT INTO sefx.fpcolumn VALUES ($(sql_quote "$1"), $directory);"
    shift 2
  done
  pg_psql "$sql" || fail "cannot set up the catalog"
}

make_files() { for f in "$@"; do mkdir -p "$(dirname "$f")" && : >"$f"; done; }

# --- running the program -------------------------------------------------------

# run ARG...: runs the program in $work/cwd; sets STATUS and leaves OUT, ERR,
# the stub's log and the unixODBC trace in files.
OUT=$work/out ERR=$work/err TRACE=$work/odbc/trace.log
run() {
  rm -f "$INDEX_ROOT"/*.rebuilt
  mkdir -p "$work/cwd" "$INDEX_ROOT"
  : >"$SEFX_LOG"
  : >"$TRACE"
  (cd "$work/cwd" && PATH="$work/bin:$PATH" "$program" "$@") >"$OUT" 2>"$ERR"
  STATUS=$?
}

# The ODBC calls of the last run, one line each with the details that matter.
odbc_calls() {
  awk '
    /^\[ODBC\]/ { split($0, f, "]\\["); name = f[4]; sub(/\.c$/, "", name); next }
    /^\t\tEntry:/ { if (call != "") print call; call = name; next }
    /^\t\tExit:/ { next }
    /^\t\t\t(Handle Type|Option|Completion Type|Attribute|Value|Server Name|User Name|Authentication) = / {
      line = $0; sub(/^\t\t\t/, "", line); call = call " " line }
    END { if (call != "") print call }' "$TRACE" | grep -v -E '^(SQLGetDiagRec|SQLGetInfo|__)'
}

stub_calls() { cat "$SEFX_LOG"; }

# --- expected console texts ------------------------------------------------------

message() { printf '\n    %s\n' "$1"; }
failure() { message "$1"; message "Corvo Sefira migration program failed."; }
usage() { message "Please use the following syntax to start the migration:"; failure "sefxupd712 database-name"; }
warning() {
  message "WARNING:  The following statement cannot be processed:  "
  printf '\n{%s}\n' "$1"
  message "Check if the specified object already exists. "
}
PARAMETERS="OUT totalDocs INTEGER, IN searchTerm VARCHAR(2000), IN maxHitCount INTEGER, \
IN maxIntermHitCount INTEGER, IN startRowNum INTEGER, IN maxRowsToReturn INTEGER, \
IN indexname CHAR(50), IN index_directory CHAR(100), IN tmp_directory CHAR(100), \
IN sqlStatement VARCHAR(500), IN rankOper INTEGER, IN dataSource INTEGER, OUT wordCounts CHAR(250)"
procedure_ddl() {
  echo "CREATE PROCEDURE $1 ($PARAMETERS) SPECIFIC $2 RESULT SETS 1 LANGUAGE C" \
       "PARAMETER STYLE CORVODARI FENCED EXTERNAL NAME 'qsproc!$1'"
}
TABLE_DDL="CREATE TABLE SEFX.FPNUMBER (ID CHAR(9) NOT NULL, COLNAME VARCHAR(256) NOT NULL, \
CONSTRAINT SEFXFK1 FOREIGN KEY (ID) REFERENCES SEFX.FPCOLUMN ON DELETE CASCADE)"
# PostgreSQL accepts the table but not the procedures' DDL.
procedure_warnings() {
  warning "$(procedure_ddl textSearch_r TEXTSEARCH_R)"
  warning "$(procedure_ddl textSearch_rt TEXTSEARCH_RT)"
}
all_warnings() { warning "$TABLE_DDL"; procedure_warnings; }
migrated() {  # ID DATABASE: the program's line and the stub's output
  printf "\n Migrate index %s using command: 'sefx update index %s DATABASE %s' \n" "$1" "$1" "$2"
  echo "stub sefx: update index $1 DATABASE $2"
}
stub_line() { echo "[update][index][$1][DATABASE][$2]"; }

FINAL_RELEASE="SQLFreeHandle Handle Type = 3
SQLDisconnect
SQLFreeHandle Handle Type = 2
SQLFreeHandle Handle Type = 1"

# --- cases -----------------------------------------------------------------------

case_wrong_argument_count() {
  local arguments
  for arguments in "" "testdb other"; do
    run $arguments
    expect_eq "status for '$arguments'" 1 "$STATUS"
    usage >"$work/expected"
    expect_file_eq "output for '$arguments'" "$work/expected" "$OUT"
    expect_eq "ODBC calls for '$arguments'" "" "$(odbc_calls)"
    expect_eq "commands for '$arguments'" "" "$(stub_calls)"
  done
}

# Lower-case name, short identifiers, deletion by prefix, a directory value
# without a trailing separator and a missing directory; then a second run.
case_migrates_every_index_and_reruns() {
  local idx=$INDEX_ROOT
  reset_catalog ABCDEFGHI "$idx/" SHORT "$idx/" NOSEP "$idx/sub" GONE "$work/absent/"
  local doomed=("$idx/ABCDEFGHI.dat" "$idx/ABCDEFGHI.k01" "$idx/SHORT.dat" "$idx/SHORT.x.y"
                "$idx/subNOSEP.dat")
  local kept=("$idx/ABCDEFGHIX.dat" "$idx/SHORT    .dat" "$idx/SHORTER.dat" "$idx/short.dat"
              "$idx/SHORT" "$idx/sub/NOSEP.dat" "$idx/other.txt")
  local pass
  for pass in first second; do
    make_files "${doomed[@]}" "${kept[@]}"
    run testdb
    expect_eq "$pass run status" 100 "$STATUS"
    {
      if [[ $pass == first ]]; then procedure_warnings; else all_warnings; fi
      migrated ABCDEFGHI TESTDB; migrated SHORT TESTDB; migrated NOSEP TESTDB; migrated GONE TESTDB
    } >"$work/expected"
    expect_file_eq "$pass run output" "$work/expected" "$OUT"
    expect_eq "$pass run commands" "$(stub_line ABCDEFGHI TESTDB; stub_line SHORT TESTDB
      stub_line NOSEP TESTDB; stub_line GONE TESTDB)" "$(stub_calls)"
    expect_gone "${doomed[@]}"
    expect_exists "${kept[@]}" "$idx/ABCDEFGHI.rebuilt" "$idx/SHORT.rebuilt"
    expect_eq "$pass run connection" \
      "SQLConnect Server Name = [TESTDB][length = 6 (SQL_NTS)] User Name = [NULL] Authentication = [NULL]" \
      "$(odbc_calls | grep '^SQLConnect')"
    expect_eq "$pass run auto-commit" "SQLSetConnectAttr Attribute = SQL_ATTR_AUTOCOMMIT Value = 0x1" \
      "$(odbc_calls | grep '^SQLSetConnectAttr')"
    expect_eq "$pass run ending" "SQLEndTran Completion Type = 0
SQLFreeStmt Option = 0
SQLFreeStmt Option = 2
$FINAL_RELEASE" "$(odbc_calls | tail -n 7)"
  done
  expect_eq "FPNUMBER columns" "id|character|9|NO
colname|character varying|256|NO" "$(pg_psql "SELECT column_name, data_type, character_maximum_length,
    is_nullable FROM information_schema.columns WHERE table_schema = 'sefx' AND table_name = 'fpnumber'
    ORDER BY ordinal_position")"
  pg_psql "INSERT INTO sefx.fpnumber VALUES ('NOSUCHIDX', 'c')" 2>/dev/null \
    && fail "FPNUMBER accepts an identifier the catalog does not list"
  pg_psql "INSERT INTO sefx.fpnumber VALUES ('SHORT', 'c'); DELETE FROM sefx.fpcolumn WHERE id = 'SHORT'" \
    || fail "cannot fill FPNUMBER"
  expect_eq "rows left after the catalog row went" 0 "$(pg_psql "SELECT count(*) FROM sefx.fpnumber")"
}

case_empty_catalog() {
  reset_catalog
  run testdb
  expect_eq status 100 "$STATUS"
  procedure_warnings >"$work/expected"
  expect_file_eq output "$work/expected" "$OUT"
  expect_eq commands "" "$(stub_calls)"
  expect_eq "commit" "SQLEndTran Completion Type = 0" "$(odbc_calls | grep '^SQLEndTran')"
}

case_long_database_name_is_cut() {
  reset_catalog ONE "$INDEX_ROOT/"
  run abcdefghijklmnopqrsTUVWXYZ
  expect_eq status 100 "$STATUS"
  expect_eq commands "$(stub_line ONE "$LONG_DSN")" "$(stub_calls)"
  expect_eq connection "SQLConnect Server Name = [$LONG_DSN][length = 19 (SQL_NTS)] User Name = [NULL] Authentication = [NULL]" \
    "$(odbc_calls | grep '^SQLConnect')"
}

# An identifier or directory that would lead the deletion elsewhere stops the
# run: the index before it is migrated, the one after it is not touched.
case_unsafe_catalog_values() {
  local idx=$INDEX_ROOT long_dir
  long_dir="$work/$(printf 'd%.0s' {1..200})/"
  # What the long directory's first 127 characters plus the identifier name.
  local cut_target="${long_dir:0:127}LONG.dat"
  local row id directory reason planted
  local table=(
    "../evil|$idx/|The index identifier '../evil' cannot be used in a file name: it contains a '/'.|$work/evil.dat"
    "a/b|$idx/|The index identifier 'a/b' cannot be used in a file name: it contains a '/'.|$idx/a/b.dat"
    "..|$idx/|The index identifier '..' cannot be used in a file name: it is a directory name.|$idx/...dat"
    ".|$idx/|The index identifier '.' cannot be used in a file name: it is a directory name.|$idx/..dat"
    " LEAD|$idx/|The index identifier '' cannot be used in a file name: it is empty.|$idx/.dat"
    "LONG|$long_dir|The directory of index LONG is longer than 127 characters.|$cut_target"
    "NODIR|NULL|The directory of index NODIR is NULL.|$work/cwd/NODIR.dat"
  )
  for row in "${table[@]}"; do
    IFS='|' read -r id directory reason planted <<<"$row"
    current="unsafe catalog value '$id' '${directory:0:40}'"
    reset_catalog BEFORE "$idx/" "$id" "$directory" AFTER "$idx/"
    make_files "$planted" "$idx/BEFORE.dat" "$idx/AFTER.dat"
    run testdb
    expect_eq status 1 "$STATUS"
    { procedure_warnings; migrated BEFORE TESTDB; failure "$reason"; } >"$work/expected"
    expect_file_eq output "$work/expected" "$OUT"
    expect_eq commands "$(stub_line BEFORE TESTDB)" "$(stub_calls)"
    expect_gone "$idx/BEFORE.dat"
    expect_exists "$planted" "$idx/AFTER.dat"
    rm -f "$planted"
  done
}

# A directory value of exactly the buffer's 127 characters is used whole.
case_longest_directory() {
  local directory="$work/"
  directory+=$(printf 'e%.0s' $(seq $((126 - ${#directory}))))/
  expect_eq "directory length" 127 "${#directory}"
  reset_catalog EDGE "$directory"
  make_files "${directory}EDGE.dat" "${directory}EDGEX.dat"
  run testdb
  expect_eq status 100 "$STATUS"
  expect_gone "${directory}EDGE.dat"
  expect_exists "${directory}EDGEX.dat"
  expect_eq commands "$(stub_line EDGE TESTDB)" "$(stub_calls)"
}

case_missing_catalog_table() {
  pg_psql "DROP SCHEMA IF EXISTS sefx CASCADE" || fail "cannot drop the catalog"
  run testdb
  expect_eq status 1 "$STATUS"
  { all_warnings; message "Error while processing SQLExecDirect() call."
    failure "The Statement SELECT ID FROM SEFX.FPCOLUMN failed."; } >"$work/expected"
  expect_file_eq output "$work/expected" "$OUT"
  expect_eq "release order" "$FINAL_RELEASE" "$(odbc_calls | tail -n 4)"
}

case_unknown_data_source() {
  reset_catalog ONE "$INDEX_ROOT/"
  run nosuchdb
  expect_eq status 1 "$STATUS"
  failure "Error while connecting to the database." >"$work/expected"
  expect_file_eq output "$work/expected" "$OUT"
  grep -q 'IM002' "$ERR" || fail "no data-source diagnostic on standard error: $(cat "$ERR")"
  expect_eq "release order" "SQLConnect Server Name = [NOSUCHDB][length = 8 (SQL_NTS)] User Name = [NULL] Authentication = [NULL]
SQLFreeHandle Handle Type = 2
SQLFreeHandle Handle Type = 1" "$(odbc_calls | tail -n 3)"
  expect_eq commands "" "$(stub_calls)"
}

cases=(
  case_wrong_argument_count
  case_migrates_every_index_and_reruns
  case_empty_catalog
  case_long_database_name_is_cut
  case_unsafe_catalog_values
  case_longest_directory
  case_missing_catalog_table
  case_unknown_data_source
)
for name in "${cases[@]}"; do
  current=$name
  before=$failures
  "$name"
  if ((failures == before)); then echo "ok   $name"; else echo "FAIL $name"; fi
done

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all migration cases passed"
