#!/usr/bin/env bash
# Global hot keys of the real program: an enabled one moves the volume when its keys are pressed,
# and one whose keys another program holds is switched off at start and saved so.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini

hot_key_settings "$folder" # Ctrl + Alt + Up enabled
put_byte "$ini" "$(hot_key_at 3)" 1 # Ctrl + Alt + Left, enabled

# Another program holds Ctrl + Alt + Left.
held=$(mktemp)
wine "$E2E_BIN/wintool.exe" hotkey-hold 3 37 120000 >"$held" 2>&1 &
E2E_PIDS+=("$!")
check "another program holds Ctrl+Alt+Left" retry 30 grep -q held "$held"

start_and_wait "$folder"
pid=$!
# Wine delivers hot keys while one of its windows has the keyboard focus: show and focus ours.
show_main_window
w=$(main_window)
# Three presses of Ctrl+Alt+Up at a step of 5 from the restored 50; each moves the slider.
press_and_wait_change "$w" ctrl+alt+Up
press_and_wait_change "$w" ctrl+alt+Up ctrl+alt+Up
stamp=$(file_stamp "$ini")
xdotool key Escape # Hide, which saves
check "hiding saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the saved volume is the one the hot keys set" 65 "$(int_at "$ini" "$OFFSET_VOLUME")"
expect_eq "hot key 1 stays enabled" 1 "$(byte_at "$ini" "$(hot_key_at 1)")"
expect_eq "hot key 3, held elsewhere, is saved disabled" 0 "$(byte_at "$ini" "$(hot_key_at 3)")"
check "no message box was shown" bash -c "! xdotool search --name '^Lorvanquil$'"

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
rm -f "$held"
e2e_finish
