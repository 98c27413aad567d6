#!/usr/bin/env bash
# A cap in the options file's device rules holds against each way the volume is raised: a hot
# key, the wheel over a tray icon, the held-button ramp and a script all stop at it, while a
# change below it goes through. The rule is kept as it was written when the program saves.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
cp "$E2E_BIN/lvcmd.exe" "$folder/"
ini=$folder/lorvanquil.ini
options=$folder/lorvanquil.options
out=$folder/../out.txt
rule='device rule=60|||winmm:0|PulseAudio'

hot_key_settings "$folder" # volume 50 restored at start, Ctrl + Alt + Up enabled
# At a step of 3 from 50 no source lands on 60 by itself (the ramp ends at 100): a level of 60
# is the cap's doing.
put_int "$ini" "$OFFSET_VOLUME_STEP" 3
# A cap of 60 on mixer device 0, the line under control under Wine.
printf 'Lorvanquil options 1\r\n%s\r\n' "$rule" >"$options"
written=$(file_stamp "$options")

start_and_wait "$folder" /log
pid=$!
tray=$(find_tray) || not_ok "the tray icons appear"

lvcmd() { wine "$folder/lvcmd.exe" "$@" >"$out" 2>/dev/null; }
# Back to 50 through a script, quietly (no level display over the tray), so that each source is
# seen reaching the cap by itself.
back_to_50() { lvcmd --quiet volume 50 && volume_slider eq 50; }
# The volume as saved at Hide: the window's hiding comes after every key or notch sent before it.
saved_volume() {
  show_main_window && hide_and_wait_saved "$ini" && int_at "$ini" "$OFFSET_VOLUME"
}
# on_icon <slot> <icon id>: as in tray_wheel.sh, the pointer on the icon once the program listens
# for the wheel there (the last such line of its log says where).
log=$folder/lorvanquil.log
no_tooltip() { ! wintool visible tooltips_class32 >/dev/null 2>&1; }
listening_on() {
  [[ $(grep -a 'listening for the wheel' "$log" 2>/dev/null | tail -n 1) == *"over icon $1"* ]]
}
on_icon() {
  xdotool mousemove 600 500
  retry 30 no_tooltip || return 1
  point_at_tray_slot "$tray" "$1"
  retry 30 listening_on "$2"
}

# Hot keys: Wine delivers them while one of the program's windows has the keyboard focus.
show_main_window
press_and_wait_change "$(main_window)" ctrl+alt+Up
check "hot key: a step below the cap goes through (50 to 53)" volume_slider eq 53
xdotool key --repeat 10 ctrl+alt+Up
check "hot key: hiding saves the settings" hide_and_wait_saved "$ini"
expect_eq "hot key: ten more presses stop at the cap" 60 "$(int_at "$ini" "$OFFSET_VOLUME")"

# The wheel over the adjustment icon.
check "wheel: a script brings the level back to 50" back_to_50
on_icon 1 2
xdotool click 4
check "wheel: a notch below the cap goes through (50 to 53)" volume_slider eq 53
on_icon 1 2
xdotool click --repeat 10 --delay 50 4
expect_eq "wheel: ten more notches stop at the cap" 60 "$(saved_volume)"

# The left button held on the adjustment icon: steps of 3 from 50 would pass 60 without landing
# on it.
check "ramp: a script brings the level back to 50" back_to_50
point_at_tray_slot "$tray" 1
xdotool mousedown 1
check "ramp: the held button climbs to the cap" volume_slider eq 60
xdotool mouseup 1
expect_eq "ramp: it stays at the cap after the release" 60 "$(saved_volume)"

# A script asking for more than the cap.
check "script: a change below the cap goes through" back_to_50
lvcmd volume 90
check "script: volume 90 answers the level the device took, 60" grep -qx 'volume: 60' "$out"
check "script: the slider stops at the cap" volume_slider eq 60
check "script: the title shows the cap" retry 30 title_matches ' - 60%$'

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
check "the program saved the options file" file_changed "$options" "$written"
check "the rule is in it as it was written" grep -qxF "$rule"$'\r' "$options"
e2e_finish
