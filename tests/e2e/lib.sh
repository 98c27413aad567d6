# shellcheck shell=bash
# Shared steps of the end-to-end scenarios. Sourced by each scenario, which runs with the
# harness environment (display, sound server, Wine prefix) already exported.
# A scenario reports each check as "ok - text" or "not ok - text" and exits non-zero if any
# check failed.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_BIN=${E2E_BIN:-$E2E_ROOT/build/win64}
E2E_FAILED=0
E2E_PIDS=()
FORM_CLASS=Lorvanquil.Form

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

# start_program <folder>: starts the exe in the background; its pid is in LAST_PID.
start_program() {
  wine "$1/lorvanquil.exe" >/dev/null 2>&1 &
  LAST_PID=$!
  E2E_PIDS+=("$LAST_PID")
}

# wait_exit <pid> [seconds]: waits for the process to end and puts its exit code, or
# "timeout", in EXIT_CODE. Runs in the scenario's own shell, whose child the process is.
wait_exit() {
  local pid=$1 limit=${2:-60} i
  EXIT_CODE=timeout
  for ((i = 0; i < limit * 10; i++)); do
    if [[ $(ps -o stat= -p "$pid" 2>/dev/null) != [^Z]* ]]; then
      wait "$pid"
      EXIT_CODE=$?
      return 0
    fi
    sleep 0.1
  done
}

# wait_for_window <class> [seconds]: until a window of the class exists; prints wintool's line.
wait_for_window() {
  local class=$1 limit=${2:-60} i line
  for ((i = 0; i < limit * 5; i++)); do
    if line=$(wintool find "$class" 2>/dev/null); then
      echo "$line"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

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

# Ends whatever the scenario started and is still running, and reports the result.
e2e_finish() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  return "$E2E_FAILED"
}

# Writes a little-endian 32-bit integer / one byte at an offset of an existing file.
put_int() {
  local v=$(($3 & 0xFFFFFFFF))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
put_byte() { printf "$(printf '\\x%02x' "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# A file's modification time with nanoseconds; a save (a rename over the file) changes it.
file_stamp() { stat -c %.9Y "$1" 2>/dev/null; }
# wait_saved <file> <stamp before>: until the file was written again (hiding the window takes
# Wine two seconds without a window manager, and the save comes after it).
wait_saved() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ $(file_stamp "$1") != "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}

# The autostart value, or nothing when it is absent.
RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
run_value() { wine reg query "$RUN_KEY" /v Lorvanquil 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p'; }

# Starts the program in folder and waits for its main window; the pid is in LAST_PID.
start_and_wait() {
  start_program "$1"
  wait_for_window "$FORM_CLASS" >/dev/null
}

# Closes the main window and waits for the process to end.
close_and_wait() {
  wintool close "$FORM_CLASS" >/dev/null 2>&1
  wait_exit "$1"
}

# choose_in_options_menu <n>: shows the main window and chooses the n-th command of its Options
# menu with the keyboard, as a person without a mouse would (separators are skipped; 0 is
# Preferences...). Wine keeps menus inside their process, so they are driven from the outside.
choose_in_options_menu() {
  local n=$1 w i
  wintool show "$FORM_CLASS" >/dev/null
  for ((i = 0; i < 20; i++)); do
    w=$(xdotool search --onlyvisible --name ' - [0-9]+%$' 2>/dev/null | head -1)  # any language
    [[ -n $w ]] && break
    sleep 0.2
  done
  [[ -n $w ]] || return 1
  xdotool windowfocus --sync "$w" && sleep 0.3
  xdotool key alt && sleep 0.3
  xdotool key Down && sleep 0.3
  for ((i = 0; i < n; i++)); do xdotool key Down; done
  xdotool key Return
  sleep 0.5
}

# The tray host window Wine shows when no desktop provides a notification area; its geometry
# goes to TRAY_X, TRAY_Y (icons are 20 px slots in the order they were added).
find_tray() {
  local t i
  for ((i = 0; i < 25; i++)); do
    t=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1)
    if [[ -n $t ]]; then
      eval "$(xdotool getwindowgeometry --shell "$t")"
      TRAY_WINDOW=$t
      TRAY_X=$X
      TRAY_Y=$Y
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# A new program folder holding the exe and the sample skins built beside it.
new_program_folder_with_skins() {
  local dir
  dir=$(new_program_folder "$@")
  cp -r "$E2E_BIN/Skins" "$dir/"
  echo "$dir"
}

# Writes a short string (length byte, then the characters) at an offset of an existing file.
put_string() {
  put_byte "$1" "$2" "${#3}"
  printf '%s' "$3" | dd of="$1" bs=1 seek=$(($2 + 1)) conv=notrunc status=none
}

# Shows the main window and gives it the keyboard focus; its X window goes to MAIN_WINDOW.
# Its caption is the level title in any language ("<Volume> - <n>%").
show_main_window() {
  local i
  wintool show "$FORM_CLASS" >/dev/null || return 1
  MAIN_WINDOW=""
  for ((i = 0; i < 25; i++)); do
    MAIN_WINDOW=$(xdotool search --onlyvisible --name ' - [0-9]+%$' 2>/dev/null | head -1)
    [[ -n $MAIN_WINDOW ]] && break
    sleep 0.2
  done
  [[ -n $MAIN_WINDOW ]] || return 1
  # Without a window manager the keyboard follows the pointer: keep it over the window, off
  # the menu bar (a pointer resting on it takes the menu keys).
  xdotool mousemove --window "$MAIN_WINDOW" 300 40
  xdotool windowfocus --sync "$MAIN_WINDOW" && sleep 0.3
}

# hide_and_wait_saved <settings file>: Esc hides the focused main window, which saves.
hide_and_wait_saved() {
  local stamp
  stamp=$(file_stamp "$1")
  xdotool key Escape
  wait_saved "$1" "$stamp"
}

# The main window's title, once its creation has given it the level ("... - n%").
main_title() {
  local i title=""
  for ((i = 0; i < 25; i++)); do
    title=$(wintool text "$FORM_CLASS" 2>/dev/null | tr -d '\r')
    [[ $title == *' - '*% ]] && break
    sleep 0.2
  done
  echo "$title"
}

# folder_position <Windows pattern> <name>: the 1-based place of name among the entries a
# folder search returns; the language and skin menus list their folders in this order.
folder_position() {
  wintool list "$1" | tr -d '\r' | grep -nxF -- "$2" | cut -d: -f1
}

# tray_slot_picture <slot> <png>: a picture of the tray icon in slot k (16 x 16, from 0).
tray_slot_picture() {
  import -window "$TRAY_WINDOW" -crop "16x16+$((20 * $1 + 2))+2" +repage "$2"
}

# Whether two pictures differ in any pixel.
pictures_differ() { ! compare -metric AE "$1" "$2" null: 2>/dev/null; }

# Waits until no message box with this caption is open.
no_msgbox() { ! xdotool search --name "^$1\$" >/dev/null 2>&1; }

# wait_shown <name regex>: until a visible window of that name exists (5 s); prints its id.
wait_shown() {
  local i w
  for ((i = 0; i < 25; i++)); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [[ -n $w ]] && echo "$w" && return 0
    sleep 0.2
  done
  return 1
}
# wait_gone <name regex>: until no visible window of that name is left (5 s).
wait_gone() {
  local i
  for ((i = 0; i < 25; i++)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}
