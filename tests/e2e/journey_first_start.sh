#!/usr/bin/env bash
# Journey: the very first start, in a folder holding nothing but the program. It runs without a
# window, puts the two tray icons up (the options icon with the level picture), registers itself
# for autostart, and when the user chooses Exit from the tray menu it leaves a settings file
# holding exactly the settings that were in force.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

wine reg delete "$RUN_KEY" /v Lorvanquil /f >/dev/null 2>&1
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
work=$(dirname "$folder")

# The user starts the program for the first time.
start_program "$folder"
pid=$!
line=$(wait_for_window "$FORM_CLASS")
expect_eq "the program runs without showing its window" hidden "${line##* }"
check "it finishes its start with its two tray icons" wait_started_up 2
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
if ! tray=$(find_tray); then
  not_ok "the tray icons appear"
  e2e_finish
  exit
fi
retry 30 tray_slots_drawn "$tray" 2
tray_slot_picture "$tray" 0 "$work/options.png"
tray_slot_picture "$tray" 1 "$work/adjust.png"
tray_slot_picture "$tray" 2 "$work/third.png"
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
point_at_tray_slot "$tray" 0
xdotool click 3
retry 30 menus_open && wait_still root
import -window root "$E2E_ROOT/build/tray-menu.png"
xdotool key Up Return
wait_exit "$pid" 20
expect_eq "Exit from the tray menu ends the program with exit code 0" 0 "$?"

# The settings file: the defaults, with the volume read from the line, every other byte 0.
expected=$work/expected.ini
head -c "$SETTINGS_SIZE" /dev/zero >"$expected"
put_int "$expected" "$OFFSET_LINE_CONNECTION" -1 # the destination line itself
put_int "$expected" "$OFFSET_VOLUME" "$volume"    # the volume slider as read at start
put_int "$expected" "$OFFSET_BALANCE" 30          # centred
put_int "$expected" "$OFFSET_WINDOW_LEFT" 100
put_int "$expected" "$OFFSET_WINDOW_TOP" 70
put_int "$expected" "$OFFSET_VOLUME_STEP" 5
put_string "$expected" "$OFFSET_SKIN_NAME" Default
put_string "$expected" "$OFFSET_VOLUME_CONTROL_APP" default
put_string "$expected" "$OFFSET_MULTIMEDIA_APP" default
put_int "$expected" "$OFFSET_TRAY_MODE" 1
put_string "$expected" "$OFFSET_LANGUAGE_NAME" English
put_byte "$expected" "$OFFSET_LAUNCH_AT_STARTUP" 1
names=(Up Down Left Right End Home T 'Numpad*' W M)
for ((i = 0; i < 10; i++)); do
  put_byte "$expected" "$(hot_key_at $((i + 1)) "$HOT_KEY_CTRL")" 1
  put_byte "$expected" "$(hot_key_at $((i + 1)) "$HOT_KEY_ALT")" 1
  put_string "$expected" "$(hot_key_at $((i + 1)) "$HOT_KEY_NAME")" "${names[i]}"
done
check "the settings file holds exactly the settings in force" cmp "$expected" "$ini"
if ! cmp -s "$expected" "$ini"; then cmp -l "$expected" "$ini" | head -5; fi
e2e_finish
