#!/usr/bin/env bash
# Journey: the user switches the language to Deutsch and the skin to the sample one; both are
# there after a restart; then back to English and Default, again kept over a restart.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder_with_skins app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")
mkdir -p "$folder/Language"
cp "$E2E_BIN/Language/"*.lng "$folder/Language/"
winfolder=$(wine winepath -w "$folder" 2>/dev/null | tr -d '\r')

# choose_language <name>: Options, Language, then the item (the menu follows the folder order).
choose_language() {
  local n
  n=$(folder_position "$winfolder\\Language\\*.lng" "$1.lng")
  choose_in_options_menu 1 || return 1
  for ((i = 1; i < n; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 1
}
# choose_skin <position>: Skins (Refresh, Default, the folders), 0 is Default.
choose_skin() {
  local i
  show_main_window || return 1
  xdotool key alt && sleep 0.3 && xdotool key Right && sleep 0.3 && xdotool key Down && sleep 0.3
  for ((i = 0; i <= $1; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 1
}
restart() {
  close_and_wait "$pid"
  start_and_wait "$folder"
  pid=$LAST_PID
  main_title >/dev/null
  find_tray && sleep 0.5
}

start_and_wait "$folder"
pid=$LAST_PID
main_title >/dev/null
find_tray && sleep 0.5
tray_slot_picture 0 "$work/default.png"

choose_language Deutsch
check "the title is German" bash -c "[[ '$(main_title)' == 'Lautstärke - '* ]]"
choose_skin 1
tray_slot_picture 0 "$work/contrast.png"
check "the sample skin changes the tray picture" pictures_differ "$work/default.png" "$work/contrast.png"
check "Hide saves" hide_and_wait_saved "$ini"
expect_eq "Deutsch is saved" Deutsch "$(string_at "$ini" $((0x42D)))"
expect_eq "the sample skin is saved" Contrast "$(string_at "$ini" 37)"

restart
check "after a restart the title is German" bash -c "[[ '$(main_title)' == 'Lautstärke - '* ]]"
tray_slot_picture 0 "$work/contrast-again.png"
check "the restarted tray picture is the sample skin's" \
  compare -metric AE "$work/contrast.png" "$work/contrast-again.png" null:

choose_language English
check "the title is English again" bash -c "[[ '$(main_title)' == 'Volume - '* ]]"
choose_skin 0
tray_slot_picture 0 "$work/default-again.png"
check "Default brings the built-in picture back" \
  compare -metric AE "$work/default.png" "$work/default-again.png" null:

restart
check "after a restart the title is English" bash -c "[[ '$(main_title)' == 'Volume - '* ]]"
tray_slot_picture 0 "$work/default-third.png"
check "after a restart the tray shows the built-in skin" \
  compare -metric AE "$work/default.png" "$work/default-third.png" null:
close_and_wait "$pid"
expect_eq "English is kept" English "$(string_at "$ini" $((0x42D)))"
expect_eq "Default is kept" Default "$(string_at "$ini" 37)"
e2e_finish
