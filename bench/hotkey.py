#!/usr/bin/env python3
"""Presses Ctrl+Alt+Up through XTest and times what follows, for bench/run.sh.

    bench/hotkey.py <wine trace file> <timeout seconds>

Prints "<write ms> <display ms> <display X window>" ("n/a" for what did not come before the
timeout). Both are counted from the moment just before the Up key's press is sent (Ctrl and Alt
are already down, as a person's fingers are):
- write: the timestamp of the first line after that moment in which Wine's PulseAudio driver
  (its trace channel "pulse") takes a session volume: where a winmm mixer write ends under Wine
  (the driver keeps the level for the process's own streams; PulseAudio itself is not told).
  Wine stamps its trace lines with its tick count, CLOCK_MONOTONIC_RAW in whole milliseconds
  (truncated), the clock read here too; the figure is the middle of that millisecond's part
  after the press, within 0.5 ms of the truth.
- display: the moment a top-level X window (a child of the root: there is no window manager)
  is reported mapped, as the X server tells the clients that asked for it, read here at once.
The keys are released at the end. One process for the press and both waits: a command started
for each poll would cost more than what is measured.
"""
import ctypes
import os
import re
import select
import sys
import time

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
# The trace line of the write: "<seconds>.<milliseconds>:<tid>:trace:pulse:SimpleAudio..."
WRITE = re.compile(rb"^(\d+)\.(\d{3}):[^\n]*:trace:pulse:SimpleAudioVolume_SetMasterVolume")


def now_ms():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) / 1e6


def main():
    trace_path, timeout = sys.argv[1], float(sys.argv[2])
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = x11.XOpenDisplay(None)
    if not display:
        print("n/a n/a -")
        return 1
    x11.XSelectInput(display, x11.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    keys = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(name))
            for name in (b"Control_L", b"Alt_L", b"Up")]
    trace = open(trace_path, "rb")
    trace.seek(0, os.SEEK_END)
    pending = b""
    event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
    write = shown = None
    window = "-"
    try:
        for key in keys[:2]:
            xtst.XTestFakeKeyEvent(display, key, 1, 0)
        x11.XSync(display, 0)
        start = now_ms()
        xtst.XTestFakeKeyEvent(display, keys[2], 1, 0)
        x11.XFlush(display)
        connection = x11.XConnectionNumber(display)
        while (write is None or shown is None) and now_ms() - start < timeout * 1000:
            # A short wait: the X server's report wakes it at once, the trace is read each turn.
            select.select([connection], [], [], 0.001)
            while shown is None and x11.XPending(display):
                x11.XNextEvent(display, event)
                if int.from_bytes(event.raw[0:4], "little") == MAP_NOTIFY:
                    shown = now_ms()
                    window = hex(int.from_bytes(event.raw[40:48], "little"))
            if write is None:
                pending += trace.read()
                lines = pending.split(b"\n")
                pending = lines.pop()
                for line in lines:
                    match = WRITE.match(line)
                    if match:
                        at = int(match.group(1)) * 1000 + int(match.group(2))
                        # Lines the key did not cause (a write already under way) come before.
                        if at >= int(start):
                            # The middle of the stamped millisecond, of its part after the press.
                            write = (max(at, start) + at + 1) / 2
                            break
    finally:
        for key in reversed(keys):
            xtst.XTestFakeKeyEvent(display, key, 0, 0)
        x11.XSync(display, 0)

    def figure(at):
        return "n/a" if at is None else "%.1f" % (at - start)

    print(figure(write), figure(shown), window)
    return 0


if __name__ == "__main__":
    sys.exit(main())
