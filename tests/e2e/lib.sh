# shellcheck shell=bash
# Shared steps of the end-to-end scenarios. Sourced by each scenario, which runs with the
# harness environment (display, sound server, Wine prefix) already exported.
# A scenario reports each check as "ok - text" or "not ok - text" and exits non-zero if any
# check failed. Every wait polls an observable state through `retry`; a fixed sleep says why.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_BIN=${E2E_BIN:-$E2E_ROOT/build/win64}
E2E_FAILED=0
E2E_PIDS=()
# Scratch pictures of the waits; removed by e2e_finish.
E2E_TMP=$E2E_ROOT/build/e2e/tmp.$$
FORM_CLASS=Lorvanquil.Form

# The settings file is the packed record TSettings byte for byte; these offsets are the ones its
# static_assert(offsetof(TSettings, ...)) lines state in src/settings/settings.h.
# shellcheck disable=SC2034  # read by the scenarios that source this file
{
  readonly SETTINGS_SIZE=1528
  readonly OFFSET_LINE_MIXER=$((0x000))
  readonly OFFSET_LINE_DESTINATION=$((0x004))
  readonly OFFSET_LINE_CONNECTION=$((0x008))
  readonly OFFSET_VOLUME=$((0x00C))
  readonly OFFSET_BALANCE=$((0x010))
  readonly OFFSET_WINDOW_LEFT=$((0x014))
  readonly OFFSET_WINDOW_TOP=$((0x018))
  readonly OFFSET_VOLUME_STEP=$((0x020))
  readonly OFFSET_SKIN_NAME=$((0x025))
  readonly OFFSET_SOUND_FILE=$((0x125))
  readonly OFFSET_PLAY_SOUND=$((0x225))
  readonly OFFSET_VOLUME_CONTROL_APP=$((0x226))
  readonly OFFSET_MULTIMEDIA_APP=$((0x326))
  readonly OFFSET_ALLOW_MULTIPLE_COPIES=$((0x426))
  readonly OFFSET_TRAY_MODE=$((0x428))
  readonly OFFSET_RESTORE_VOLUME=$((0x42C))
  readonly OFFSET_LANGUAGE_NAME=$((0x42D))
  readonly OFFSET_LAUNCH_AT_STARTUP=$((0x52D))
  readonly OFFSET_HOT_KEYS=$((0x52E))
  # Within one hot key entry (THotKeySetting, 20 bytes): Enabled at 0, then these.
  readonly HOT_KEY_SIZE=20
  readonly HOT_KEY_CTRL=1
  readonly HOT_KEY_ALT=2
  readonly HOT_KEY_SHIFT=3
  readonly HOT_KEY_NAME=4
}
# hot_key_at <id> [field]: the offset of hot key id (1 to 10), or of a field of its entry.
hot_key_at() { echo $((OFFSET_HOT_KEYS + HOT_KEY_SIZE * ($1 - 1) + ${2:-0})); }

ok() { echo "ok - $*"; }
not_ok() {
  echo "not ok - $*"
  E2E_FAILED=1
}
# check "text" command...: the command's success decides; its output is not shown.
check() {
  local text=$1
  shift
  if "$@" >/dev/null 2>&1; then ok "$text"; else not_ok "$text"; fi
}
# expect_eq "text" expected actual
expect_eq() {
  if [[ "$2" == "$3" ]]; then ok "$1"; else not_ok "$1 (expected '$2', got '$3')"; fi
}

# How many sound streams play now (the test sound is one while it plays).
sound_streams() { pactl list short sink-inputs 2>/dev/null | wc -l; }

# ---- waiting ----------------------------------------------------------------------------------

# The pause between two tries of every wait: short next to Wine's reactions, long enough that
# polling leaves the CPU to the program under test.
readonly RETRY_INTERVAL=0.2

# shellcheck source=tests/harness/retry.sh
source "$E2E_ROOT/tests/harness/retry.sh"

