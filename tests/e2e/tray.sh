#!/usr/bin/env bash
# The tray icons of the real program: they appear with the level picture, a held right button
# on the adjustment icon ramps the volume down, and choosing the sample skin from the Skins menu
# changes the picture.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder_with_skins app)
ini=$folder/lorvanquil.ini
shots=$E2E_ROOT/build
# A known level to ramp down from: volume 80 restored at start.
start_and_wait "$folder"
close_and_wait "$!"
put_byte "$ini" "$OFFSET_RESTORE_VOLUME" 1
put_int "$ini" "$OFFSET_VOLUME" 80
start_and_wait "$folder"
pid=$!

if ! tray=$(find_tray); then
  not_ok "the tray icons appear"
  e2e_finish
  exit
fi
ok "the tray icons appear"
retry 30 tray_slots_drawn "$tray" 2
import -window "$tray" "$shots/tray-default.png"
check "the tray shows two icons" test "$(xdotool getwindowgeometry --shell "$tray" | sed -n 's/^WIDTH=//p')" -ge 40

# Hold the right button on the adjustment icon (the second slot) for at least three steps.
point_at_tray_slot "$tray" 1
xdotool mousedown 3
check "the held right button ramps the line down" volume_slider le 65
xdotool mouseup 3

# The Skins menu: Refresh, Default, then the sample skin.
show_main_window
open_menu 1
xdotool key Down Down Return
tray_changed() {
  import -window "$tray" "$shots/tray-contrast.png" && pictures_differ "$shots/tray-default.png" "$shots/tray-contrast.png"
}
check "the sample skin changes the tray picture" retry 30 tray_changed

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
# Three or more steps of 5 down from 80, and the release ends the ramp before 0.
level=$(int_at "$ini" "$OFFSET_VOLUME")
check "the held right button ramped the volume down ($level)" test "$level" -lt 70 -a "$level" -gt 0
expect_eq "the chosen skin is saved" Contrast "$(string_at "$ini" "$OFFSET_SKIN_NAME")"
e2e_finish
