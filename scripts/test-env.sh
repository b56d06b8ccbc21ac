# shellcheck shell=bash
# The tests' environment, for running one test binary by hand:
#   scripts/pg-test-server.sh start
#   source scripts/test-env.sh
#   build/tests/data/<test binary>
#   scripts/pg-test-server.sh stop
# scripts/test.sh sources it too. BUILD_DIR as for the other scripts.

torvenna_test_env() {
    local root build test_env
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)" || return 1
    build="${BUILD_DIR:-build}"
    case "$build" in
        /*) ;;
        *) build="$root/$build" ;;
    esac
    test_env="${build%/}/test-env"

    if [ ! -f "$test_env/odbc.ini" ] || [ ! -f "$test_env/pg.env" ]; then
        echo "test-env.sh: no test server in $test_env: run scripts/pg-test-server.sh start first" >&2
        return 1
    fi

    # Never the user's own ODBC files, settings or data.
    export ODBCSYSINI="$test_env/odbc"
    export ODBCINI="$test_env/odbc.ini"
    export XDG_CONFIG_HOME="$test_env/config"
    export XDG_DATA_HOME="$test_env/data"
    export XDG_CACHE_HOME="$test_env/cache"
    export XDG_RUNTIME_DIR="$test_env/runtime"
    # Temporary files too (QTemporaryDir, mktemp): a test that is interrupted
    # leaves its settings and passwords here, where the next start wipes them.
    export TMPDIR="$test_env/tmp"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
    chmod 0700 "$XDG_RUNTIME_DIR" "$TMPDIR" # Qt ignores a runtime folder that others can enter
    # A desktop's screen, larger than the main window (the platform's own is 800 x 800).
    export QT_QPA_PLATFORM="offscreen:configfile=$root/tests/support/screens/1600x1000.json"

    export TORVENNA_TEST_SQLITE_DSN=TorvennaTestSQLite
    export TORVENNA_TEST_SQLITE_FILE="$test_env/catalogue.db"
    export TORVENNA_TEST_SQLITE_MISSING_DSN=TorvennaTestSQLiteMissing
    export TORVENNA_TEST_SQLITE_MISSING_FILE="$test_env/missing.db"
    export TORVENNA_TEST_PG_DSN=TorvennaTestPG
    export TORVENNA_TEST_PG_USER=torvenna
    # A superuser, for tests of the server's own rights (as "sudo -u postgres" for an administrator).
    export TORVENNA_TEST_PG_SUPERUSER=torvenna_super
    # Where the drivers' entries send psqlODBC's logs.
    export TORVENNA_TEST_ODBC_LOGS="$test_env/odbc-logs"
    # For tests that restart the server: BUILD_DIR=$TORVENNA_TEST_BUILD_DIR scripts/pg-test-server.sh restart
    export TORVENNA_TEST_BUILD_DIR="$build"

    # The password file is private to its owner.
    # shellcheck disable=SC1091
    source "$test_env/pg.env" || return 1
    export TORVENNA_TEST_PG_PORT TORVENNA_TEST_PG_PASSWORD TORVENNA_TEST_PG_SUPERUSER_PASSWORD
}

if torvenna_test_env; then
    unset -f torvenna_test_env
else
    unset -f torvenna_test_env
    return 1
fi
