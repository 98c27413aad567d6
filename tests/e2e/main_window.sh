#!/usr/bin/env bash
# The main window of the real program: slider positions restored at start and kept by the next
# save, the level in the title, the autostart value and its menu item, and the message for a
# volume control program that cannot be started.
set -u
source "$(dirname "$0")/lib.sh"

wine reg delete "$RUN_KEY" /v Lorvanquil /f >/dev/null 2>&1
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini

# A first run writes the settings file; the autostart value names the executable.
start_and_wait "$folder"
pid=$LAST_PID
expect_eq "the Run value names the executable after the first start" \
  "$(wine winepath -w "$folder/lorvanquil.exe" 2>/dev/null | tr -d '\r')" "$(run_value)"
# Options: Preferences..., Language, Launch at Startup, Windows Volume Control, ...
check "Launch at Startup is switched off from the menu" choose_in_options_menu 2
expect_eq "the Run value is gone" "" "$(run_value)"

check "Windows Volume Control is chosen from the menu" choose_in_options_menu 3
expect_eq "sndvol32.exe is missing under Wine: the message says so" "Can not run sndvol32.exe" \
  "$(wintool msgbox-text Lorvanquil 30000)"
check "the message box is dismissed" wintool msgbox-ok Lorvanquil 30000
close_and_wait "$pid"
expect_eq "the switched-off autostart is saved" 0 "$(byte_at "$ini" 1325)"

# Restore volume 80 and balance 20 at start.
put_byte "$ini" 1068 1
put_int "$ini" 12 80
put_int "$ini" 16 20
start_and_wait "$folder"
pid=$LAST_PID
# Wine reports no mixer changes, so the title keeps the level read at start.
title=$(wintool text "$FORM_CLASS")
check "the title reads the level ($title)" test -n "$(echo "$title" | grep -E '^Volume - ([0-9]|[1-9][0-9]|100)%$')"
# A picture of the shown window, for a person to review.
wintool show "$FORM_CLASS" >/dev/null
sleep 1
import -window root "$E2E_ROOT/build/mainwindow.png"
# The window itself, painted: a blank or unpainted one would be a few flat colours.
shot=$E2E_ROOT/build/mainwindow-window.png
import -window "$(xdotool search --onlyvisible --name ' - [0-9]+%$' | head -1)" "$shot"
check "the shown window is painted ($(identify -format '%wx%h, %k colours' "$shot" 2>&1))" \
  test "$(identify -format %k "$shot" 2>/dev/null || echo 0)" -ge 16
check "the window is the size of its layout (339x327 client at least)" \
  test "$(identify -format %w "$shot" 2>/dev/null || echo 0)" -ge 339
close_and_wait "$pid"
expect_eq "the volume position survives the next save" 80 "$(int_at "$ini" 12)"
expect_eq "the balance position survives the next save" 20 "$(int_at "$ini" 16)"
expect_eq "autostart stays off" "" "$(run_value)"
e2e_finish
