#!/usr/bin/env bash
# Journey: the volume window. The user opens it from the tray (double click on the options icon,
# then the tray menu), chooses another line in the tree, sets volume and balance with the mouse
# and the keyboard, mutes, and hides the window: the saved settings agree. After a restart the
# same line is marked and read.
# Under Wine a mixer write reads back only inside the writing process and no change
# notification arrives, so the title and tray follow a write only when the notification is
# posted by hand; a new process reads the line afresh.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")
MM_MIXM_CONTROL_CHANGE=0x3D1

start_and_wait "$folder"
pid=$!
main_title >/dev/null
tray=$(find_tray) || not_ok "the tray icons appear"
retry 30 tray_slots_drawn "$tray" 2
visibility() { wintool find "$FORM_CLASS" | tr -d '\r' | sed 's/.* //'; }
wait_visibility() { retry 30 output_is "$1" visibility; }

# A double click on the options icon opens the window.
point_at_tray_slot "$tray" 0
xdotool click --repeat 2 --delay 80 1
check "a double click on the options icon opens the window" wait_visibility visible
show_main_window
check "Esc hides it again, which saves" hide_and_wait_saved "$ini"
expect_eq "the window is hidden" hidden "$(visibility)"

# The tray menu's first item, Open Volume Control, opens it too.
point_at_tray_slot "$tray" 0
xdotool click 3
retry 30 menus_open
xdotool key Down Return
check "Open Volume Control in the tray menu opens the window" wait_visibility visible
show_main_window

# Shown, the window has its first control in tab order focused, with no click: the tree, on the
# marked line (the first device's master volume).
expect_soon "the tree, first in tab order, has the focus" SysTreeView32 focused_class
selection() { wintool tree-selection "$FORM_CLASS" | tr -d '\r'; }
before=$(selection)
expect_eq "the first device's master volume is marked" "4 Audio Mixers / " "${before%%/*}/ "
# Down past the first device's lines to the second device, opening it and its first
# destination, to that destination's own line (the first entry under it). Right opens a node
# without moving the selection; each Down moves it.
depth() { local p=${1#* }; p=${p//[^\/]/}; echo ${#p}; }
# moved_from <selection>: prints the selection once it is another one.
moved_from() {
  local now
  now=$(selection) && [[ $now != "$1" ]] && echo "$now"
}
passed=0
chosen=""
sel=$before
for ((i = 0; i < 40; i++)); do
  xdotool key Down
  sel=$(retry 30 moved_from "$sel") || break
  case $(depth "$sel") in
    1) passed=$((passed + 1)); xdotool key Right ;; # a device: open it
    2) ((passed > 0)) && xdotool key Right ;;        # a destination: open it
    3) if ((passed > 0)); then chosen=$sel; break; fi ;;
  esac
done
check "the keyboard reaches the second device's first line ($chosen)" \
  bash -c "[[ '$chosen' == '3 Audio Mixers / '*' / Volume Control / '* ]]"
xdotool key Return
expect_soon "Enter marks the chosen line" "4 ${chosen#3 }" selection
# Enter also pressed Hide, the window's default button: open it again.
check "Enter hid the window" wait_visibility hidden
show_main_window  # the focus is back on the tree, where it was

# Volume and balance with the keys on the sliders.
xdotool key Tab Tab Tab
expect_soon "Tab reaches the volume slider" msctls_trackbar32 focused_class
# End puts the thumb at the right end (100), three steps back give 97.
xdotool key End Left Left Left
# Wine's master line has one uniform volume control: the balance slider is disabled, so Tab
# goes straight on to the mute box.
xdotool key Tab
focused_button() { wintool focus 2>/dev/null | tr -d '\r' | cut -d' ' -f1,3-; }
expect_soon "Tab passes the disabled balance slider to the mute box" "Button Mute" focused_button
# Mute with the space bar; the notification posted below would overtake the key, so wait for
# the box to show its tick.
press_and_wait_change "$(main_window)" space

# The notification Wine does not send: the program reads its line again and shows it.
wintool post Lorvanquil.MixerNotify "$MM_MIXM_CONTROL_CHANGE" 0 0 >/dev/null
expect_soon "the line reads back the volume set" "Volume - 97%" window_title
muted_picture() {
  tray_slot_picture "$tray" 0 "$work/muted.png" && convert "$work/muted.png" txt:- | grep -qi '#E01010'
}
check "the options icon shows the muted picture" retry 30 muted_picture

show_main_window  # the read changed the tray icons, which took the keyboard
check "Esc hides the window and saves" hide_and_wait_saved "$ini"
expect_eq "the saved line is the second device" 1 "$(int_at "$ini" "$OFFSET_LINE_MIXER")"
expect_eq "the saved destination" 0 "$(int_at "$ini" "$OFFSET_LINE_DESTINATION")"
expect_eq "the saved connection is the destination line" -1 "$(int_at "$ini" "$OFFSET_LINE_CONNECTION")"
expect_eq "the saved volume" 97 "$(int_at "$ini" "$OFFSET_VOLUME")"
expect_eq "the saved balance is the centre of a line without balance" 30 "$(int_at "$ini" "$OFFSET_BALANCE")"
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"

# Restart: the same line is marked and its level is the title.
start_and_wait "$folder"
pid=$!
title=$(main_title)
check "the title shows the line's level ($title)" bash -c "[[ '$title' =~ ^Volume\ -\ ([0-9]|[1-9][0-9]|100)%$ ]]"
expect_eq "the chosen line is marked after the restart" "4 ${chosen#3 }" "$(selection)"
close_and_wait "$pid"
expect_eq "the line stays saved" "1 0 -1" \
  "$(int_at "$ini" "$OFFSET_LINE_MIXER") $(int_at "$ini" "$OFFSET_LINE_DESTINATION") $(int_at "$ini" "$OFFSET_LINE_CONNECTION")"
e2e_finish
