#!/usr/bin/env bash
# Journey: the volume window. The user opens it from the tray (double click on the options icon,
# then the tray menu), chooses another line in the tree, sets volume and balance with the mouse
# and the keyboard, mutes, and hides the window: the saved settings agree. After a restart the
# same line is marked and read.
# Under Wine a mixer write reads back only inside the writing process and no change
# notification arrives, so the title and tray follow a write only when the notification is
# posted by hand; a new process reads the line afresh.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")
MM_MIXM_CONTROL_CHANGE=0x3D1

start_and_wait "$folder"
pid=$LAST_PID
main_title >/dev/null
find_tray || not_ok "the tray icons appear"
visibility() { wintool find "$FORM_CLASS" | tr -d '\r' | sed 's/.* //'; }
wait_visibility() {
  local i
  for ((i = 0; i < 30; i++)); do
    [[ $(visibility) == "$1" ]] && return 0
    sleep 0.2
  done
  return 1
}

# A double click on the options icon opens the window.
xdotool mousemove $((TRAY_X + 10)) $((TRAY_Y + 10)) click --repeat 2 --delay 80 1
check "a double click on the options icon opens the window" wait_visibility visible
show_main_window
check "Esc hides it again, which saves" hide_and_wait_saved "$ini"
expect_eq "the window is hidden" hidden "$(visibility)"

# The tray menu's first item, Open Volume Control, opens it too.
xdotool mousemove $((TRAY_X + 10)) $((TRAY_Y + 10)) click 3
sleep 0.8
xdotool key Down Return
check "Open Volume Control in the tray menu opens the window" wait_visibility visible
show_main_window

# Shown, the window has its first control in tab order focused, with no click: the tree, on the
# marked line (the first device's master volume).
focused_class() { wintool focus 2>/dev/null | cut -d' ' -f1; }
expect_eq "the tree, first in tab order, has the focus" SysTreeView32 "$(focused_class)"
before=$(wintool tree-selection "$FORM_CLASS" | tr -d '\r')
expect_eq "the first device's master volume is marked" "4 Audio Mixers / " "${before%%/*}/ "
# Down past the first device's lines to the second device, opening it and its first
# destination, to that destination's own line (the first entry under it).
depth() { local p=${1#* }; p=${p//[^\/]/}; echo ${#p}; }
passed=0
chosen=""
for ((i = 0; i < 40; i++)); do
  xdotool key Down
  sleep 0.15
  sel=$(wintool tree-selection "$FORM_CLASS" | tr -d '\r')
  case $(depth "$sel") in
    1) passed=$((passed + 1)); xdotool key Right; sleep 0.15 ;;  # a device: open it
    2) ((passed > 0)) && xdotool key Right && sleep 0.15 ;;        # a destination: open it
    3) if ((passed > 0)); then chosen=$sel; break; fi ;;
  esac
done
check "the keyboard reaches the second device's first line ($chosen)" \
  bash -c "[[ '$chosen' == '3 Audio Mixers / '*' / Volume Control / '* ]]"
xdotool key Return
sleep 0.5
expect_eq "Enter marks the chosen line" "4 ${chosen#3 }" "$(wintool tree-selection "$FORM_CLASS" | tr -d '\r')"
# Enter also pressed Hide, the window's default button: open it again.
check "Enter hid the window" wait_visibility hidden
show_main_window  # the focus is back on the tree, where it was

# Volume and balance with the keys on the sliders.
xdotool key Tab Tab Tab
sleep 0.3
expect_eq "Tab reaches the volume slider" msctls_trackbar32 "$(focused_class)"
# End puts the thumb at the right end (100), three steps back give 97.
xdotool key End Left Left Left
sleep 0.2
# Wine's master line has one uniform volume control: the balance slider is disabled, so Tab
# goes straight on to the mute box. Mute with the space bar.
xdotool key Tab
sleep 0.3
expect_eq "Tab passes the disabled balance slider to the mute box" "Button Mute" \
  "$(wintool focus 2>/dev/null | tr -d '\r' | cut -d' ' -f1,3-)"
xdotool key space
sleep 0.3

# The notification Wine does not send: the program reads its line again and shows it.
wintool post Lorvanquil.MixerNotify "$MM_MIXM_CONTROL_CHANGE" 0 0 >/dev/null
sleep 0.5
expect_eq "the line reads back the volume set" "Volume - 97%" "$(wintool text "$FORM_CLASS" | tr -d '\r')"
tray_slot_picture 0 "$work/muted.png"
check "the options icon shows the muted picture" \
  bash -c "convert '$work/muted.png' txt:- | grep -qi '#E01010'"

show_main_window  # the read changed the tray icons, which took the keyboard
check "Esc hides the window and saves" hide_and_wait_saved "$ini"
expect_eq "the saved line is the second device" 1 "$(int_at "$ini" 0)"
expect_eq "the saved destination" 0 "$(int_at "$ini" 4)"
expect_eq "the saved connection is the destination line" -1 "$(int_at "$ini" 8)"
expect_eq "the saved volume" 97 "$(int_at "$ini" 12)"
expect_eq "the saved balance is the centre of a line without balance" 30 "$(int_at "$ini" 16)"
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"

# Restart: the same line is marked and its level is the title.
start_and_wait "$folder"
pid=$LAST_PID
title=$(main_title)
check "the title shows the line's level ($title)" bash -c "[[ '$title' =~ ^Volume\ -\ ([0-9]|[1-9][0-9]|100)%$ ]]"
expect_eq "the chosen line is marked after the restart" "4 ${chosen#3 }" \
  "$(wintool tree-selection "$FORM_CLASS" | tr -d '\r')"
close_and_wait "$pid"
expect_eq "the line stays saved" "1 0 -1" "$(int_at "$ini" 0) $(int_at "$ini" 4) $(int_at "$ini" 8)"
e2e_finish
