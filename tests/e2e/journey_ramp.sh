#!/usr/bin/env bash
# Journey: holding the left mouse button on the adjustment tray icon raises the volume at the
# chosen step until 100 or until the button is released; with the test sound switched on, the
# sound plays when the button is let go. The volume is read from the settings saved at Hide.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
# A three-second test tone for the sound check.
write_test_tone "$folder/test.wav" 3

# Settings as a user left them: restore volume 20 at start, the "Medium" step (3), the test
# sound on after an adjustment.
start_and_wait "$folder"
close_and_wait "$!"
put_byte "$ini" "$OFFSET_LAUNCH_AT_STARTUP" 0 # no autostart changes
put_byte "$ini" "$OFFSET_RESTORE_VOLUME" 1
put_int "$ini" "$OFFSET_VOLUME" 20
put_int "$ini" "$OFFSET_VOLUME_STEP" 3
put_byte "$ini" "$OFFSET_PLAY_SOUND" 1
put_string "$ini" "$OFFSET_SOUND_FILE" "$(wine winepath -w "$folder/test.wav" 2>/dev/null | tr -d '\r')"

start_and_wait "$folder"
pid=$!
main_title >/dev/null
tray=$(find_tray) || not_ok "the tray icons appear"
retry 30 tray_slots_drawn "$tray" 2
more_streams() { (($(sound_streams) > $1)); }
before=$(sound_streams)

# Hold the left button on the adjustment icon (the second slot) until the ramp has made a step.
point_at_tray_slot "$tray" 1
xdotool mousedown 1
check "the held button ramps the line up" volume_slider gt 20
check "no sound while the button is held" test "$(sound_streams)" -eq "$before"
xdotool mouseup 1
played=no
retry 10 more_streams "$before" && played=yes
expect_eq "the test sound plays at release (a stream in pactl list sink-inputs)" yes "$played"
show_main_window
check "Hide saves the settings" hide_and_wait_saved "$ini"
volume=$(int_at "$ini" "$OFFSET_VOLUME")
check "a short hold raised the volume by steps of 3 ($volume)" \
  test "$volume" -gt 20 -a "$volume" -lt 100 -a $(((volume - 20) % 3)) -eq 0

# Hold it long enough to pass the top: the ramp stops at 100.
point_at_tray_slot "$tray" 1
xdotool mousedown 1
check "the ramp reaches the top while the button is held" volume_slider eq 100
xdotool mouseup 1
show_main_window
check "Hide saves the settings" hide_and_wait_saved "$ini"
expect_eq "a long hold ends at 100" 100 "$(int_at "$ini" "$OFFSET_VOLUME")"

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
e2e_finish
