#!/usr/bin/env bash
# Journey: the user switches the language to Deutsch and the skin to the sample one; both are
# there after a restart; then back to English and Default, again kept over a restart.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder_with_skins app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")
mkdir -p "$folder/Language"
cp "$E2E_BIN/Language/"*.lng "$folder/Language/"
winfolder=$(wine winepath -w "$folder" 2>/dev/null | tr -d '\r')

# choose_language <name>: Options, Language, then the item (the menu follows the folder order).
choose_language() {
  local n i
  n=$(folder_position "$winfolder\\Language\\*.lng" "$1.lng")
  choose_in_options_menu 1 || return 1
  for ((i = 1; i < n; i++)); do xdotool key Down; done
  xdotool key Return
}
# choose_skin <position>: Skins (Refresh, Default, the folders), 0 is Default.
choose_skin() {
  local i
  show_main_window || return 1
  open_menu 1 || return 1
  for ((i = 0; i <= $1; i++)); do xdotool key Down; done
  xdotool key Return
}
restart() {
  close_and_wait "$pid"
  start_and_wait "$folder"
  pid=$!
  main_title >/dev/null
  tray=$(find_tray)
}

start_and_wait "$folder"
pid=$!
main_title >/dev/null
tray=$(find_tray)
retry 30 tray_slots_drawn "$tray" 1
tray_slot_picture "$tray" 0 "$work/default.png"

choose_language Deutsch
check "the title is German" retry 30 title_matches '^Lautstärke - '
choose_skin 1
check "the sample skin changes the tray picture" \
  retry 30 tray_slot_differs "$tray" 0 "$work/default.png" "$work/contrast.png"
check "Hide saves" hide_and_wait_saved "$ini"
expect_eq "Deutsch is saved" Deutsch "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"
expect_eq "the sample skin is saved" Contrast "$(string_at "$ini" "$OFFSET_SKIN_NAME")"

restart
check "after a restart the title is German" bash -c "[[ '$(main_title)' == 'Lautstärke - '* ]]"
check "the restarted tray picture is the sample skin's" \
  retry 30 tray_slot_same "$tray" 0 "$work/contrast.png"

choose_language English
check "the title is English again" retry 30 title_matches '^Volume - '
choose_skin 0
check "Default brings the built-in picture back" retry 30 tray_slot_same "$tray" 0 "$work/default.png"

restart
check "after a restart the title is English" bash -c "[[ '$(main_title)' == 'Volume - '* ]]"
check "after a restart the tray shows the built-in skin" \
  retry 30 tray_slot_same "$tray" 0 "$work/default.png"
close_and_wait "$pid"
expect_eq "English is kept" English "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"
expect_eq "Default is kept" Default "$(string_at "$ini" "$OFFSET_SKIN_NAME")"
e2e_finish
