#!/usr/bin/env bash
# The program-in-front and remembered-levels options switched on in the options file: Wine has no
# programs' sessions, so the volume hot keys still move the chosen line, and the options file
# keeps both switches and the remembered levels that read, whatever else it held.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
options=$folder/lorvanquil.options

# The program's own files, written by its first close.
hot_key_settings "$folder"          # Ctrl + Alt + Up enabled
put_byte "$ini" "$(hot_key_at 2)" 1 # Ctrl + Alt + Down, enabled
sed -i 's/^front program=off/front program=on/; s/^remember program levels=off/remember program levels=on/' "$options"
printf 'program level=40|30|on|default output|c:\\apps\\player.exe\r\n' >>"$options"
printf 'program level=400|30|on|default output|c:\\apps\\damaged.exe\r\n' >>"$options"
check "both options are on in the file" grep -q '^remember program levels=on' "$options"

start_and_wait "$folder"
pid=$!
# Wine delivers hot keys while one of its windows has the keyboard focus: show and focus ours.
show_main_window
w=$(main_window)
press_and_wait_change "$w" ctrl+alt+Up
press_and_wait_change "$w" ctrl+alt+Up ctrl+alt+Up
press_and_wait_change "$w" ctrl+alt+Down
stamp=$(file_stamp "$ini")
xdotool key Escape # Hide, which saves
check "hiding saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the hot keys moved the chosen line" 60 "$(int_at "$ini" "$OFFSET_VOLUME")"
check "the program-in-front option is kept" grep -q '^front program=on' "$options"
check "the remembered-levels option is kept" grep -q '^remember program levels=on' "$options"
check "a remembered level that reads is kept" \
  grep -qF 'program level=40|30|on|default output|c:\apps\player.exe' "$options"
check "a damaged one is left out" bash -c "! grep -q damaged.exe '$options'"

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
e2e_finish
