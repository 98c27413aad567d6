#!/usr/bin/env bash
# Journey: the very first start, in a folder holding nothing but the program. It runs without a
# window, puts the two tray icons up (the options icon with the level picture), registers itself
# for autostart, and when the user chooses Exit from the tray menu it leaves a settings file
# holding exactly the settings that were in force.
set -u
source "$(dirname "$0")/lib.sh"

wine reg delete "$RUN_KEY" /v Lorvanquil /f >/dev/null 2>&1
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")

# The user starts the program for the first time.
start_program "$folder"
pid=$LAST_PID
line=$(wait_for_window "$FORM_CLASS")
expect_eq "the program runs without showing its window" hidden "${line##* }"
title=$(main_title)
check "the level title is set ($title)" bash -c "[[ '$title' =~ ^Volume\ -\ ([0-9]|[1-9][0-9]|100)%$ ]]"
volume=${title#Volume - }
volume=${volume%\%}
check "no message box is shown" no_msgbox Lorvanquil
check "no settings file is written at start" test ! -e "$ini"
expect_eq "the Run value names the executable, in quotes" \
  "\"$(wine winepath -w "$folder/lorvanquil.exe" 2>/dev/null | tr -d '\r')\"" "$(run_value)"

# The tray: two icons (classic mode); the options icon shows the level picture, a green bar as
# high as the level (12 pixels at level 14), the adjustment icon the plus-minus sign.
if ! find_tray; then
  not_ok "the tray icons appear"
  e2e_finish
  exit
fi
sleep 0.5
tray_slot_picture 0 "$work/options.png"
tray_slot_picture 1 "$work/adjust.png"
tray_slot_picture 2 "$work/third.png"
colours() { convert "$1" -format %k info:; }
check "the tray holds two icons" test "$(colours "$work/options.png")" -gt 1 \
  -a "$(colours "$work/adjust.png")" -gt 1 -a "$(colours "$work/third.png")" -eq 1
green_rows() { convert "$1" txt:- | grep -i '#7CE07C' | sed 's/^[0-9]*,\([0-9]*\):.*/\1/' | sort -u | wc -l; }
level=$(python3 -c "print(round($volume * 14 / 100))")
expected_rows=$(python3 -c "print(round(12 * $level / 14))")
rows=$(green_rows "$work/options.png")
check "the options icon's bar shows level $level ($rows rows, about $expected_rows)" \
  test "$rows" -ge $((expected_rows - 1)) -a "$rows" -le $((expected_rows + 1))
expect_eq "the adjustment icon has no level bar" 0 "$(green_rows "$work/adjust.png")"

# The user right-clicks the options icon and chooses Exit, the last item of the tray menu.
xdotool mousemove $((TRAY_X + 10)) $((TRAY_Y + 10)) click 3
sleep 0.8
import -window root "$E2E_ROOT/build/tray-menu.png"
xdotool key Up Return
wait_exit "$pid" 20
expect_eq "Exit from the tray menu ends the program with exit code 0" 0 "$EXIT_CODE"

# The settings file: the defaults, with the volume read from the line, every other byte 0.
expected=$work/expected.ini
head -c 1528 /dev/zero >"$expected"
put_int "$expected" 8 -1         # the destination line itself
put_int "$expected" 12 "$volume" # the volume slider as read at start
put_int "$expected" 16 30        # balance centred
put_int "$expected" 20 100       # window left
put_int "$expected" 24 70        # window top
put_int "$expected" 32 5         # volume step
put_string "$expected" 37 Default
put_string "$expected" 550 default
put_string "$expected" 806 default
put_int "$expected" 1064 1 # tray mode
put_string "$expected" 1069 English
put_byte "$expected" 1325 1 # launch at startup
names=(Up Down Left Right End Home T 'Numpad*' W M)
for ((i = 0; i < 10; i++)); do
  put_byte "$expected" $((1326 + 20 * i + 1)) 1 # Ctrl
  put_byte "$expected" $((1326 + 20 * i + 2)) 1 # Alt
  put_string "$expected" $((1326 + 20 * i + 4)) "${names[i]}"
done
check "the settings file holds exactly the settings in force" cmp "$expected" "$ini"
if ! cmp -s "$expected" "$ini"; then cmp -l "$expected" "$ini" | head -5; fi
e2e_finish
