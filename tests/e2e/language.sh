#!/usr/bin/env bash
# Languages of the real program: choosing Deutsch in the Language menu shows the German texts at
# once, and the choice is there again after a restart.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
mkdir -p "$folder/Language"
cp "$E2E_BIN/Language/Deutsch.lng" "$folder/Language/"

start_and_wait "$folder"
pid=$LAST_PID
# Options, Language (the second command), then its only item.
choose_in_options_menu 1
xdotool key Return
sleep 1
title=$(wintool text "$FORM_CLASS" | tr -d '\r')
check "the title is German" bash -c "[[ '$title' == 'Lautstärke - '* ]]"
import -window root "$E2E_ROOT/build/mainwindow-deutsch.png"
stamp=$(file_stamp "$ini")
xdotool key Escape  # Hide, which saves
check "hiding saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the language is saved" Deutsch "$(string_at "$ini" $((0x42D)))"
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"

start_and_wait "$folder"
pid=$LAST_PID
# The window exists before its creation has finished; the title comes with the line's level.
for ((i = 0; i < 25; i++)); do
  title=$(wintool text "$FORM_CLASS" | tr -d '\r')
  [[ $title == *' - '* ]] && break
  sleep 0.2
done
check "after a restart the title is still German" bash -c "[[ '$title' == 'Lautstärke - '* ]]"
close_and_wait "$pid"
expect_eq "the language is kept" Deutsch "$(string_at "$ini" $((0x42D)))"
e2e_finish
