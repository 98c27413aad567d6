#!/usr/bin/env bash
# Checks that the harness brings up X, sound and Wine, and that harness_stop leaves nothing behind.
# Usage: tests/harness/selftest.sh [state-dir]   (default: a fresh dir under build/)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/harness/wine-env.sh
source "$here/wine-env.sh"

fail() {
    echo "selftest: FAIL: $*" >&2
    exit 1
}

tmpstate=""
if [[ $# -ge 1 ]]; then
    state=$1
else
    mkdir -p "$root/build"
    tmpstate=$(mktemp -d "$root/build/harness-selftest.XXXXXX")
    state=$tmpstate
fi

harness_start "$state"

[[ $DISPLAY == "$HARNESS_DISPLAY" && -n $DISPLAY ]] || fail "DISPLAY not exported"
xdotool getdisplaygeometry >/dev/null || fail "display $DISPLAY does not answer"
# awk reads all input: grep -q could end the pipe early and pipefail would report that.
pactl list short sinks | awk '$2 == "nullsink" {f = 1} END {exit !f}' || fail "no nullsink"
pactl list short sources | awk '$2 == "nullsrc" {f = 1} END {exit !f}' || fail "no nullsrc"
out=$(wine cmd /c echo hi 2>/dev/null | tr -d '\r')
[[ $out == hi ]] || fail "wine cmd printed '$out'"
[[ -f $WINEPREFIX/drive_c/windows/Fonts/tahoma.ttf ]] || fail "tahoma.ttf not in the prefix"

xvfb=$HARNESS_XVFB_PID pulse=$HARNESS_PULSE_PID prefix=$WINEPREFIX
harness_stop

# A pid that is gone or only a zombie waiting for init to reap it counts as ended.
running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}
if running "$xvfb"; then fail "Xvfb $xvfb still running"; fi
if running "$pulse"; then fail "pulseaudio $pulse still running"; fi
# Wine's server for a prefix works in .../server-<dev>-<inode> of the prefix dir (hex).
serverdir=server-$(stat -c '%D' "$prefix")-$(printf '%x' "$(stat -c '%i' "$prefix")")
leftover=""
for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    if [[ $pid == "$$" ]] || ! running "$pid"; then continue; fi
    cwd=$(readlink "$p/cwd" 2>/dev/null) || cwd=""
    if [[ $cwd == */"$serverdir" ]] ||
        tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -x "WINEPREFIX=$prefix" >/dev/null; then
        leftover+=" $pid($(tr '\0' ' ' 2>/dev/null <"$p/cmdline"))"
    fi
done
[[ -z $leftover ]] || fail "processes left in the prefix:$leftover"

# Calling it twice is harmless.
harness_stop
# A fresh prefix is ~700 MB; keep it only when it failed (for its logs).
if [[ -n $tmpstate ]]; then
    rm -rf "$tmpstate"
fi
echo "harness ok"
