#!/usr/bin/env bash
# The main window of the real program: slider positions restored at start and kept by the next
# save, the level in the title, the autostart value and its menu item, and the system's volume
# mixer: its message when there is none, and its start when there is one.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

USER_RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
user_run_value() {
  wine reg query "$USER_RUN_KEY" /v Lorvanquil 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'
}

# The stand-in mixer of a run that stopped half-way must not answer for the missing one.
mixer=$WINEPREFIX/drive_c/windows/system32/SndVol.exe
rm -f "$mixer"
wine reg delete "$RUN_KEY" /v Lorvanquil /f >/dev/null 2>&1
# Left by an earlier run as a standard user: with the machine-wide value it would start a second
# copy at each logon.
wine reg add "$USER_RUN_KEY" /v Lorvanquil /d 'C:\Old Place\lorvanquil.exe' /f >/dev/null 2>&1
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini

# A first run writes the settings file; the autostart value names the executable, in quotes, and
# is the only one.
start_and_wait "$folder"
pid=$!
expect_eq "the Run value names the executable in quotes after the first start" \
  "\"$(wine winepath -w "$folder/lorvanquil.exe" 2>/dev/null | tr -d '\r')\"" "$(run_value)"
expect_eq "the user's Run value is gone" "" "$(user_run_value)"
# Options: Preferences..., Language, Launch at Startup, Windows Volume Control, ...
check "Launch at Startup is switched off from the menu" choose_in_options_menu 2
expect_soon "the Run value is gone" "" run_value
expect_eq "no message box after switching off" "" "$(wintool msgbox-text Lorvanquil 5000 2>/dev/null)"

check "Windows Volume Control is chosen from the menu" choose_in_options_menu 3
expect_eq "Wine has no volume mixer program: the message names the current one" \
  "Can not run SndVol.exe" "$(wintool msgbox-text Lorvanquil 30000)"
check "the message box is dismissed" wintool msgbox-ok Lorvanquil 30000

# A system with the current mixer: Notepad stands in for it.
cp /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe "$mixer"
check "Windows Volume Control is chosen again" choose_in_options_menu 3
check "the system's mixer starts" wait_for_window Notepad 60
expect_eq "and no message box is shown" "" "$(wintool msgbox-text Lorvanquil 5000 2>/dev/null)"
wintool close Notepad >/dev/null 2>&1
check "the stand-in mixer is closed" wintool wait-gone Notepad 30000
rm -f "$mixer"
close_and_wait "$pid"
expect_eq "the switched-off autostart is saved" 0 "$(byte_at "$ini" "$OFFSET_LAUNCH_AT_STARTUP")"

# Restore volume 80 and balance 20 at start.
put_byte "$ini" "$OFFSET_RESTORE_VOLUME" 1
put_int "$ini" "$OFFSET_VOLUME" 80
put_int "$ini" "$OFFSET_BALANCE" 20
start_and_wait "$folder"
pid=$!
# Wine reports no mixer changes, so the title keeps the level read at start.
title=$(main_title)
check "the title reads the level ($title)" test -n "$(echo "$title" | grep -E '^Volume - ([0-9]|[1-9][0-9]|100)%$')"
# A picture of the shown window, for a person to review.
wintool show "$FORM_CLASS" >/dev/null
retry 30 main_window >/dev/null && wait_still root
check "a screenshot of the main window is saved" import -window root "$E2E_ROOT/build/mainwindow.png"
# The window itself, painted: a blank or unpainted one would be a few flat colours.
shot=$E2E_ROOT/build/mainwindow-window.png
import -window "$(main_window)" "$shot"
check "the shown window is painted ($(identify -format '%wx%h, %k colours' "$shot" 2>&1))" \
  test "$(identify -format %k "$shot" 2>/dev/null || echo 0)" -ge 16
check "the window is the size of its layout (339x327 client at least)" \
  test "$(identify -format %w "$shot" 2>/dev/null || echo 0)" -ge 339
close_and_wait "$pid"
expect_eq "the volume position survives the next save" 80 "$(int_at "$ini" "$OFFSET_VOLUME")"
expect_eq "the balance position survives the next save" 20 "$(int_at "$ini" "$OFFSET_BALANCE")"
expect_eq "autostart stays off" "" "$(run_value)"
e2e_finish
