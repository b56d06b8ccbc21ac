#!/usr/bin/env bash
# The tests' throwaway databases, all under BUILD_DIR/test-env:
#   start   stops a server left from an earlier run, wipes test-env, starts a
#           fresh PostgreSQL 15 server on 127.0.0.1 (free port, its own socket
#           folder, a role "torvenna" with a random password, a UTF8 database
#           "torvenna") and writes the private ODBC configuration for it.
#   stop    stops that server by its postmaster PID and removes its data.
#   restart stops that server and starts it again on the same port with the
#           same data and password, so that the ODBC configuration stays valid
#           (for tests of a server that goes away).
#   status  tells whether it runs.
#   pair-start          starts a primary and a synchronous standby of it, both
#                       on 127.0.0.1 (free ports, in pair.env), with the catalogue
#                       table and a role "torvenna" (its own password, in pair.env).
#                       Needs start first.
#   pair-crash-primary  stops the primary at once (immediate shutdown, as a crash).
#   pair-promote        promotes the standby and lets it commit without a standby.
#   pair-stop           stops both and removes their data (stop does too).
# Source scripts/test-env.sh afterwards to get the tests' environment.
set -euo pipefail

# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PG_BIN=/usr/lib/postgresql/15/bin
BUILD="$(torvenna_build_dir)"
TEST_ENV="$BUILD/test-env"
STATE="$TEST_ENV/server.state" # where the server lives, for stop
SECRETS="$TEST_ENV/pg.env"     # port and password, mode 0600
PAIR_STATE="$TEST_ENV/pair.state"
PAIR_SECRETS="$TEST_ENV/pair.env"
ODBC_LOGS="$TEST_ENV/odbc-logs" # the drivers' logs

# PostgreSQL refuses to run as root: as root the server runs as "postgres".
if [ "$(id -u)" -eq 0 ]; then
    PG_USER=postgres
else
    PG_USER="$(id -un)"
fi

as_pg() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd / && runuser -u "$PG_USER" -- "$@")
    else
        "$@"
    fi
}

python() {
    if [ -x /usr/bin/python3 ]; then /usr/bin/python3 "$@"; else python3 "$@"; fi
}

free_port() {
    python -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

random_password() {
    python -c 'import secrets; print(secrets.token_hex(24))'
}

# A folder that the server's user owns and can reach; a build tree inside a
# private folder (mode 0700) cannot be reached by "postgres", so fall back to /tmp.
server_root() {
    local dir="$TEST_ENV/${1:-pg}"
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then
        chown "$PG_USER:" "$dir"
        if ! as_pg test -w "$dir" -a -x "$dir"; then
            rmdir "$dir"
            dir="$(mktemp -d /tmp/torvenna-test-pg.XXXXXX)"
            chown "$PG_USER:" "$dir"
        fi
    fi
    chmod 0700 "$dir"
    printf '%s\n' "$dir"
}

# Unix socket paths are limited to 107 bytes.
socket_dir() {
    local dir="$1/socket"
    if [ "${#dir}" -gt 80 ]; then
        dir="$(mktemp -d /tmp/torvenna-test-pgsock.XXXXXX)"
    else
        mkdir -p "$dir"
    fi
    [ "$(id -u)" -eq 0 ] && chown "$PG_USER:" "$dir"
    chmod 0700 "$dir"
    printf '%s\n' "$dir"
}

# The running postmaster's PID for a data folder, or nothing.
postmaster_pid() {
    local data="$1" pid
    [ -f "$data/postmaster.pid" ] || return 0
    pid="$(head -n 1 "$data/postmaster.pid" 2>/dev/null || true)"
    case "$pid" in '' | *[!0-9]*) return 0 ;; esac
    # Make sure the PID was not reused by an unrelated process.
    if [ -r "/proc/$pid/cmdline" ] && tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF -- "$data"; then
        printf '%s\n' "$pid"
    fi
}

# Fast shutdown of the postmaster of a data folder; waits until it has gone.
stop_postmaster() {
    local data="$1" pid i
    pid="$(postmaster_pid "$data")"
    [ -n "$pid" ] || return 0
    kill -INT "$pid" 2>/dev/null || true
    for ((i = 0; i < 300; i++)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    torvenna_say "PostgreSQL test server $pid did not stop; killing it"
    kill -QUIT "$pid" 2>/dev/null || true
    sleep 1
    kill -KILL "$pid" 2>/dev/null || true
}

stop_server() {
    stop_pair
    # Without the state file, still look in the usual place before anything is wiped.
    local PG_ROOT="$TEST_ENV/pg" PG_DATA="$TEST_ENV/pg/data" PG_SOCKET=''
    # shellcheck disable=SC1090
    [ -f "$STATE" ] && source "$STATE"
    [ -d "$PG_DATA" ] || [ -f "$STATE" ] || return 0
    stop_postmaster "$PG_DATA"
    rm -rf "$PG_DATA" "$SECRETS" "$TEST_ENV/tmp"
    case "$PG_ROOT" in /tmp/torvenna-test-pg.*)
        cp "$PG_ROOT/server.log" "$TEST_ENV/pg-server.log" 2>/dev/null || true
        rm -rf "$PG_ROOT"
        ;;
    esac
    case "$PG_SOCKET" in /tmp/torvenna-test-pgsock.*) rm -rf "$PG_SOCKET" ;; esac
    rm -f "$STATE"
}

