#!/usr/bin/env bash
# Takes screenshots of the real program on the embedded default catalogue
# under a virtual X server (Xvfb, 1600x1000x24) with a window manager
# (openbox), so that the window shows with its frame:
#   OUT.png           the main window at its own size
#   OUT-window.png    the same, cut to the window and its frame (docs/screenshot.png)
#   OUT-900x520.png   the same window made 900 x 520
#   OUT-unlock.png    the unlock dialog over it ("记录" → "编辑")
#   OUT-sorted.png    the grid sorted by "序号", descending (two clicks on the title)
#   OUT-find.png      the find dialog over it (Ctrl+F in the grid)
#   scripts/screenshot.sh [OUT.png]      (default: BUILD_DIR/screenshot.png)
# It also prints how far the dialogs' frames are from the screen's centre.
# BUILD_DIR as for the other scripts.
set -euo pipefail

SCRIPTS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/common.sh
source "$SCRIPTS/common.sh"

BUILD="$(torvenna_build_dir)"
OUT="${1:-$BUILD/screenshot.png}"
OUT_WINDOW="${OUT%.png}-window.png"
OUT_SMALL="${OUT%.png}-900x520.png"
OUT_UNLOCK="${OUT%.png}-unlock.png"
OUT_SORTED="${OUT%.png}-sorted.png"
OUT_FIND="${OUT%.png}-find.png"
PROGRAM="$BUILD/src/app/Projectlaws"
ADMIN="$BUILD/src/admin/torvenna-admin"
SCREEN_WIDTH=1600
SCREEN_HEIGHT=1000
# How long to wait for a window, and how long to let it paint once it shows.
WINDOW_TIMEOUT=30
SETTLE=2

# Installs what is missing and brings the two programs up to date.
"$SCRIPTS/setup.sh" screenshot
[ -x "$PROGRAM" ] || torvenna_die "$PROGRAM was not built"
[ -x "$ADMIN" ] || torvenna_die "$ADMIN was not built"
"$ADMIN" init-default </dev/null

# xwininfo prints a UTF-8 window title only in a UTF-8 locale, whatever the
# caller's (C when LANG is unset).
xwin() { LC_ALL=C.UTF-8 xwininfo "$@"; }

free_display() {
    local n
    for n in $(seq 90 199); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            printf '%s\n' "$n"
            return 0
        fi
    done
    return 1
}

XVFB_PID=''
WM_PID=''
PROGRAM_PID=''
stop() {
    if [ -n "$1" ]; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$PROGRAM_PID"
    stop "$WM_PID"
    stop "$XVFB_PID"
}
trap cleanup EXIT

# Waits until the command succeeds; gives up after WINDOW_TIMEOUT seconds.
wait_for() {
    local what="$1"
    shift
    for _ in $(seq 1 $((WINDOW_TIMEOUT * 10))); do
        "$@" >/dev/null 2>&1 && return 0
        if [ -n "$PROGRAM_PID" ] && ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
            torvenna_die "Projectlaws ended while waiting for $what"
        fi
        sleep 0.1
    done
    torvenna_die "no $what within ${WINDOW_TIMEOUT}s"
}

# The tools read and print titles in UTF-8 only with a locale that exists;
# Qt still follows the program's LANG.
xdo() { LANG=C.UTF-8 LC_ALL=C.UTF-8 xdotool "$@"; }
# The program's visible window whose title contains the text.
window_named() {
    local id
    for id in $(xdo search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null); do
        if LANG=C.UTF-8 LC_ALL=C.UTF-8 xprop -id "$id" _NET_WM_NAME 2>/dev/null |
            grep -qF -- "$1"; then
            printf '%s\n' "$id"
            return 0
        fi
    done
    return 1
}
has_window() { window_named "$1" >/dev/null; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Frame geometry of a managed window: "left top width height" on the screen.
frame_geometry() {
    local id="$1" info left top width height extents
    info="$(xwin -id "$id")"
    left="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    top="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    width="$(sed -n 's/.*Width: *//p' <<<"$info")"
    height="$(sed -n 's/.*Height: *//p' <<<"$info")"
    # left, right, top, bottom
    extents="$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')"
    IFS=, read -r el er et eb <<<"${extents:-0,0,0,0}"
    printf '%s %s %s %s\n' "$((left - el))" "$((top - et))" "$((width + el + er))" \
        "$((height + et + eb))"
}

DISPLAY_NUMBER="$(free_display)" || torvenna_die "no free X display number"
export DISPLAY=":$DISPLAY_NUMBER"
Xvfb "$DISPLAY" -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
wait_for "X server on $DISPLAY" xwin -root

openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
wait_for "window manager" wm_running

# The real platform, whatever the caller's environment says; dates in the
# office's Chinese format unless the caller chose a locale.
case "${LANG:-C}" in
    C | C.* | POSIX) SHOT_LANG=zh_CN.UTF-8 ;;
    *) SHOT_LANG="$LANG" ;;
esac
env -u QT_QPA_PLATFORM LANG="$SHOT_LANG" "$PROGRAM" &
PROGRAM_PID=$!

# Every window of the program has "Torvenna" in its title: the main window,
# or an error box when the catalogue cannot be reached.
wait_for "window" has_window 'Torvenna'
sleep "$SETTLE"
mkdir -p "$(dirname "$OUT")"
import -window root "$OUT"
torvenna_say "wrote $OUT"

MAIN="$(window_named 'Torvenna安全评价')" ||
    torvenna_die "the main window did not show (an error box instead?)"
read -r left top width height <<<"$(frame_geometry "$MAIN")"
convert "$OUT" -crop "${width}x${height}+${left}+${top}" +repage "$OUT_WINDOW"
torvenna_say "wrote $OUT_WINDOW"

xdo windowsize "$MAIN" 900 520
sleep "$SETTLE"
import -window root "$OUT_SMALL"
torvenna_say "wrote $OUT_SMALL"
xdo windowsize "$MAIN" 1370 668

# The menu "记录" is the first on the menu bar and "编辑" its one command.
sleep "$SETTLE"
xdo mousemove --window "$MAIN" 20 10 click 1
sleep 0.5
xdo mousemove --window "$MAIN" 40 36 click 1
wait_for "unlock dialog" has_window '请输入解锁密码'
sleep "$SETTLE"
import -window root "$OUT_UNLOCK"
torvenna_say "wrote $OUT_UNLOCK"

report_centre() {
    local left top width height
    read -r left top width height <<<"$(frame_geometry "$(window_named "$2")")"
    torvenna_say "$1 with its frame: ${width}x${height} at ${left},${top};" \
        "off the screen's centre by $((left + width / 2 - SCREEN_WIDTH / 2)),$((top + height / 2 - SCREEN_HEIGHT / 2))"
}
report_centre "unlock dialog" '请输入解锁密码'

# Esc leaves the unlock dialog; the title "序号" lies left in the grid's
# title row (the grid at 32,64 below the menu bar), two clicks sort descending.
xdo key Escape
sleep 0.5
for _ in 1 2; do
    xdo mousemove --window "$MAIN" 64 98 click 1
    sleep 0.3
done
sleep "$SETTLE"
import -window root "$OUT_SORTED"
torvenna_say "wrote $OUT_SORTED"

xdo key ctrl+f
wait_for "find dialog" has_window 'Find text'
sleep "$SETTLE"
import -window root "$OUT_FIND"
torvenna_say "wrote $OUT_FIND"
report_centre "find dialog" 'Find text'