# retry SECONDS COMMAND...: runs COMMAND until it succeeds or SECONDS have passed; returns the
# status of its last run. Its output is passed on, so a probe that prints only when it succeeds
# prints once. Giving up is noted on stderr, for the log of a scenario that fails later.
retry() {
  local seconds=$1 status
  shift
  retry_every "$RETRY_INTERVAL" "$seconds" "$@" && return 0
  status=$?
  echo "retry: gave up after $seconds s: $*" >&2
  return "$status"
}

# output_is <expected> command...: the command prints exactly the expected text.
output_is() {
  local expected=$1
  shift
  [[ $("$@" 2>/dev/null) == "$expected" ]]
}
output_is_not() { ! output_is "$@"; }
# expect_soon "text" expected command...: expect_eq on the command's output, read again until it
# is the expected one (the program is still at work on the keys just sent) or 30 s have passed.
expect_soon() {
  local text=$1 expected=$2
  shift 2
  if retry 30 output_is "$expected" "$@"; then
    ok "$text"
  else
    not_ok "$text (expected '$expected', got '$("$@" 2>/dev/null)')"
  fi
}

# ---- processes and windows --------------------------------------------------------------------

wintool() { wine "$E2E_BIN/wintool.exe" "$@"; }

# A clean program folder holding a copy of the executable; prints its path.
new_program_folder() {
  local name=${1:-app}
  local base
  mkdir -p "$E2E_ROOT/build/e2e"
  base=$(mktemp -d "$E2E_ROOT/build/e2e/run.XXXXXX") || return 1
  mkdir -p "$base/$name"
  cp "$E2E_BIN/lorvanquil.exe" "$base/$name/"
  echo "$base/$name"
}

# write_test_tone <file> <seconds>: a test sound, a mono 16-bit tone at 22050 Hz.
write_test_tone() {
  python3 - "$1" "$2" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    frames = int(sys.argv[2]) * 22050
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 10))) for i in range(frames)))
PY
}

# A new program folder holding the exe and the sample skins built beside it.
new_program_folder_with_skins() {
  local dir
  dir=$(new_program_folder "$@")
  cp -r "$E2E_BIN/Skins" "$dir/"
  echo "$dir"
}

# start_program <folder> [argument...]: starts the exe in the background; its pid is then in $!, as for any
# background job. It must stay a child of the scenario's shell, which alone can learn its exit
# code, so this cannot run in a $(...) subshell to print the pid.
start_program() {
  wine "$1/lorvanquil.exe" "${@:2}" >/dev/null 2>&1 &
  E2E_PIDS+=("$!")
}

# running <pid>: the process exists and is not a zombie waiting to be reaped.
running() { [[ $(ps -o stat= -p "$1" 2>/dev/null) == [^Z]* ]]; }
ended() { ! running "$1"; }

# wait_exit <pid> [seconds]: waits for the process, a child of this shell, to end and returns
# its exit code; 124 when it still runs after the time (default 60 s).
wait_exit() {
  local pid=$1 seconds=${2:-60}
  if ! retry "$seconds" ended "$pid"; then
    echo "process $pid still runs after $seconds s" >&2
    return 124
  fi
  wait "$pid"
}

# How long a start may take before a scenario gives up: only a bound for a start that never
# finishes, so generous enough for a loaded machine whose Wine is still starting its services.
START_SECONDS=${E2E_START_SECONDS:-180}

# wait_for_window <class> [seconds]: until a window of the class exists; prints wintool's line
# ("<hwnd> visible|hidden").
wait_for_window() { retry "${2:-$START_SECONDS}" wintool find "$1" 2>/dev/null; }

# mode_icons <folder>: how many tray icons a program started from folder shows: those of the tray
# mode in its settings file, two without a whole one (the default mode).
mode_icons() {
  local ini=$1/lorvanquil.ini
  if [[ $(stat -c %s "$ini" 2>/dev/null) == "$SETTINGS_SIZE" ]]; then
    case $(int_at "$ini" "$OFFSET_TRAY_MODE") in
      2 | 3) echo 1 && return ;;
    esac
  fi
  echo 2
}

