#!/usr/bin/env bash
# The console companion from a script's side. Without the program it does the job itself: it
# answers, writes no settings and starts no tray program. With the program running the command
# goes to it: the window's title and slider, the tray hint and the level display follow. Each
# outcome has its own exit code and one line on stderr; a companion whose elevation differs from
# the program's is told so (Wine runs every program as administrator; the limited token linked to
# it plays a program that was not).
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
cp "$E2E_BIN/lvcmd.exe" "$folder/"
out=$folder/../out.txt
err=$folder/../err.txt

# lvcmd <argument...>: runs the companion from the program folder; its output in $out and $err,
# its exit code returned.
lvcmd() {
  wine "$folder/lvcmd.exe" "$@" >"$out" 2>"$err"
}
# limited <exe> <argument...>: runs a program of the folder with the limited token.
limited() {
  wintool limited "$(wine winepath -w "$folder/$1" 2>/dev/null | tr -d '\r')" "${@:2}"
}
limited_lvcmd() {
  limited lvcmd.exe "$@" >"$out" 2>"$err"
}
code_of() {
  "$@"
  echo $?
}
out_has() { grep -qF -- "$1" "$out"; }
# err_is_one_line <text>: stderr is one line holding the text, stdout empty.
err_is_one_line() {
  [[ $(wc -l <"$err") == 1 && ! -s $out ]] && grep -qF -- "$1" "$err"
}
# exit_codes <label>: each kind of error answers its own code and one line.
exit_codes() {
  local label=$1
  expect_eq "$label: an unknown command is bad usage (2)" 2 "$(code_of lvcmd frobnicate)"
  check "$label: ... told in one line" err_is_one_line 'unknown command "frobnicate"'
  expect_eq "$label: no such line (3)" 3 "$(code_of lvcmd volume 'no such line' 10)"
  check "$label: ... told in one line" err_is_one_line 'no line is named "no such line"'
  expect_eq "$label: Windows' default devices under winmm: refused (5)" 5 \
    "$(code_of lvcmd output Speakers)"
  check "$label: ... told in one line" err_is_one_line "only through Core Audio"
}

# ---- without the program ----------------------------------------------------------------------

expect_eq "help: exit code 0" 0 "$(code_of lvcmd --help)"
check "help: shows the usage and the exit codes" out_has "Usage: lvcmd"
expect_eq "alone: status answers (0)" 0 "$(code_of lvcmd status)"
check "alone: the status names the line and says it is there" out_has "present: yes"
expect_eq "alone: a volume change is done (0)" 0 "$(code_of lvcmd --json volume 30)"
check "alone: the JSON reply gives the level read back" out_has '"volume":30'
expect_eq "alone: list answers (0)" 0 "$(code_of lvcmd list)"
check "alone: the line under control is marked" grep -q '^\* ' "$out"
exit_codes alone
expect_eq "alone: choose needs the program (4)" 4 "$(code_of lvcmd choose 'Null Output')"
check "alone: ... told in one line" err_is_one_line "Lorvanquil is not running"
check "alone: no settings file appears" test ! -e "$folder/lorvanquil.ini"
check "alone: no options file appears" test ! -e "$folder/lorvanquil.options"
check "alone: the tray program was not started" sh -c "! wine '$E2E_BIN/wintool.exe' find $FORM_CLASS"
expect_eq "alone: the folder holds the two programs only" "lorvanquil.exe lvcmd.exe" \
  "$(cd "$folder" && echo *)"

# ---- with the program running -----------------------------------------------------------------

start_and_wait "$folder"
pid=$!
tray=$(find_tray) || not_ok "the tray icons appear"
hint() {
  xdotool mousemove 600 500
  point_at_tray_slot "$tray" 0
  wintool text tooltips_class32 2>/dev/null | tr -d '\r'
}
hint_is() { [[ $(hint) == "$1"* ]]; }

expect_eq "running: volume 20 is done (0)" 0 "$(code_of lvcmd volume 20)"
check "running: the reply gives the new level" out_has "volume: 20"
check "running: the window's slider follows" volume_slider eq 20
check "running: the window's title follows" retry 30 title_matches ' - 20%$'
check "running: the tray hint follows" retry 30 hint_is "Volume - 20%"
check "running: the level display shows, as for a hot key" wintool visible Lorvanquil.LevelDisplay

check "running: the level display hides by itself" retry 30 sh -c \
  "! wine '$E2E_BIN/wintool.exe' visible Lorvanquil.LevelDisplay"
expect_eq "running: a quiet change is done (0)" 0 "$(code_of lvcmd --quiet volume +10)"
check "running: ... and shows no level display" sh -c \
  "! wine '$E2E_BIN/wintool.exe' visible Lorvanquil.LevelDisplay"
check "running: ... the slider follows" volume_slider eq 30
expect_eq "running: status answers (0)" 0 "$(code_of lvcmd --json status)"
check "running: the program's line under control, at its level" out_has '"controlled":true'
check "running: ... the level set" out_has '"volume":30'
exit_codes running

# choose: the device's number from the list, then the record after the program saved.
lvcmd list
device=$(sed -n 's/^[* ] Null Output  *\([0-9]*\):0:-1$/\1/p' "$out" | head -1)
expect_eq "running: choose is done (0)" 0 "$(code_of lvcmd choose 'Null Output')"
lvcmd status
check "running: status names the chosen device" out_has "device: Null Output"
level=$(sed -n 's/^volume: //p' "$out")
check "running: the hint gives the chosen line's level" retry 30 hint_is "Volume - $level%"

# A program that does not answer (stopped), then one whose elevation differs.
kill -STOP "$pid"
expect_eq "running: a stopped program does not answer (4)" 4 "$(code_of lvcmd status)"
check "running: ... told in one line" err_is_one_line "does not answer"
kill -CONT "$pid"
expect_eq "running: answering again (0)" 0 "$(code_of lvcmd status)"
expect_eq "elevation: a companion not run as administrator is refused (5)" 5 \
  "$(code_of limited_lvcmd volume 5)"
check "elevation: ... told in one line" err_is_one_line "runs as administrator"
lvcmd status
check "elevation: ... and the level stays" sh -c "! grep -qx 'volume: 5' '$out'"

close_and_wait "$pid"
expect_eq "running: the program ends with exit code 0" 0 "$?"
check "running: the settings file is written at the end" test -f "$folder/lorvanquil.ini"
expect_eq "running: the chosen device is in the record" "$device" \
  "$(int_at "$folder/lorvanquil.ini" "$OFFSET_LINE_MIXER")"

# The program run without administrator rights, the companion with them.
limited lorvanquil.exe >/dev/null 2>&1 &
E2E_PIDS+=("$!")
lpid=$!
check "elevation: the limited program starts" wait_started_up 2
expect_eq "elevation: a companion run as administrator is refused (5)" 5 "$(code_of lvcmd status)"
check "elevation: ... told in one line" err_is_one_line "this command runs as administrator"
wintool close "$FORM_CLASS" >/dev/null 2>&1
wait_exit "$lpid" >/dev/null

e2e_finish
