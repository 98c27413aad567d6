#!/usr/bin/env bash
# Journey: damaged files beside the program. A truncated settings file, a language file of random
# bytes and a skin with a damaged picture: the program starts, shows only the one error the skin
# deserves, and keeps what was saved.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder_with_skins app)
ini=$folder/lorvanquil.ini
winfolder=$(wine winepath -w "$folder" 2>/dev/null | tr -d '\r')

# 1. A settings file cut one byte short is no settings file: the defaults apply, silently.
start_and_wait "$folder"
close_and_wait "$!"
put_int "$ini" "$OFFSET_VOLUME_STEP" 2 # which the defaults do not have
put_int "$ini" "$OFFSET_TRAY_MODE" 3
truncate -s $((SETTINGS_SIZE - 1)) "$ini"
start_and_wait "$folder"
pid=$!
main_title >/dev/null
check "a truncated settings file shows no message" no_msgbox Lorvanquil
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
expect_eq "the next save writes a whole record" "$SETTINGS_SIZE" "$(stat -c %s "$ini")"
expect_eq "with the default step" 5 "$(int_at "$ini" "$OFFSET_VOLUME_STEP")"
expect_eq "and the default tray mode" 1 "$(int_at "$ini" "$OFFSET_TRAY_MODE")"

# 2. A language file of random bytes (the same bytes every run), stored as the language.
mkdir -p "$folder/Language"
LC_ALL=C awk 'BEGIN { srand(26); for (i = 0; i < 8192; i++) printf "%c", int(rand() * 255) + 1 }' \
  >"$folder/Language/Zufall.lng"
put_string "$ini" "$OFFSET_LANGUAGE_NAME" Zufall
put_byte "$ini" "$OFFSET_LAUNCH_AT_STARTUP" 0 # no autostart changes
start_and_wait "$folder"
pid=$!
title=$(main_title)
check "a random language file starts without a message ($title)" no_msgbox Lorvanquil
check "and the window has its level title" bash -c "[[ '$title' == *' - '*'%' ]]"
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
expect_eq "the language name is kept" Zufall "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"

# 3. The sample skin chosen and saved; then a copy of it with a damaged picture is chosen.
cp -r "$folder/Skins/Contrast" "$folder/Skins/Kaputt"
head -c 10 "$folder/Skins/Contrast/05.ico" >"$folder/Skins/Kaputt/05.ico"
put_string "$ini" "$OFFSET_SKIN_NAME" Contrast
start_and_wait "$folder"
pid=$!
main_title >/dev/null
check "a skin folder with a damaged picture beside the chosen one shows nothing at start" \
  no_msgbox Lorvanquil
# Skins: Refresh, a separator, Default, then the folders in the order Windows lists them.
n=$(folder_position "$winfolder\\Skins\\*" Kaputt)
show_main_window
open_menu 1
for ((i = 0; i <= n; i++)); do xdotool key Down; done
xdotool key Return
text=$(wintool msgbox-text Lorvanquil 8000 | tr -d '\r')
expect_eq "choosing it shows the skin error" \
  'Error loading skin "Kaputt" - no necessary files or some files corrupted' "$text"
wintool msgbox-ok Lorvanquil 5000 >/dev/null
show_main_window
# Esc reaches the window only once the choice is over: a second box would have taken it.
check "Hide saves" hide_and_wait_saved "$ini"
check "only one message" no_msgbox Lorvanquil
expect_eq "the skin in use before is still the saved one" Contrast "$(string_at "$ini" "$OFFSET_SKIN_NAME")"
expect_eq "the language name is still kept" Zufall "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
e2e_finish