# A driver's entry as Debian's package registered it in the system's
# odbcinst.ini, options and all, so that the tests meet what a user gets.
# psqlODBC's entries keep CommLog=1, which logs the close of every connection
# whatever the data source says: Logdir sends those logs into the build tree
# instead of /tmp.
system_driver_entry() {
    local name="$1" package="$2" entry
    entry="$(env -u ODBCSYSINI -u ODBCINSTINI odbcinst -q -d -n "$name" 2>/dev/null)" ||
        torvenna_die "ODBC driver $name is not registered (package $package)"
    printf '%s\n' "$entry"
    case "$name" in PostgreSQL*) printf 'Logdir=%s\n' "$ODBC_LOGS" ;; esac
    echo
}

# The PostgreSQL data source is the one recommended for a shared server:
# psqlODBC reads through a cursor 5,000 rows at a time (UseDeclareFetch=1)
# instead of keeping the whole result in its own memory.
write_odbc_config() {
    local port="$1"
    mkdir -p "$TEST_ENV/odbc" "$ODBC_LOGS"
    {
        system_driver_entry SQLite3 libsqliteodbc
        system_driver_entry "PostgreSQL ANSI" odbc-postgresql
        system_driver_entry "PostgreSQL Unicode" odbc-postgresql
    } >"$TEST_ENV/odbc/odbcinst.ini"
    # No system DSNs: only the test DSNs below are seen.
    : >"$TEST_ENV/odbc/odbc.ini"
    cat >"$TEST_ENV/odbc.ini" <<EOF
[TorvennaTestSQLite]
Driver=SQLite3
Database=$TEST_ENV/catalogue.db
NoCreat=0

[TorvennaTestSQLiteMissing]
Driver=SQLite3
Database=$TEST_ENV/missing.db
NoCreat=1

[TorvennaTestPG]
Driver=PostgreSQL ANSI
Servername=127.0.0.1
Port=$port
Database=torvenna
BoolsAsChar=0
TextAsLongVarchar=0
UnknownsAsLongVarchar=0
MaxVarcharSize=1000
UseDeclareFetch=1
Fetch=5000
ConnSettings=SET client_encoding TO 'UTF8'
CommLog=0
Debug=0
EOF
}

start_server() {
    local pg_root pg_data pg_socket port password superuser_password attempt started=''
    [ -x "$PG_BIN/initdb" ] || torvenna_die "PostgreSQL 15 is not installed ($PG_BIN); run scripts/setup.sh test"
    id -u "$PG_USER" >/dev/null 2>&1 || torvenna_die "no user $PG_USER to run the PostgreSQL test server"

    stop_server
    rm -rf "$TEST_ENV"
    mkdir -p "$TEST_ENV"
    pg_root="$(server_root)"
    pg_data="$pg_root/data"
    pg_socket="$(socket_dir "$pg_root")"
    printf 'PG_ROOT=%q\nPG_DATA=%q\nPG_SOCKET=%q\n' "$pg_root" "$pg_data" "$pg_socket" >"$STATE"

    as_pg "$PG_BIN/initdb" -D "$pg_data" -E UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 >"$pg_root/initdb.log" 2>&1 ||
        {
            cat "$pg_root/initdb.log" >&2
            torvenna_die "initdb failed"
        }

    # Loopback only, a socket folder of its own; durability is not needed here.
    local socket_conf="${pg_socket//"'"/"''"}"
    as_pg tee -a "$pg_data/postgresql.conf" >/dev/null <<EOF

listen_addresses = '127.0.0.1'
unix_socket_directories = '$socket_conf'
unix_socket_permissions = 0700
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

    # A free port can be taken by someone else before the server binds it: retry.
    for attempt in 1 2 3 4 5; do
        port="$(free_port)"
        if as_pg "$PG_BIN/pg_ctl" -D "$pg_data" -l "$pg_root/server.log" -w -t 60 -s \
            -o "-p $port" start </dev/null; then
            started=1
            break
        fi
        torvenna_say "PostgreSQL test server did not start on port $port (attempt $attempt)"
    done
    if [ -z "$started" ]; then
        tail -n 20 "$pg_root/server.log" >&2 || true
        torvenna_die "PostgreSQL test server did not start"
    fi

    password="$(random_password)"
    # For the tests of the server's own rights: what "sudo -u postgres" gives an administrator.
    superuser_password="$(random_password)"
    # The password travels on a pipe: never on a command line or in a file others can read.
    printf '%s\n' \
        "CREATE ROLE torvenna LOGIN PASSWORD '$password';" \
        "CREATE ROLE torvenna_super SUPERUSER LOGIN PASSWORD '$superuser_password';" \
        "CREATE DATABASE torvenna OWNER torvenna ENCODING 'UTF8' TEMPLATE template0;" |
        as_pg "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg_socket" -p "$port" \
            -U "$PG_USER" -d postgres >/dev/null

    (
        umask 077
        printf 'TORVENNA_TEST_PG_PORT=%q\nTORVENNA_TEST_PG_PASSWORD=%q\nTORVENNA_TEST_PG_SUPERUSER_PASSWORD=%q\n' \
            "$port" "$password" "$superuser_password" >"$SECRETS"
    )
    write_odbc_config "$port"
    torvenna_say "PostgreSQL test server runs on 127.0.0.1:$port"
}

