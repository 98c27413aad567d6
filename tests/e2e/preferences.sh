#!/usr/bin/env bash
# The Preferences dialog and the About box of the real program, with the keyboard: the speed and
# the tray mode changed and confirmed with OK reach the settings file at once. Screenshots of the
# four pages and of the About box are left in build/ for review.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
shots=$E2E_ROOT/build
start_and_wait "$folder"
pid=$LAST_PID
show_main_window
w=$MAIN_WINDOW

# focused_is <text>: the focused control's window text, as wintool reports it.
focused() { wintool focus 2>/dev/null | tr -d '\r' | cut -d' ' -f3-; }

xdotool key ctrl+p
dialog=$(wait_shown '^Preferences$')
check "Ctrl+P opens the Preferences dialog" test -n "$dialog"
sleep 0.5
import -window "$dialog" "$shots/prefs-general.png"

# The tabs have the focus; the speed list is the third control after them.
xdotool key Tab Tab Tab
sleep 0.3
expect_eq "Tab reaches the speed list, showing the stored step" Fast "$(focused)"
xdotool key End
sleep 0.3
expect_eq "End chooses the fastest speed" Fastest "$(focused)"

xdotool key ctrl+Tab
sleep 0.5
import -window "$dialog" "$shots/prefs-hotkeys.png"
xdotool key ctrl+Tab
sleep 0.5
import -window "$dialog" "$shots/prefs-tray.png"
xdotool key Tab
sleep 0.3
expect_eq "the checked tray mode takes the focus" "Classic Mode" "$(focused)"
xdotool key Down
sleep 0.3
expect_eq "Down chooses the next tray mode" "Single Tray Icon Mode 1" "$(focused)"
xdotool key ctrl+Tab
sleep 0.5
import -window "$dialog" "$shots/prefs-expert.png"

stamp=$(file_stamp "$ini")
xdotool key Return  # OK
check "OK writes the settings file at once" wait_saved "$ini" "$stamp"
expect_eq "the new speed is saved" 10 "$(int_at "$ini" 32)"
expect_eq "the new tray mode is saved" 2 "$(int_at "$ini" $((0x428)))"
check "the dialog is gone" wait_gone '^Preferences$'

# Help, About, with the keyboard: the menu bar, two menus to the right, the first item.
xdotool windowfocus --sync "$w"
sleep 0.3
xdotool key alt && sleep 0.3
xdotool key Right Right && sleep 0.3
xdotool key Down && sleep 0.3
xdotool key Return
about=$(wait_shown '^About$')
check "Help, About opens the About box" test -n "$about"
sleep 0.5
import -window "$about" "$shots/about.png"
xdotool key Escape
check "Escape closes the About box" wait_gone '^About$'

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"
e2e_finish
