#!/usr/bin/env bash
# The end of the session sent as Windows sends it at log-off (WM_QUERYENDSESSION, then
# WM_ENDSESSION): a running program saves what the user chose, without closing; one still
# showing a start-up error box leaves the user's file as it was. A program folder that cannot be
# written keeps the settings in the user's application-data folder instead.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

end_session() { wintool end-session "$FORM_CLASS" | tr -d '\r'; }
mkdir -p "$E2E_ROOT/build/e2e"
seeds=$(mktemp -d "$E2E_ROOT/build/e2e/seeds.XXXXXX") || exit 1

# 1. Running normally: the end of the session saves, and the window stays.
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
start_and_wait "$folder"
pid=$!
expect_eq "a running program agrees to end the session" "query 1" "$(end_session)"
expect_eq "the end of the session saved a whole record" "$SETTINGS_SIZE" "$(stat -c %s "$ini" 2>/dev/null)"
expect_eq "holding the window's place" "100 70" "$(int_at "$ini" "$OFFSET_WINDOW_LEFT") $(int_at "$ini" "$OFFSET_WINDOW_TOP")"
check "nothing was closed" wintool find "$FORM_CLASS"
close_and_wait "$pid"

# The user's file for the next cases: a place of its own and the sample skin's name.
seed=$seeds/lorvanquil.ini
cp "$ini" "$seed"
put_int "$seed" "$OFFSET_WINDOW_LEFT" 321
put_int "$seed" "$OFFSET_WINDOW_TOP" 123
put_string "$seed" "$OFFSET_SKIN_NAME" Broken

# 2. The stored skin fails: the session ends while its box is open.
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
cp "$seed" "$ini"
mkdir -p "$folder/Skins/Broken"
start_program "$folder"
pid=$!
expect_eq "the stored skin's error box is open" \
  'Error loading skin "Broken" - no necessary files or some files corrupted' \
  "$(wintool msgbox-text Lorvanquil 30000 | tr -d '\r')"
expect_eq "the program answers from inside the box" "query 1" "$(end_session)"
check "the end of the session during the skin box leaves the file as it was" cmp "$seed" "$ini"
check "the box is dismissed" wintool msgbox-ok Lorvanquil 30000
close_and_wait "$pid"
expect_eq "once started, closing saves the stored place" "321 123" \
  "$(int_at "$ini" "$OFFSET_WINDOW_LEFT") $(int_at "$ini" "$OFFSET_WINDOW_TOP")"
expect_eq "with the built-in skin that replaced the failing one" Default "$(string_at "$ini" "$OFFSET_SKIN_NAME")"

# 3. No sound card: the session ends while that box is open.
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
cp "$seed" "$ini"
PULSE_SERVER=unix:/nonexistent WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,wineoss.drv=" \
  start_program "$folder"
pid=$!
expect_eq "the no-sound-card box is open" "Lorvanquil: Error - No Sound Card Detected!" \
  "$(wintool msgbox-text Lorvanquil 30000 | tr -d '\r')"
expect_eq "the program answers from inside that box" "query 1" "$(end_session)"
check "the end of the session during the no-sound-card box leaves the file as it was" \
  cmp "$seed" "$ini"
check "that box is dismissed" wintool msgbox-ok Lorvanquil 30000
wait_exit "$pid"
check "and ending leaves it as well" cmp "$seed" "$ini"

# 4. A program folder that cannot be written (immutable here, since root writes anywhere).
put_string "$seed" "$OFFSET_SKIN_NAME" Default
appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
userini=$(wine winepath -u "$appdata\\Lorvanquil\\lorvanquil.ini" 2>/dev/null | tr -d '\r')
rm -f "$userini"
folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
cp "$seed" "$ini"
if [[ -n $userini ]] && chattr +i "$folder" 2>/dev/null; then
  trap 'chattr -i "$folder" 2>/dev/null' EXIT
  start_and_wait "$folder"
  pid=$!
  expect_eq "a program in a read-only folder ends the session too" "query 1" "$(end_session)"
  expect_eq "its settings land in the user's application data" "$SETTINGS_SIZE" \
    "$(stat -c %s "$userini" 2>/dev/null)"
  expect_eq "starting from the program folder's file" "321 123" \
    "$(int_at "$userini" "$OFFSET_WINDOW_LEFT") $(int_at "$userini" "$OFFSET_WINDOW_TOP")"
  check "which stays as it was" cmp "$seed" "$ini"
  close_and_wait "$pid"
  # The user's own file wins over the program folder's from now on.
  put_int "$userini" "$OFFSET_WINDOW_LEFT" 222
  start_and_wait "$folder"
  close_and_wait "$!"
  expect_eq "the next start reads the user's file" 222 "$(int_at "$userini" "$OFFSET_WINDOW_LEFT")"
  check "and the program folder's file is still untouched" cmp "$seed" "$ini"
  chattr -i "$folder"
  trap - EXIT
  rm -f "$userini"

  # A writable program folder keeps the settings beside the program.
  start_and_wait "$folder"
  close_and_wait "$!"
  check "a writable program folder keeps its file" test ! -e "$userini"
  expect_eq "and saves there" 321 "$(int_at "$ini" "$OFFSET_WINDOW_LEFT")"
else
  echo "# skipped: the program folder could not be made read-only (chattr +i)"
fi
e2e_finish
