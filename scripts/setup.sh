#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and that are missing, then
# configures the project with CMake and Ninja in BUILD_DIR (default: build/)
# and builds what that purpose needs:
#   setup.sh run          the two programs (the run command)
#   setup.sh test         everything, with the test tools (the test command; the default)
#   setup.sh screenshot   the two programs, with a virtual X server (scripts/screenshot.sh)
#   setup.sh package      the programs and their installed files, with the tools
#                         that make the Debian package (scripts/package.sh)
#   setup.sh develop      as test
#   setup.sh --packages PURPOSE   lists the Debian packages of PURPOSE, one a line
# Safe to run again: it installs and rebuilds only what is out of date.
set -euo pipefail

# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Building the two programs, and what they load or start at run time: the ODBC
# driver manager (loaded by name) and the drivers, odbcinst (registers the
# user's data source), xdg-open (opens documents; without a desktop
# environment it asks file for a local document's type), the Song face that
# the window's font resolves to and Qt's own translations (the standard
# dialogs in the user's language). Qt's CMake files look for libxkbcommon's
# (and report it missing on every configure without it). The admin tool reads
# Excel 97-2003 workbooks with FreeXL and CSV with libcsv, and writes its
# backup files with SQLite's own library.
RUN_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev unixodbc-dev libsodium-dev
    libfreexl-dev libcsv-dev libsqlite3-dev
    libodbc2 libsqliteodbc odbc-postgresql odbcinst xdg-utils file fonts-arphic-uming
    qt6-translations-l10n libfreexl1 libcsv3 libsqlite3-0
)
# The programs under a virtual X server with a window manager, and its screenshots.
SCREENSHOT_PACKAGES=(xvfb xauth x11-utils imagemagick openbox xdotool)
# The Debian package: dpkg-shlibdeps finds the binaries' dependencies (with
# file, which running needs already).
PACKAGE_PACKAGES=(dpkg-dev)
# The tests: the throwaway PostgreSQL server (scripts/pg-test-server.sh, which
# also needs python3), the reader of exported files, the writer of Excel
# workbooks that the import reads, the session bus that a bare X session would
# start, the checks of the package and its files, and the checks of the
# scripts and of the C++ sources' format.
TEST_PACKAGES=(
    postgresql-15 python3 python3-xlrd python3-xlwt
    dbus-x11
    lintian desktop-file-utils appstream
    shellcheck clang-format
)
# The window benchmark (bench/bench_window): the X client libraries it watches
# the program's windows and types with.
BENCH_PACKAGES=(libxcb1-dev libxcb-damage0-dev libxcb-xtest0-dev)

packages_of() {
    case "$1" in
        run) printf '%s\n' "${RUN_PACKAGES[@]}" ;;
        screenshot) printf '%s\n' "${RUN_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}" ;;
        package) printf '%s\n' "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" ;;
        test)
            printf '%s\n' "${RUN_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}" \
                "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
            ;;
        develop) packages_of test ;;
        *) return 1 ;;
    esac
}

# The build options a purpose sets; the others keep the build folder's own.
# The test command builds with warnings as errors.
options_of() {
    case "$1" in
        test | develop) printf '%s\n' -DTORVENNA_WERROR=ON ;;
    esac
}

# Whether the build folder's cache holds every option (-DNAME=VALUE) given.
cache_has() {
    local cache="$1/CMakeCache.txt" option name value
    shift
    for option in "$@"; do
        name="${option#-D}"
        value="${name#*=}"
        name="${name%%=*}"
        grep -Eq "^${name}:[A-Z]+=${value}\$" "$cache" 2>/dev/null || return 1
    done
}

# What each purpose builds; empty means everything.
targets_of() {
    case "$1" in
        run | screenshot) printf '%s\n' Projectlaws torvenna-admin ;;
        package) printf '%s\n' Projectlaws torvenna-admin torvenna_install_files ;;
    esac
}

usage() {
    echo "usage: ${0##*/} [run|test|screenshot|package|develop]" >&2
    echo "       ${0##*/} --packages run|test|screenshot|package|develop" >&2
    exit 2
}

missing_packages() {
    local pkg status
    for pkg in "${PACKAGES[@]}"; do
        status="$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)"
        [ "$status" = installed ] || printf '%s\n' "$pkg"
    done
}

