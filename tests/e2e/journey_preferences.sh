#!/usr/bin/env bash
# Journey: in Preferences the user enables the "volume up" hot key with a new key on the hot-key
# page, applies it and presses it, switches to the tray mode with only the options icon, and
# confirms with OK: the settings file holds all of it, and the hot key goes on working.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")
HOTKEYS=$((0x52E))

# A known start: volume 50 restored at start, step 5, no autostart changes.
start_and_wait "$folder"
close_and_wait "$LAST_PID"
put_byte "$ini" $((0x52D)) 0
put_byte "$ini" $((0x42C)) 1
put_int "$ini" 12 50
start_and_wait "$folder"
pid=$LAST_PID
main_title >/dev/null
show_main_window
focused() { wintool focus 2>/dev/null | tr -d '\r' | cut -d' ' -f3-; }

# Ctrl+P opens Preferences; Ctrl+Tab turns to the hot-key page, row 1 (Volume Up) selected.
xdotool key ctrl+p
wait_shown '^Preferences$' >/dev/null
sleep 0.5
xdotool key ctrl+Tab
sleep 0.5
# Tab to "Enabled" and tick it, on to the key field and press Page Up, on to Apply.
xdotool key Tab Tab
sleep 0.3
expect_eq "Tab reaches the Enabled box" "Hot Key Enabled" "$(focused)"
xdotool key space Tab Tab Tab Tab
sleep 0.3
xdotool key Prior
sleep 0.3
expect_eq "the key field takes Page Up" PgUp "$(focused)"
xdotool key Tab
sleep 0.3
expect_eq "Tab reaches Apply" "Apply Changes" "$(focused)"
xdotool key space
sleep 0.5
import -window root "$work/hotkey-page.png"
# The new hot key works while the dialog is open.
xdotool key ctrl+alt+Prior
sleep 0.5

# The System Tray page: from the classic mode down twice, to the options icon alone; Enter is OK.
xdotool key ctrl+Tab
sleep 0.5
xdotool key Tab Down Down
sleep 0.3
expect_eq "the last tray mode is chosen" "Single Tray Icon Mode 2" "$(focused)"
stamp=$(file_stamp "$ini")
xdotool key Return
check "OK saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the hot key is saved enabled" 1 "$(byte_at "$ini" "$HOTKEYS")"
expect_eq "with its new key" PgUp "$(string_at "$ini" $((HOTKEYS + 4)))"
expect_eq "and Ctrl + Alt" "1 1 0" "$(byte_at "$ini" $((HOTKEYS + 1))) $(byte_at "$ini" $((HOTKEYS + 2))) $(byte_at "$ini" $((HOTKEYS + 3)))"
expect_eq "the tray mode is saved" 3 "$(int_at "$ini" $((0x428)))"
expect_eq "the hot key raised the volume by one step" 55 "$(int_at "$ini" 12)"

# Only the options icon is left in the tray.
find_tray && sleep 0.5
tray_slot_picture 0 "$work/slot0.png"
tray_slot_picture 1 "$work/slot1.png"
colours() { convert "$1" -format %k info:; }
check "the tray shows one icon" test "$(colours "$work/slot0.png")" -gt 1 -a "$(colours "$work/slot1.png")" -eq 1

# The hot key again, after the dialog, then Exit (closing saves).
show_main_window
xdotool key ctrl+alt+Prior
sleep 0.5
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"
expect_eq "the hot key keeps working" 60 "$(int_at "$ini" 12)"
e2e_finish