# drawn_tray_slots: how many tray slots show an icon now, counted from the first; 0 while no copy
# of the program runs, whatever a tray that has not yet repainted still shows.
drawn_tray_slots() {
  local tray n=0
  if ! wintool windows "$FORM_CLASS" >/dev/null 2>&1 || ! tray=$(visible_window '^Wine System Tray$'); then
    echo 0
    return
  fi
  mkdir -p "$E2E_TMP"
  while ((n < 16)) && tray_slot_picture "$tray" "$n" "$E2E_TMP/slot.png" 2>/dev/null &&
    (($(colours "$E2E_TMP/slot.png") > 1)); do
    n=$((n + 1))
  done
  echo "$n"
}

# wait_started_up <icons>: until the program has finished its start, as Windows and a user see
# it: every copy waits for input with none pending (a start still at work answers messages sent
# to it, but saves nothing), and the tray shows the first <icons> icons with their pictures.
wait_started_up() {
  local tray
  wait_for_window "$FORM_CLASS" >/dev/null || return 1
  wintool idle "$FORM_CLASS" $((START_SECONDS * 1000)) >/dev/null || return 1
  tray=$(find_tray) || return 1
  retry 30 tray_slots_drawn "$tray" "$1"
}

# start_and_wait <folder> [argument...]: starts the program in folder and waits until it has
# started up, its tray icons after those of copies already running; the pid is then in $!.
start_and_wait() {
  local icons
  icons=$(($(drawn_tray_slots) + $(mode_icons "$1")))
  start_program "$@"
  wait_started_up "$icons"
}

# close_and_wait <pid>: closes the main window, waits for the process to end and returns its
# exit code as wait_exit does.
close_and_wait() {
  wintool close "$FORM_CLASS" >/dev/null 2>&1
  wait_exit "$1"
}

# visible_window <name regex>: prints the first visible X window of that name; fails if none.
visible_window() {
  local w
  w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
  [[ -n $w ]] && echo "$w"
}
no_visible_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# wait_shown <name regex> [seconds]: until a visible window of that name exists; prints its id.
wait_shown() { retry "${2:-30}" visible_window "$1"; }
# wait_gone <name regex> [seconds]: until no visible window of that name is left.
wait_gone() { retry "${2:-30}" no_visible_window "$1"; }

# Whether no message box with this caption exists (checked once, not waited for): asked of Wine,
# which knows a box from its creation on, before its X window is mapped.
no_msgbox() { ! wintool find '#32770' "$1" >/dev/null 2>&1; }

# ---- the main window --------------------------------------------------------------------------

# window_title: the main window's title.
window_title() { wintool text "$FORM_CLASS" 2>/dev/null | tr -d '\r'; }
# level_title: the title once the window's creation has given it the level ("... - n%"); fails
# before.
level_title() {
  local title
  title=$(window_title)
  [[ $title == *' - '*% ]] && echo "$title"
}
# main_title: waits for the level title and prints it (the last title read, if it never came).
main_title() { retry 30 level_title || window_title; }
# title_matches <regex>: the main window's title matches.
title_matches() {
  local title
  title=$(window_title)
  [[ $title =~ $1 ]]
}

# volume_slider <op> <n>: until the main window's volume slider, which holds the volume the program
# set last (shown or hidden), compares so with n (op: lt le eq ge gt); prints its position.
volume_slider() { wintool volume-slider "$FORM_CLASS" "$1" "$2" 60000; }

# main_window: the shown main window's X window. Its caption is the level title in any language
# ("<Volume> - <n>%").
main_window() { visible_window ' - [0-9]+%$'; }

# Shows the main window and gives it the keyboard focus.
show_main_window() {
  local w
  wintool show "$FORM_CLASS" >/dev/null || return 1
  w=$(retry 30 main_window) || return 1
  # Without a window manager the keyboard follows the pointer: keep it over the window, off
  # the menu bar (a pointer resting on it takes the menu keys).
  xdotool mousemove --window "$w" 300 40
  xdotool windowfocus --sync "$w"
}

