#!/usr/bin/env bash
# The tray icons of the real program: they appear with the level picture, a held right button
# on the adjustment icon ramps the volume down, and choosing the sample skin from the Skins menu
# changes the picture.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder_with_skins app)
ini=$folder/lorvanquil.ini
shots=$E2E_ROOT/build
# A known level to ramp down from: volume 80 restored at start.
start_and_wait "$folder"
close_and_wait "$LAST_PID"
put_byte "$ini" 1068 1
put_int "$ini" 12 80
start_and_wait "$folder"
pid=$LAST_PID

if ! find_tray; then
  not_ok "the tray icons appear"
  e2e_finish
  exit
fi
ok "the tray icons appear"
sleep 0.5
import -window "$TRAY_WINDOW" "$shots/tray-default.png"
check "the tray shows two icons" test "$(xdotool getwindowgeometry --shell "$TRAY_WINDOW" | sed -n 's/^WIDTH=//p')" -ge 40

# Hold the right button on the adjustment icon (the second slot) for a second.
xdotool mousemove $((TRAY_X + 30)) $((TRAY_Y + 10)) mousedown 3
sleep 1
xdotool mouseup 3
sleep 0.3

# The Skins menu: Refresh, Default, then the sample skin.
show_main_window
xdotool key alt && sleep 0.2 && xdotool key Right && sleep 0.2 && xdotool key Down && sleep 0.3
xdotool key Down Down Return
sleep 1
import -window "$TRAY_WINDOW" "$shots/tray-contrast.png"
check "the sample skin changes the tray picture" \
  bash -c "! compare -metric AE '$shots/tray-default.png' '$shots/tray-contrast.png' null: 2>/dev/null"

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"
# A second's hold is several steps of 5 down from 80, and the release ends the ramp before 0.
level=$(int_at "$ini" 12)
check "the held right button ramped the volume down ($level)" test "$level" -lt 70 -a "$level" -gt 0
expect_eq "the chosen skin is saved" Contrast "$(string_at "$ini" 37)"
e2e_finish
