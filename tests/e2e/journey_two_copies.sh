#!/usr/bin/env bash
# Journey: starting the program while it already runs. By default the second copy is refused
# with its message and the first runs on; with "allow multiple copies" set, the second copy
# runs, and the hot keys it shares with the first are switched off in it and saved so.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

MOD_CTRL_ALT=3
VK_UP=38
VK_DOWN=40
VK_LEFT=37

first=$(new_program_folder first)
second=$(new_program_folder second)

# The user starts the program, then starts it again.
start_and_wait "$first"
first_pid=$!
start_program "$first"
refused_pid=$!
expect_eq "the second start shows the message" "Lorvanquil already running!" \
  "$(wintool msgbox-text Lorvanquil 30000)"
check "the user dismisses the message with OK" wintool msgbox-ok Lorvanquil 30000
wait_exit "$refused_pid"
expect_eq "the refused copy ends with exit code 0" 0 "$?"
check "the refused copy wrote no settings" test ! -e "$first/lorvanquil.ini"
check "the first copy runs on" kill -0 "$first_pid"
close_and_wait "$first_pid"
expect_eq "the first copy ends with exit code 0" 0 "$?"

# Each copy has its own folder and settings. The first uses Ctrl+Alt+Up and Ctrl+Alt+Down; the
# second allows several copies and wants Ctrl+Alt+Up (taken) and Ctrl+Alt+Left (free).
ini1=$first/lorvanquil.ini
ini2=$second/lorvanquil.ini
cp "$ini1" "$ini2"
for ini in "$ini1" "$ini2"; do put_byte "$ini" "$OFFSET_LAUNCH_AT_STARTUP" 0; done
put_byte "$ini1" "$(hot_key_at 1)" 1
put_byte "$ini1" "$(hot_key_at 2)" 1
put_byte "$ini2" "$OFFSET_ALLOW_MULTIPLE_COPIES" 1
put_byte "$ini2" "$(hot_key_at 1)" 1
put_byte "$ini2" "$(hot_key_at 3)" 1

start_and_wait "$first"
first_pid=$!
first_window=$(wintool windows "$FORM_CLASS" | tr -d '\r')
# held_elsewhere <vk>: another program cannot register Ctrl+Alt+<vk> (someone holds it).
held_elsewhere() { ! wintool hotkey-hold "$MOD_CTRL_ALT" "$1" 0; }
check "the first copy holds Ctrl+Alt+Up" held_elsewhere "$VK_UP"

start_program "$second"
second_pid=$!
# other_window: a main window other than the first copy's; prints its handle.
other_window() { wintool windows "$FORM_CLASS" 2>/dev/null | tr -d '\r' | grep -vxF "$first_window"; }
second_window=$(retry 30 other_window)
check "the second copy makes its own main window" test -n "$second_window"
# Started up, a copy that had a message to give at start would be showing its box by now.
check "the second copy starts up beside the first, its icons after the first copy's" \
  wait_started_up 4
check "the second copy starts without a message" no_msgbox Lorvanquil
check "the second copy runs" kill -0 "$second_pid"
check "the first copy still runs" kill -0 "$first_pid"
check "Ctrl+Alt+Left is held by the second copy" held_elsewhere "$VK_LEFT"
check "Ctrl+Alt+Down stays with the first copy" held_elsewhere "$VK_DOWN"

# The user closes the second copy: its shared hot key is saved switched off.
stamp=$(file_stamp "$ini2")
wintool close-window "$second_window" >/dev/null
wait_exit "$second_pid"
expect_eq "the second copy ends with exit code 0" 0 "$?"
check "the second copy saved its settings" test "$(file_stamp "$ini2")" != "$stamp"
expect_eq "its Ctrl+Alt+Up is saved switched off" 0 "$(byte_at "$ini2" "$(hot_key_at 1)")"
expect_eq "its Ctrl+Alt+Left stays switched on" 1 "$(byte_at "$ini2" "$(hot_key_at 3)")"
check "closing it released Ctrl+Alt+Left" wintool hotkey-hold "$MOD_CTRL_ALT" "$VK_LEFT" 0
check "the first copy still holds Ctrl+Alt+Up" held_elsewhere "$VK_UP"

close_and_wait "$first_pid"
expect_eq "the first copy ends with exit code 0" 0 "$?"
expect_eq "the first copy keeps Ctrl+Alt+Up" 1 "$(byte_at "$ini1" "$(hot_key_at 1)")"
expect_eq "the first copy keeps Ctrl+Alt+Down" 1 "$(byte_at "$ini1" "$(hot_key_at 2)")"
e2e_finish