restart_server() {
    # The secrets file brings the password along with the port: local keeps it
    # out of this shell's globals, although nothing here reads it.
    # shellcheck disable=SC2034
    local PG_ROOT='' PG_DATA='' PG_SOCKET='' TORVENNA_TEST_PG_PORT='' TORVENNA_TEST_PG_PASSWORD=''
    if [ ! -f "$STATE" ] || [ ! -f "$SECRETS" ]; then
        torvenna_die "no test server to restart: run start first"
    fi
    # shellcheck disable=SC1090
    source "$STATE"
    # shellcheck disable=SC1090
    source "$SECRETS"
    stop_postmaster "$PG_DATA"
    as_pg "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_ROOT/server.log" -w -t 60 -s \
        -o "-p $TORVENNA_TEST_PG_PORT" start </dev/null ||
        torvenna_die "PostgreSQL test server did not start again on port $TORVENNA_TEST_PG_PORT"
}

status_server() {
    local PG_DATA='' pid=''
    if [ -f "$STATE" ]; then
        # shellcheck disable=SC1090
        source "$STATE"
        pid="$(postmaster_pid "$PG_DATA")"
    fi
    if [ -n "$pid" ]; then
        echo "running (postmaster PID $pid, data in $PG_DATA)"
    else
        echo "not running"
        return 3
    fi
}

# --- A primary and its synchronous standby -------------------------------------

# Starts the server of a data folder on a free port (retried: someone else may
# take the port first) and prints the port.
start_on_free_port() {
    local data="$1" log="$2" port attempt
    for attempt in 1 2 3 4 5; do
        port="$(free_port)"
        if as_pg "$PG_BIN/pg_ctl" -D "$data" -l "$log" -w -t 60 -s -o "-p $port" start </dev/null >&2; then
            printf '%s\n' "$port"
            return 0
        fi
        torvenna_say "PostgreSQL test server did not start on port $port (attempt $attempt)"
    done
    tail -n 20 "$log" >&2 || true
    return 1
}

# psql as the servers' superuser over the pair's socket: pair_psql PORT [options].
pair_psql() {
    local port="$1"
    shift
    as_pg "$PG_BIN/psql" -X -q -A -t -v ON_ERROR_STOP=1 -h "$PAIR_SOCKET" -p "$port" \
        -U "$PG_USER" -d postgres "$@"
}

# Waits until the query answers 1 on the server of the port.
pair_wait_for() {
    local port="$1" sql="$2" i
    for ((i = 0; i < 300; i++)); do
        [ "$(pair_psql "$port" -c "$sql")" = 1 ] && return 0
        sleep 0.1
    done
    torvenna_die "the standby pair did not reach the state: $sql"
}

load_pair_state() {
    if [ ! -f "$PAIR_STATE" ] || [ ! -f "$PAIR_SECRETS" ]; then
        torvenna_die "no standby pair: run pair-start first"
    fi
    # shellcheck disable=SC1090
    source "$PAIR_STATE"
    # shellcheck disable=SC1090
    source "$PAIR_SECRETS"
}