# foreground: the title of the window the keyboard types into; wait_foreground <title>: until it is
# that window (a dialog is shown a moment before it takes the keyboard).
foreground() { wintool foreground 2>/dev/null | tr -d '\r'; }
wait_foreground() { retry 30 output_is "$1" foreground; }

# focused: the text of the control with the keyboard focus; focused_class: its window class.
focused() { wintool focus 2>/dev/null | tr -d '\r' | cut -d' ' -f3-; }
focused_class() { wintool focus 2>/dev/null | tr -d '\r' | cut -d' ' -f1; }

# menu_count: how many menus are open (Wine's popup menu windows, class #32768).
menu_count() { wintool windows '#32768' 2>/dev/null | grep -c .; }
menus_open() { (($(menu_count) >= ${1:-1})); }
menu_count_not() { (($(menu_count) != $1)); }

# open_menu <k>: opens the k-th menu of the focused main window's menu bar with the keyboard
# (0 Options, 1 Skins, 2 Help) and waits until it is shown.
open_menu() {
  local i
  xdotool key alt
  for ((i = 0; i < $1; i++)); do xdotool key Right; done
  xdotool key Down
  retry 30 menus_open 1
}

# choose_in_options_menu <n>: shows the main window and chooses the n-th command of its Options
# menu with the keyboard, as a person without a mouse would (separators are skipped; 0 is
# Preferences...); waits until the menu has closed or opened the submenu of the command. Wine
# keeps menus inside their process, so they are driven from the outside.
choose_in_options_menu() {
  local i
  show_main_window || return 1
  open_menu 0 || return 1
  for ((i = 0; i < $1; i++)); do xdotool key Down; done
  xdotool key Return
  retry 30 menu_count_not 1
}

# ---- pictures ---------------------------------------------------------------------------------

# Whether two pictures differ in any pixel.
pictures_differ() { ! compare -metric AE "$1" "$2" null: 2>/dev/null; }
# colours <png>: how many colours a picture has (1 for an empty tray slot).
colours() { convert "$1" -format %k info:; }

# window_still <X window|root>: takes a picture; succeeds when it is the same as the one taken
# by the try before, that is when the window is painted and has stopped changing.
window_still() {
  local last=$E2E_TMP/still-$1.png now=$E2E_TMP/still-$1-new.png
  import -window "$1" "$now" 2>/dev/null || return 1
  if [[ -f $last ]] && ! pictures_differ "$last" "$now"; then
    rm -f "$last" "$now"
    return 0
  fi
  mv "$now" "$last"
  return 1
}
# wait_still <X window|root>: until the window has stopped changing.
wait_still() {
  mkdir -p "$E2E_TMP"
  rm -f "$E2E_TMP/still-$1.png"
  retry 30 window_still "$1"
}
# window_differs <X window> <png>: the window's picture is no longer the given one.
window_differs() {
  import -window "$1" "$E2E_TMP/now.png" 2>/dev/null && pictures_differ "$2" "$E2E_TMP/now.png"
}
# press_and_wait_change <X window> <keys...>: presses the keys, which change what the window
# shows, and waits until its picture has changed and stopped changing: the program has handled
# them. For keys whose effect a message posted from outside would otherwise overtake.
press_and_wait_change() {
  local w=$1 before=$E2E_TMP/before.png
  shift
  wait_still "$w" || return 1
  import -window "$w" "$before" || return 1
  xdotool key "$@"
  retry 30 window_differs "$w" "$before" && wait_still "$w"
}

# ---- the tray ---------------------------------------------------------------------------------

# find_tray: the X window Wine shows as the notification area when no desktop provides one; waits
# for it and prints its id. Its icons are 16 x 16 in 20 px slots, in the order they were added.
find_tray() { retry 30 visible_window '^Wine System Tray$'; }

# tray_slot_picture <tray> <slot> <png>: a picture of the tray icon in slot k (from 0).
tray_slot_picture() {
  import -window "$1" -crop "16x16+$((20 * $2 + 2))+2" +repage "$3"
}
# point_at_tray_slot <tray> <slot>: puts the mouse pointer on the centre of the icon in slot k.
point_at_tray_slot() { xdotool mousemove --window "$1" $((20 * $2 + 10)) 10; }

