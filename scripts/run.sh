#!/usr/bin/env bash
# The run command: installs what running needs and is missing, builds the two
# programs, creates the embedded default catalogue on first use and starts
# the program.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/common.sh
source "$SCRIPTS/common.sh"

"$SCRIPTS/setup.sh" run

BUILD="$(torvenna_build_dir)"
ADMIN="$BUILD/src/admin/torvenna-admin"
PROGRAM="$BUILD/src/app/Projectlaws"

[ -x "$ADMIN" ] || torvenna_die "$ADMIN was not built"
[ -x "$PROGRAM" ] || torvenna_die "$PROGRAM was not built"

# Does nothing when the catalogue already exists; asks for the unlock
# password only when standard input is a terminal. Done before the display
# is looked at, so that a first run over SSH leaves everything ready.
"$ADMIN" init-default

# Qt would abort without a window system; a platform chosen by the caller
# (QT_QPA_PLATFORM, e.g. offscreen or vnc) needs none.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    torvenna_die "Projectlaws needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set);" \
        "the build, the catalogue, its data source and the settings are ready:" \
        "run $0 again from a terminal of the desktop"
fi

exec "$PROGRAM"
