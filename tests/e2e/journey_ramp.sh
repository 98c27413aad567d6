#!/usr/bin/env bash
# Journey: holding the left mouse button on the adjustment tray icon raises the volume at the
# chosen step until 100 or until the button is released; with the test sound switched on, the
# sound plays when the button is let go. The volume is read from the settings saved at Hide.
set -u
source "$(dirname "$0")/lib.sh"

folder=$(new_program_folder app)
ini=$folder/lorvanquil.ini
# A three-second test tone for the sound check.
python3 - "$folder/test.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 10))) for i in range(3 * 22050)))
PY

# Settings as a user left them: restore volume 20 at start, the "Medium" step (3), the test
# sound on after an adjustment.
start_and_wait "$folder"
close_and_wait "$LAST_PID"
put_byte "$ini" $((0x52D)) 0 # no autostart changes
put_byte "$ini" $((0x42C)) 1 # RestoreVolume
put_int "$ini" 12 20
put_int "$ini" 32 3
put_byte "$ini" $((0x225)) 1 # PlaySound
put_string "$ini" $((0x125)) "$(wine winepath -w "$folder/test.wav" 2>/dev/null | tr -d '\r')"

start_and_wait "$folder"
pid=$LAST_PID
main_title >/dev/null
find_tray || not_ok "the tray icons appear"
streams() { pactl list short sink-inputs 2>/dev/null | wc -l; }
before=$(streams)

# Hold the left button on the adjustment icon (the second slot) for about half a second.
xdotool mousemove $((TRAY_X + 30)) $((TRAY_Y + 10)) mousedown 1
sleep 0.5
check "no sound while the button is held" test "$(streams)" -eq "$before"
xdotool mouseup 1
played=no
for ((i = 0; i < 30; i++)); do
  if [[ $(streams) -gt $before ]]; then played=yes && break; fi
  sleep 0.1
done
expect_eq "the test sound plays at release (a stream in pactl list sink-inputs)" yes "$played"
show_main_window
check "Hide saves the settings" hide_and_wait_saved "$ini"
volume=$(int_at "$ini" 12)
check "a short hold raised the volume by steps of 3 ($volume)" \
  test "$volume" -gt 20 -a "$volume" -lt 100 -a $(((volume - 20) % 3)) -eq 0

# Hold it long enough to pass the top: the ramp stops at 100.
xdotool mousemove $((TRAY_X + 30)) $((TRAY_Y + 10)) mousedown 1
sleep 3
xdotool mouseup 1
sleep 0.3
show_main_window
check "Hide saves the settings" hide_and_wait_saved "$ini"
expect_eq "a long hold ends at 100" 100 "$(int_at "$ini" 12)"

close_and_wait "$pid"
expect_eq "the program ends with exit code 0" 0 "$EXIT_CODE"
e2e_finish
