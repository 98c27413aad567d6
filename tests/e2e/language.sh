#!/usr/bin/env bash
# Languages of the real program: choosing Deutsch in the Language menu shows the German texts at
# once, and the choice is there again after a restart.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
mkdir -p "$folder/Language"
cp "$E2E_BIN/Language/Deutsch.lng" "$folder/Language/"

start_and_wait "$folder"
pid=$!
# Options, Language (the second command), then its only item.
choose_in_options_menu 1
xdotool key Return
check "the title is German" retry 30 title_matches '^Lautstärke - '
wait_still root
import -window root "$E2E_ROOT/build/mainwindow-deutsch.png"
stamp=$(file_stamp "$ini")
xdotool key Escape # Hide, which saves
check "hiding saves the settings" wait_saved "$ini" "$stamp"
expect_eq "the language is saved" Deutsch "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"

start_and_wait "$folder"
pid=$!
# The window exists before its creation has finished; the title comes with the line's level.
title=$(main_title)
check "after a restart the title is still German" bash -c "[[ '$title' == 'Lautstärke - '* ]]"
close_and_wait "$pid"
expect_eq "the language is kept" Deutsch "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"
e2e_finish