start_pair() {
    local pair_root primary standby primary_port standby_port password
    [ -f "$STATE" ] || torvenna_die "no test server: run start before pair-start"
    stop_pair
    pair_root="$(server_root pair)"
    primary="$pair_root/primary"
    standby="$pair_root/standby"
    PAIR_SOCKET="$(socket_dir "$pair_root")"
    printf 'PAIR_ROOT=%q\nPAIR_SOCKET=%q\nPAIR_PRIMARY=%q\nPAIR_STANDBY=%q\n' \
        "$pair_root" "$PAIR_SOCKET" "$primary" "$standby" >"$PAIR_STATE"

    as_pg "$PG_BIN/initdb" -D "$primary" -E UTF8 --locale=C.UTF-8 \
        --auth-local=peer --auth-host=scram-sha-256 >"$pair_root/initdb.log" 2>&1 ||
        {
            cat "$pair_root/initdb.log" >&2
            torvenna_die "initdb failed"
        }
    # Commits wait for the standby (synchronous_commit stays on); the data
    # folders need no durability of their own here.
    as_pg tee -a "$primary/postgresql.conf" >/dev/null <<EOF

listen_addresses = '127.0.0.1'
unix_socket_directories = '${PAIR_SOCKET//"'"/"''"}'
unix_socket_permissions = 0700
fsync = off
full_page_writes = off
EOF
    primary_port="$(start_on_free_port "$primary" "$pair_root/primary.log")" ||
        torvenna_die "the primary did not start"

    password="$(random_password)"
    # The password travels on a pipe; the table belongs to the role, as on the test server.
    {
        printf '%s\n' \
            "CREATE ROLE torvenna LOGIN PASSWORD '$password';" \
            "CREATE DATABASE torvenna OWNER torvenna ENCODING 'UTF8' TEMPLATE template0;" \
            '\c torvenna' \
            'SET ROLE torvenna;'
        cat "$TORVENNA_ROOT/data/schema-postgresql.sql"
    } | pair_psql "$primary_port" >/dev/null

    # The standby: a base backup that knows its way to the primary (-R).
    as_pg "$PG_BIN/pg_basebackup" -D "$standby" -R -X stream --checkpoint=fast -h "$PAIR_SOCKET" \
        -p "$primary_port" -U "$PG_USER" >"$pair_root/basebackup.log" 2>&1 ||
        {
            cat "$pair_root/basebackup.log" >&2
            torvenna_die "pg_basebackup failed"
        }
    standby_port="$(start_on_free_port "$standby" "$pair_root/standby.log")" ||
        torvenna_die "the standby did not start"
    pair_wait_for "$primary_port" "SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'"
    # Only now: a synchronous primary without its standby makes every commit wait.
    pair_psql "$primary_port" -c "ALTER SYSTEM SET synchronous_standby_names = '*'" \
        -c "SELECT pg_reload_conf()" >/dev/null
    pair_wait_for "$primary_port" "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'"

    (
        umask 077
        printf 'TORVENNA_TEST_PAIR_PRIMARY_PORT=%q\nTORVENNA_TEST_PAIR_STANDBY_PORT=%q\nTORVENNA_TEST_PAIR_PASSWORD=%q\n' \
            "$primary_port" "$standby_port" "$password" >"$PAIR_SECRETS"
    )
    torvenna_say "primary on 127.0.0.1:$primary_port, synchronous standby on 127.0.0.1:$standby_port"
}

crash_primary() {
    load_pair_state
    as_pg "$PG_BIN/pg_ctl" -D "$PAIR_PRIMARY" -m immediate -w -s stop </dev/null
}

promote_standby() {
    load_pair_state
    as_pg "$PG_BIN/pg_ctl" -D "$PAIR_STANDBY" -w -s promote </dev/null
    # It took the primary's wish for a synchronous standby along: with no
    # standby of its own, every commit would wait for ever.
    pair_psql "$TORVENNA_TEST_PAIR_STANDBY_PORT" -c "ALTER SYSTEM RESET synchronous_standby_names" \
        -c "SELECT pg_reload_conf()" >/dev/null
}

stop_pair() {
    local PAIR_ROOT='' PAIR_SOCKET='' PAIR_PRIMARY='' PAIR_STANDBY=''
    [ -f "$PAIR_STATE" ] || return 0
    # shellcheck disable=SC1090
    source "$PAIR_STATE"
    [ -z "$PAIR_STANDBY" ] || stop_postmaster "$PAIR_STANDBY"
    [ -z "$PAIR_PRIMARY" ] || stop_postmaster "$PAIR_PRIMARY"
    case "$PAIR_ROOT" in "$TEST_ENV/pair" | /tmp/torvenna-test-pg.*) rm -rf "$PAIR_ROOT" ;; esac
    case "$PAIR_SOCKET" in /tmp/torvenna-test-pgsock.*) rm -rf "$PAIR_SOCKET" ;; esac
    rm -f "$PAIR_STATE" "$PAIR_SECRETS"
}

case "${1:-}" in
    start) start_server ;;
    stop) stop_server ;;
    restart) restart_server ;;
    status) status_server ;;
    pair-start) start_pair ;;
    pair-crash-primary) crash_primary ;;
    pair-promote) promote_standby ;;
    pair-stop) stop_pair ;;
    *)
        echo "usage: ${0##*/} start|stop|restart|status|pair-start|pair-crash-primary|pair-promote|pair-stop" >&2
        exit 2
        ;;
esac
