#!/usr/bin/env bash
# A first start runs hidden; a second start is refused with its message while the first runs
# on; closing the first writes the default settings. Run once from a plain folder and once from
# a folder whose name lies outside the ANSI code page.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

scenario() {
  local label=$1 folder=$2 first second line ini
  ini=$folder/lorvanquil.ini

  start_program "$folder"
  first=$!
  if line=$(wait_for_window "$FORM_CLASS"); then
    expect_eq "$label: main window exists and stays hidden" hidden "${line##* }"
  else
    not_ok "$label: main window never appeared"
    return
  fi
  check "$label: the first copy finishes its start" wait_started_up 2
  check "$label: no settings file before the first save" test ! -e "$ini"

  start_program "$folder"
  second=$!
  expect_eq "$label: second start shows the message" "Lorvanquil already running!" \
    "$(wintool msgbox-text Lorvanquil 30000)"
  check "$label: the message box is dismissed with OK" wintool msgbox-ok Lorvanquil 30000
  wait_exit "$second"
  expect_eq "$label: second copy ends with exit code 0" 0 "$?"
  check "$label: first copy still runs" kill -0 "$first"
  check "$label: first copy still has its window" wintool find "$FORM_CLASS"

  check "$label: WM_CLOSE reaches the main window" wintool close "$FORM_CLASS"
  wait_exit "$first"
  expect_eq "$label: first copy ends with exit code 0" 0 "$?"
  check "$label: settings file written" test -f "$ini"
  expect_eq "$label: settings file is $SETTINGS_SIZE bytes" "$SETTINGS_SIZE" "$(stat -c %s "$ini" 2>/dev/null)"
  expect_eq "$label: line connection default" -1 "$(int_at "$ini" "$OFFSET_LINE_CONNECTION")"
  # The slider positions are what the line read at start.
  check "$label: volume position in range" \
    test "$(int_at "$ini" "$OFFSET_VOLUME")" -ge 0 -a "$(int_at "$ini" "$OFFSET_VOLUME")" -le 100
  expect_eq "$label: balance centred" 30 "$(int_at "$ini" "$OFFSET_BALANCE")"
  expect_eq "$label: window left default" 100 "$(int_at "$ini" "$OFFSET_WINDOW_LEFT")"
  expect_eq "$label: skin default" Default "$(string_at "$ini" "$OFFSET_SKIN_NAME")"
  expect_eq "$label: language default" English "$(string_at "$ini" "$OFFSET_LANGUAGE_NAME")"
  expect_eq "$label: tray mode default" 1 "$(int_at "$ini" "$OFFSET_TRAY_MODE")"
  expect_eq "$label: launch at startup default" 1 "$(byte_at "$ini" "$OFFSET_LAUNCH_AT_STARTUP")"
  expect_eq "$label: hot key 8 key name" 'Numpad*' "$(string_at "$ini" "$(hot_key_at 8 "$HOT_KEY_NAME")")"
  check "$label: no temporary file left" test ! -e "$ini.tmp"
}

scenario "plain folder" "$(new_program_folder app)"
scenario "non-ANSI folder" "$(new_program_folder 'Lautstärke 音量')"
e2e_finish
