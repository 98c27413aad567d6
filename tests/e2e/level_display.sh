#!/usr/bin/env bash
# The on-screen level display of the real program: a volume hot key pressed while another program
# has the keyboard brings up the display with the line's name and the new level, leaves the
# keyboard with that program, and the display is gone again a moment later; switched off in the
# options file, the same press moves the volume and shows nothing. Pictures of the display in
# English and in German are left in build/ for review.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

DISPLAY_CLASS=Lorvanquil.LevelDisplay
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
options=$folder/lorvanquil.options
shots=$E2E_ROOT/build
mkdir -p "$folder/Language" "$E2E_TMP"
cp "$E2E_BIN/Language/Deutsch.lng" "$folder/Language/"

# The options file beside the settings is the program's own too.
hot_key_settings "$folder" # Ctrl + Alt + Up enabled

# set_option <key> <value>: the entry in the options file, in place of the one there; the file's
# lines end as Windows ends them.
set_option() {
  local rest
  rest=$(tr -d '\r' <"$options" | grep -v "^$1=")
  printf '%s\n%s=%s\n' "$rest" "$1" "$2" | sed 's/$/\r/' >"$options"
}
# option_is <key> <value>: the options file holds that entry.
option_is() { tr -d '\r' <"$options" | grep -qx "$1=$2"; }
check "the first close writes the options file with the display on for input" \
  option_is "display for input" on

# The program the user works in: Wine's notepad, with the keyboard. Wine delivers hot keys while
# one of its windows has the keyboard, any program's.
wine notepad >/dev/null 2>&1 &
E2E_PIDS+=("$!")
editor=$(wait_shown 'Notepad$')
check "another program's window is shown" test -n "$editor"
editor_title=$(wintool text Notepad | tr -d '\r')
work_in_editor() {
  xdotool mousemove --window "$editor" 100 60
  xdotool windowfocus --sync "$editor"
  wait_foreground "$editor_title"
}

display_shown() { wintool visible "$DISPLAY_CLASS" >/dev/null 2>&1; }
display_hidden() { ! display_shown; }
no_display_window() { ! wintool find "$DISPLAY_CLASS" >/dev/null 2>&1; }
display_text() { wintool text "$DISPLAY_CLASS" 2>/dev/null | tr -d '\r'; }

# display_picture <png>: the display as the screen shows it, once it has stopped changing and is
# still shown after the picture was taken; fails when it hid meanwhile.
display_picture() {
  local left top width height
  read -r left top width height < <(wintool rect "$DISPLAY_CLASS" 2>/dev/null | tr -d '\r') || return 1
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$E2E_TMP/a.png" &&
    import -window root -crop "${width}x${height}+${left}+${top}" +repage "$1" &&
    ! pictures_differ "$E2E_TMP/a.png" "$1" && display_shown
}
# shoot_display <png>: presses the hot key and takes the display's picture; the display hides by
# itself after a moment, so a picture it did not outlast is taken again after another press.
shoot_display() {
  local try
  for try in 1 2 3 4 5; do
    xdotool key ctrl+alt+Up
    retry 30 display_shown && display_picture "$1" && return 0
    echo "display picture, try $try: the display hid before it was taken" >&2
    retry 30 display_hidden
  done
  return 1
}
# has_colour <png> <#RRGGBB>: the picture holds a pixel of that colour.
has_colour() { convert "$1" txt:- | grep -qi "$2"; }

# ---- English: the press, the focus, the time it stays ------------------------------------------
start_and_wait "$folder"
pid=$!
# The line's name as the display must show it. The line under control is the device's own (its
# master), which the display names by the device: the tree's node below the root on the way to
# the selected line ("<image> Audio Mixers / <device> / Volume Control / Master Volume").
line_name() { wintool tree-selection "$FORM_CLASS" | tr -d '\r' | awk -F' / ' '{print $2}'; }
name=$(line_name)
check "the main window names the line under control" test -n "$name"
work_in_editor
focus_before=$(xdotool getwindowfocus)
check "no level display before a press" display_hidden

xdotool key ctrl+alt+Up
check "the hot key shows the level display" retry 30 display_shown
expect_eq "the program worked in keeps the foreground" "$editor_title" "$(foreground)"
expect_eq "and the keyboard" "$focus_before" "$(xdotool getwindowfocus)"
# The display hides at the third 500 ms tick after the press; the bound only says "gone".
check "the display is gone within 5 s" retry 5 display_hidden
expect_eq "the hot key moved the volume by the step" 55 "$(volume_slider ge 55)"
expect_eq "the display showed the line's name and the new level" "$name 55%" "$(display_text)"
expect_eq "the program worked in still has the foreground" "$editor_title" "$(foreground)"

check "a picture of the display is taken" shoot_display "$shots/osd.png"
check "the picture shows the display's background" has_colour "$shots/osd.png" '#1F1F1F'
check "and its level bar" has_colour "$shots/osd.png" '#4CA0FF'
retry 30 display_hidden
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"

# ---- German --------------------------------------------------------------------------------------
put_string "$ini" "$OFFSET_LANGUAGE_NAME" Deutsch
put_int "$ini" "$OFFSET_VOLUME" 50
start_and_wait "$folder"
pid=$!
check "the main window is German" retry 30 title_matches '^Lautstärke - '
name=$(line_name)
work_in_editor
check "a picture of the German display is taken" shoot_display "$shots/osd-deutsch.png"
shown=$(display_text)
check "the German display shows the line's name and a level ($shown)" \
  test "${shown% *}" == "$name" -a -n "$(grep -x '[0-9]*%' <<<"${shown##* }")"
retry 30 display_hidden
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"

# ---- switched off ----------------------------------------------------------------------------
put_string "$ini" "$OFFSET_LANGUAGE_NAME" English
put_int "$ini" "$OFFSET_VOLUME" 50
set_option "display for input" off
start_and_wait "$folder"
pid=$!
work_in_editor
xdotool key ctrl+alt+Up
expect_eq "switched off, the hot key still moves the volume" 55 "$(volume_slider ge 55)"
check "but no display is shown" display_hidden
check "nor made" no_display_window
close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$?"
check "the switch stays off in the options file" option_is "display for input" off

wintool close Notepad >/dev/null 2>&1
e2e_finish
