#!/usr/bin/env bash
# The mouse wheel over the tray icons of the real program: each notch over either icon moves the
# volume by the step, up for a turn away from the user, stops at 100, plays no test sound, and a
# notch with the pointer off the icons changes nothing. Wine's tray sends the program no wheel
# message: what arrives is raw mouse input while the pointer is over an icon.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
write_test_tone "$folder/test.wav" 1

# Volume 50 restored at start, the step 5, the test sound on (which the tray ramp would play).
start_and_wait "$folder"
close_and_wait "$!"
put_byte "$ini" "$OFFSET_LAUNCH_AT_STARTUP" 0
put_byte "$ini" "$OFFSET_RESTORE_VOLUME" 1
put_int "$ini" "$OFFSET_VOLUME" 50
put_int "$ini" "$OFFSET_VOLUME_STEP" 5
put_byte "$ini" "$OFFSET_PLAY_SOUND" 1
put_string "$ini" "$OFFSET_SOUND_FILE" "$(wine winepath -w "$folder/test.wav" 2>/dev/null | tr -d '\r')"

start_and_wait "$folder" /log
pid=$!
main_title >/dev/null
tray=$(find_tray) || not_ok "the tray icons appear"
retry 30 tray_slots_drawn "$tray" 2
before=$(sound_streams)
# The volume as the program holds it: Wine reports no change of the line back, so the window's
# title stays at the level read at start. Showing the window and hiding it saves the settings; the
# pointer goes to the window meanwhile, off the icons.
saved_volume() {
  show_main_window && hide_and_wait_saved "$ini" && int_at "$ini" "$OFFSET_VOLUME"
}
# on_icon <slot> <icon id>: puts the pointer on the icon and waits until the program listens for
# the wheel there; a notch before that reaches no one. The program, started with its log, writes
# a line when it starts and stops listening, so the last such line says what it does now. The
# pointer leaves the tray first, so that the tray reports the next visit anew.
log=$folder/lorvanquil.log
tooltip_shown() { wintool visible tooltips_class32 >/dev/null 2>&1; }
no_tooltip() { ! tooltip_shown; }
listening_on() {
  [[ $(grep -a 'listening for the wheel' "$log" 2>/dev/null | tail -n 1) == *"over icon $1"* ]]
}
on_icon() {
  xdotool mousemove 600 500
  retry 30 no_tooltip || return 1
  point_at_tray_slot "$tray" "$1"
  retry 30 listening_on "$2"
}

# The adjustment icon (the second slot): one notch away from the user.
on_icon 1 2
xdotool click 4
expect_eq "a notch up over the adjustment icon raises the volume by the step" 55 "$(saved_volume)"
# Two up and one back down.
on_icon 1 2
xdotool click --repeat 2 --delay 50 4 click 5
expect_eq "two notches up and one down: one step up" 60 "$(saved_volume)"

# The options icon (the first slot) takes the wheel as well.
on_icon 0 1
xdotool click 5
expect_eq "a notch down over the options icon lowers it too" 55 "$(saved_volume)"

# Off the icons, on the empty part of Wine's tray window, where Wine still reports the pointer:
# the notch there is not the program's.
on_icon 0 1
point_at_tray_slot "$tray" 4
xdotool click 4
on_icon 1 2
xdotool click 4
expect_eq "a notch beside the icons changed nothing, the next one on them did" 60 "$(saved_volume)"

# Eight notches reach 100; two more stay there.
on_icon 1 2
xdotool click --repeat 10 --delay 50 4
expect_eq "the wheel stops at 100" 100 "$(saved_volume)"
expect_eq "the wheel played no test sound" "$before" "$(sound_streams)"

# Away from the tray altogether.
xdotool mousemove 600 500
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
expect_eq "the volume set with the wheel is kept at the end" 100 "$(int_at "$ini" "$OFFSET_VOLUME")"
e2e_finish
