#!/usr/bin/env bash
# With no sound server at all the program finds no mixer device: it says so and ends, leaving
# no window behind and writing no settings.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
# This process alone sees no sound server (and no ALSA or OSS fall-back either).
PULSE_SERVER=unix:/nonexistent WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,wineoss.drv=" \
  start_program "$folder"
pid=$!
expect_eq "the no-sound-card message is shown" "Lorvanquil: Error - No Sound Card Detected!" \
  "$(wintool msgbox-text Lorvanquil 30000)"
check "the message box is dismissed with OK" wintool msgbox-ok Lorvanquil 30000
wait_exit "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
check "no main window is left" bash -c "! wine '$E2E_BIN/wintool.exe' find $FORM_CLASS"
check "no settings file is written" test ! -e "$folder/lorvanquil.ini"

# The single-instance marker was released: a normal start now runs.
start_program "$folder"
pid=$!
check "a later start with sound runs" wait_started_up 2
wintool close "$FORM_CLASS" >/dev/null
wait_exit "$pid"
e2e_finish