# tray_slots_drawn <tray> <n>: the first n slots show an icon (more than one colour each).
tray_slots_drawn() {
  local slot
  mkdir -p "$E2E_TMP"
  for ((slot = 0; slot < $2; slot++)); do
    tray_slot_picture "$1" "$slot" "$E2E_TMP/slot.png" 2>/dev/null || return 1
    (($(colours "$E2E_TMP/slot.png") > 1)) || return 1
  done
}
# tray_slot_same <tray> <slot> <png>: the icon in the slot is the given picture; the picture
# taken stays in <png>.new.png.
tray_slot_same() {
  tray_slot_picture "$1" "$2" "$3.new.png" 2>/dev/null && ! pictures_differ "$3" "$3.new.png"
}
# tray_slot_differs <tray> <slot> <before png> <png>: the icon in the slot, kept in <png>, is no
# longer the one in <before png>.
tray_slot_differs() {
  tray_slot_picture "$1" "$2" "$4" 2>/dev/null && pictures_differ "$3" "$4"
}

# ---- files ------------------------------------------------------------------------------------

# Byte n (decimal) of a file, as a number.
byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }
# Little-endian 32-bit signed integer at offset n.
int_at() { od -An -td4 -j "$2" -N 4 "$1" | tr -d ' '; }
# A short string (length byte, then characters) at offset n.
string_at() {
  local len
  len=$(byte_at "$1" "$2")
  dd if="$1" bs=1 skip=$(($2 + 1)) count="$len" status=none
}

# Writes a little-endian 32-bit integer / one byte at an offset of an existing file.
put_int() {
  local v=$(($3 & 0xFFFFFFFF))
  printf '%b' "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
put_byte() { printf '%b' "$(printf '\\x%02x' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# hot_key_settings <folder>: a settings file to start the program in folder from: the program's
# own, written by its first close, with no Run key, the volume restored at 50 with a step of 5,
# and Ctrl + Alt + Up (hot key 1) enabled.
hot_key_settings() {
  local ini=$1/lorvanquil.ini
  start_and_wait "$1"
  close_and_wait "$!"
  put_byte "$ini" "$OFFSET_LAUNCH_AT_STARTUP" 0 # the Run key is another scenario's
  put_byte "$ini" "$OFFSET_RESTORE_VOLUME" 1     # so the volume starts at a known level
  put_int "$ini" "$OFFSET_VOLUME" 50
  put_int "$ini" "$OFFSET_VOLUME_STEP" 5
  put_byte "$ini" "$(hot_key_at 1)" 1
}
# Writes a short string (length byte, then the characters) at an offset of an existing file.
put_string() {
  put_byte "$1" "$2" "${#3}"
  printf '%s' "$3" | dd of="$1" bs=1 seek=$(($2 + 1)) conv=notrunc status=none
}

# A file's modification time with nanoseconds; a save (a rename over the file) changes it.
file_stamp() { stat -c %.9Y "$1" 2>/dev/null; }
file_changed() { [[ $(file_stamp "$1") != "$2" ]]; }
# wait_saved <file> <stamp before>: until the file was written again (hiding the window takes
# Wine two seconds without a window manager, and the save comes after it).
wait_saved() { retry 30 file_changed "$1" "$2"; }

# hide_and_wait_saved <settings file>: Esc hides the focused main window, which saves.
hide_and_wait_saved() {
  local stamp
  stamp=$(file_stamp "$1")
  xdotool key Escape
  wait_saved "$1" "$stamp"
}

# The autostart value, or nothing when it is absent.
RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
run_value() { wine reg query "$RUN_KEY" /v Lorvanquil 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }

# folder_position <Windows pattern> <name>: the 1-based place of name among the entries a
# folder search returns; the language and skin menus list their folders in this order.
folder_position() {
  wintool list "$1" | tr -d '\r' | grep -nxF -- "$2" | cut -d: -f1
}

# Ends whatever the scenario started and is still running, and reports the result.
e2e_finish() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$E2E_TMP"
  return "$E2E_FAILED"
}
