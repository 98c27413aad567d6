#!/usr/bin/env bash
# Global hot keys of the real program: an enabled one moves the volume when its keys are pressed,
# and one whose keys another program holds is switched off at start and saved so.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini

# A settings file to start from: the program's own, written by its first close.
start_and_wait "$folder"
close_and_wait "$LAST_PID"
HOTKEYS=$((0x52E))
put_byte "$ini" $((0x52D)) 0           # LaunchAtStartup off: the Run key is another scenario's
put_byte "$ini" $((0x42C)) 1           # RestoreVolume, so the volume starts at a known level
put_int "$ini" 12 50                   # Volume
put_int "$ini" 32 5                    # VolumeStep
put_byte "$ini" "$HOTKEYS" 1           # hot key 1, Ctrl + Alt + Up, enabled
put_byte "$ini" $((HOTKEYS + 40)) 1    # hot key 3, Ctrl + Alt + Left, enabled

# Another program holds Ctrl + Alt + Left.
held=$(mktemp)
wine "$E2E_BIN/wintool.exe" hotkey-hold 3 37 120000 >"$held" 2>&1 &
E2E_PIDS+=("$!")
for ((i = 0; i < 100; i++)); do
  grep -q held "$held" && break
  sleep 0.2
done
check "another program holds Ctrl+Alt+Left" grep -q held "$held"

start_and_wait "$folder"
pid=$LAST_PID
# Wine delivers hot keys while one of its windows has the keyboard focus: show and focus ours.
show_main_window
# Three presses of Ctrl+Alt+Up at a step of 5 from the restored 50.
xdotool key ctrl+alt+Up
sleep 0.3
xdotool key ctrl+alt+Up ctrl+alt+Up
sleep 0.5
stamp=$(file_stamp "$ini")
xdotool key Escape  # Hide, which saves
check "hiding saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the saved volume is the one the hot keys set" 65 "$(int_at "$ini" 12)"
expect_eq "hot key 1 stays enabled" 1 "$(byte_at "$ini" "$HOTKEYS")"
expect_eq "hot key 3, held elsewhere, is saved disabled" 0 "$(byte_at "$ini" $((HOTKEYS + 40)))"
check "no message box was shown" bash -c "! xdotool search --name '^Lorvanquil$'"

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"
rm -f "$held"
e2e_finish