# The command for an administrator, on lines short enough to copy: the
# package names wrapped, each line but the last ending in a backslash.
install_command() {
    local line='    apt-get update && apt-get install -y --no-install-recommends' pkg
    for pkg in "${MISSING[@]}"; do
        if [ $((${#line} + ${#pkg} + 3)) -gt 78 ]; then
            printf '%s \\\n' "$line"
            line="        $pkg"
        else
            line="$line $pkg"
        fi
    done
    printf '%s\n' "$line"
}

cannot_install() {
    torvenna_say "cannot install ${#MISSING[@]} packages: $1"
    torvenna_say "an administrator can install them as root with this command:"
    printf '\n%s\n\n' "$(install_command)" >&2
    exit 1
}

# Whether this user may install, found out once before anything is asked or
# installed: root may; otherwise sudo must let the user run apt-get. sudo is
# asked for its password once at most, and only on a terminal; the answer
# stays valid for the installation that follows.
INSTALL_REFUSED=''
check_install_right() {
    [ "$(id -u)" -eq 0 ] && return 0
    if ! command -v sudo >/dev/null 2>&1; then
        INSTALL_REFUSED="not root, and no sudo"
        return 1
    fi
    local answer
    answer="$(LC_ALL=C sudo -n -l apt-get 2>&1)" && return 0
    case "$answer" in
        *"password is required"*)
            if [ ! -t 0 ]; then
                INSTALL_REFUSED="sudo needs a password, no terminal"
                return 1
            fi
            torvenna_say "${#MISSING[@]} Debian packages are missing; asking sudo whether they may be installed"
            # sudo's own notices (a mistyped password) stay on the terminal.
            sudo -l apt-get >/dev/null && return 0
            ;;
    esac
    INSTALL_REFUSED="sudo does not allow apt-get"
    return 1
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

# Where the set-up writes what apt-get, CMake and the compiler print; the
# terminal gets what is installed and built, and the end of the log when a
# step fails.
SETUP_LOG=''
start_log() {
    local build_dir
    build_dir="$(torvenna_build_dir)"
    mkdir -p "$build_dir"
    SETUP_LOG="$build_dir/setup.log"
    : >"$SETUP_LOG"
}

# Runs a step with its output in the log (with -e in force inside it).
# LOG_TAIL=no keeps a failure quiet, for a step that is tried again.
logged() {
    local status=0
    set +e
    (
        set -e
        "$@"
    ) >>"$SETUP_LOG" 2>&1 </dev/null
    status=$?
    set -e
    if [ "$status" -ne 0 ] && [ "${LOG_TAIL:-}" != no ]; then
        torvenna_say "failed; the end of $SETUP_LOG:"
        tail -n 25 "$SETUP_LOG" | sed 's/^/    /' >&2
    fi
    return "$status"
}

apt_get() {
    logged as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -q "$@"
}

apt_update() {
    torvenna_say "updating the package lists"
    apt_get update
}

# Debian's PostgreSQL package creates and starts a cluster "main" on port 5432
# at its first installation. The tests bring their own server, so while the
# package is installed here a drop-in tells it not to; nothing stays behind.
PG_NO_CLUSTER_DIR=/etc/postgresql-common/createcluster.d
PG_NO_CLUSTER="$PG_NO_CLUSTER_DIR/torvenna-setup-no-main-cluster.conf"
PG_NO_CLUSTER_DIR_MADE=''

suppress_main_cluster() {
    [ -d "$PG_NO_CLUSTER_DIR" ] || PG_NO_CLUSTER_DIR_MADE=yes
    as_root mkdir -p "$PG_NO_CLUSTER_DIR"
    printf '%s\n' '# Only while scripts/setup.sh installs PostgreSQL for the tests.' \
        'create_main_cluster = false' | as_root tee "$PG_NO_CLUSTER" >/dev/null
}

restore_main_cluster() {
    as_root rm -f "$PG_NO_CLUSTER"
    if [ -n "$PG_NO_CLUSTER_DIR_MADE" ]; then
        as_root rmdir "$PG_NO_CLUSTER_DIR" 2>/dev/null || true
    fi
}

install_missing() {
    mapfile -t MISSING < <(missing_packages)
    [ "${#MISSING[@]}" -eq 0 ] && return 0
    check_install_right || cannot_install "$INSTALL_REFUSED"
    torvenna_say "installing ${#MISSING[@]} Debian packages: ${MISSING[*]}"

    local pg=''
    case " ${MISSING[*]} " in *" postgresql-15 "*) pg=yes ;; esac
    if [ -n "$pg" ]; then
        suppress_main_cluster || cannot_install "the PostgreSQL installation cannot be prepared"
        trap restore_main_cluster EXIT
    fi

    # A fresh machine has no package lists yet: every name would be unknown.
    if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
        apt_update || cannot_install "the package lists cannot be updated"
    fi
    if ! LOG_TAIL=no apt_get install -y --no-install-recommends "${MISSING[@]}"; then
        # Usually package lists that are out of date.
        torvenna_say "install failed; updating the package lists and trying again"
        { apt_update && apt_get install -y --no-install-recommends "${MISSING[@]}"; } ||
            cannot_install "the installation failed"
    fi

    if [ -n "$pg" ]; then
        restore_main_cluster
        trap - EXIT
    fi
    torvenna_say "installed"
}

build() {
    local build_dir
    build_dir="$(torvenna_build_dir)"
    local options=()
    mapfile -t options < <(options_of "$PURPOSE")
    # Configure when there is no build file yet (first run, or a configure
    # that failed) or the purpose's options are not yet set; later changes
    # to CMakeLists.txt re-run it by themselves.
    if [ ! -f "$build_dir/build.ninja" ] || ! cache_has "$build_dir" "${options[@]}"; then
        local generator=()
        [ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
        cmake -S "$TORVENNA_ROOT" -B "$build_dir" "${generator[@]}" "${options[@]}"
    fi
    local targets=()
    mapfile -t targets < <(targets_of "$PURPOSE")
    if [ "${#targets[@]}" -eq 0 ]; then
        cmake --build "$build_dir"
    else
        cmake --build "$build_dir" --target "${targets[@]}"
    fi
}

if [ "${1:-}" = --packages ]; then
    [ "$#" -eq 2 ] || usage
    packages_of "$2" || usage
    exit 0
fi
[ "$#" -le 1 ] || usage
PURPOSE="${1:-test}"
mapfile -t PACKAGES < <(packages_of "$PURPOSE" || true)
[ "${#PACKAGES[@]}" -gt 0 ] || usage

start_log
install_missing
mapfile -t BUILT < <(targets_of "$PURPOSE")
torvenna_say "building ${BUILT[*]:-everything} in $(torvenna_build_dir)"
logged build
torvenna_say "built"
