#!/usr/bin/env bash
# The Preferences dialog and the About box of the real program, with the keyboard: the speed and
# the tray mode changed and confirmed with OK reach the settings file at once. Screenshots of the
# four pages and of the About box are left in build/ for review.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
shots=$E2E_ROOT/build
start_and_wait "$folder"
pid=$!
show_main_window
w=$(main_window)

xdotool key ctrl+p
dialog=$(wait_shown '^Preferences$')
check "Ctrl+P opens the Preferences dialog" test -n "$dialog"
check "which takes the keyboard" wait_foreground Preferences
wait_still "$dialog"
import -window "$dialog" "$shots/prefs-general.png"

# The tabs have the focus; the speed list is the third control after them.
xdotool key Tab Tab Tab
expect_soon "Tab reaches the speed list, showing the stored step" Fast focused
xdotool key End
expect_soon "End chooses the fastest speed" Fastest focused

press_and_wait_change "$dialog" ctrl+Tab
import -window "$dialog" "$shots/prefs-hotkeys.png"
press_and_wait_change "$dialog" ctrl+Tab
import -window "$dialog" "$shots/prefs-tray.png"
xdotool key Tab
expect_soon "the checked tray mode takes the focus" "Classic Mode" focused
xdotool key Down
expect_soon "Down chooses the next tray mode" "Single Tray Icon Mode 1" focused
press_and_wait_change "$dialog" ctrl+Tab
import -window "$dialog" "$shots/prefs-expert.png"

stamp=$(file_stamp "$ini")
xdotool key Return # OK
check "OK writes the settings file at once" wait_saved "$ini" "$stamp"
expect_eq "the new speed is saved" 10 "$(int_at "$ini" "$OFFSET_VOLUME_STEP")"
expect_eq "the new tray mode is saved" 2 "$(int_at "$ini" "$OFFSET_TRAY_MODE")"
check "the dialog is gone" wait_gone '^Preferences$'

# Help, About, with the keyboard: the menu bar, two menus to the right, the first item.
xdotool windowfocus --sync "$w"
open_menu 2
xdotool key Return
about=$(wait_shown '^About$')
check "Help, About opens the About box" test -n "$about"
check "which takes the keyboard" wait_foreground About
wait_still "$about"
import -window "$about" "$shots/about.png"
xdotool key Escape
check "Escape closes the About box" wait_gone '^About$'

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
e2e_finish
