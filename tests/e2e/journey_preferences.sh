#!/usr/bin/env bash
# Journey: in Preferences the user enables the "volume up" hot key with a new key on the hot-key
# page, applies it and presses it, switches to the tray mode with only the options icon, and
# confirms with OK: the settings file holds all of it, and the hot key goes on working.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")

# A known start: volume 50 restored at start, step 5, no autostart changes.
start_and_wait "$folder"
close_and_wait "$!"
put_byte "$ini" "$OFFSET_LAUNCH_AT_STARTUP" 0
put_byte "$ini" "$OFFSET_RESTORE_VOLUME" 1
put_int "$ini" "$OFFSET_VOLUME" 50
start_and_wait "$folder"
pid=$!
main_title >/dev/null
show_main_window

# Ctrl+P opens Preferences with the tabs focused; Ctrl+Tab turns to the hot-key page, row 1
# (Volume Up) selected.
xdotool key ctrl+p
dialog=$(wait_shown '^Preferences$')
retry 30 output_is SysTabControl32 focused_class
press_and_wait_change "$dialog" ctrl+Tab
# Tab to "Enabled" and tick it, on to the key field and press Page Up, on to Apply.
xdotool key Tab Tab
expect_soon "Tab reaches the Enabled box" "Hot Key Enabled" focused
xdotool key space Tab Tab Tab Tab
xdotool key Prior
expect_soon "the key field takes Page Up" PgUp focused
xdotool key Tab
expect_soon "Tab reaches Apply" "Apply Changes" focused
# Apply registers the new hot key, and hands the focus on from the button it disables.
xdotool key space
retry 30 output_is_not "Apply Changes" focused
wait_still "$dialog"
import -window root "$work/hotkey-page.png"
# The new hot key works while the dialog is open.
xdotool key ctrl+alt+Prior

# The System Tray page: from the classic mode down twice, to the options icon alone; Enter is OK.
press_and_wait_change "$dialog" ctrl+Tab
xdotool key Tab Down Down
expect_soon "the last tray mode is chosen" "Single Tray Icon Mode 2" focused
stamp=$(file_stamp "$ini")
xdotool key Return
check "OK saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the hot key is saved enabled" 1 "$(byte_at "$ini" "$(hot_key_at 1)")"
expect_eq "with its new key" PgUp "$(string_at "$ini" "$(hot_key_at 1 "$HOT_KEY_NAME")")"
expect_eq "and Ctrl + Alt" "1 1 0" "$(byte_at "$ini" "$(hot_key_at 1 "$HOT_KEY_CTRL")") $(byte_at "$ini" "$(hot_key_at 1 "$HOT_KEY_ALT")") $(byte_at "$ini" "$(hot_key_at 1 "$HOT_KEY_SHIFT")")"
expect_eq "the tray mode is saved" 3 "$(int_at "$ini" "$OFFSET_TRAY_MODE")"
expect_eq "the hot key raised the volume by one step" 55 "$(int_at "$ini" "$OFFSET_VOLUME")"

# Only the options icon is left in the tray.
one_icon() {
  tray_slot_picture "$1" 0 "$work/slot0.png" && tray_slot_picture "$1" 1 "$work/slot1.png" &&
    test "$(colours "$work/slot0.png")" -gt 1 -a "$(colours "$work/slot1.png")" -eq 1
}
check "the tray shows one icon" retry 30 one_icon "$(find_tray)"

# The hot key again, after the dialog, then Exit (closing saves). The close is posted from
# outside and would overtake the hot key: wait for the slider to move.
show_main_window
press_and_wait_change "$(main_window)" ctrl+alt+Prior
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
expect_eq "the hot key keeps working" 60 "$(int_at "$ini" "$OFFSET_VOLUME")"
e2e_finish
