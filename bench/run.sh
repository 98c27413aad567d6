#!/usr/bin/env bash
# Builds what the benchmarks need, runs the host benchmarks and the whole-process measurements
# under Wine, and prints one table. Figures are medians of BENCH_RUNS runs (default 5) on
# whatever else the machine is doing (the table ends with the machine's load averages); read
# them as orders of magnitude and ratios.
#
#   bench/run.sh                 everything
#   BENCH_RUNS=3 bench/run.sh    fewer runs per figure (quicker, noisier)
#   BENCH_IDLE_SECONDS=10        length of the idle window for the wake-up count
#   BENCH_ONLY=host|wine         only one of the two parts
#   BENCH_ONLY=script            only the console companion's runs under Wine
#   BENCH_BASELINE=<exe>         another build of the program (an earlier commit's, say), measured
#                                in the same runs and shown beside it
#   BENCH_SOAK_EVENTS=<n>        events of the churn soak (default 100000; 0 leaves it out)
#   BENCH_NO_DISPLAY=1           leaves out the level display's runs and the hot key's
#   BENCH_NO_SCRIPT=1            leaves out the console companion's runs
#
# How each figure is measured:
# - Host rows: Google Benchmark (build/host/lorvanquil_benchmarks, bench/host_benchmarks.cpp),
#   BENCH_RUNS repetitions, the median of the CPU time per iteration (the wall time, which
#   includes waiting for the disk and for the other work on the machine, is in the notes). The tree rows also give the
#   time per source line (flat when the cost is linear) and the fitted O(N) coefficient; the ramp
#   rows give the writes, delivered notifications and reads of one tick: under winmm the driver's
#   value requests, over the endpoints the line reads (each a volume and a mute request).
# - Start to tray icon: the time from just before `wine <exe>` is started (the Wine prefix is
#   already booted and its server kept running, as on a logged-in desktop) until Wine's own tray
#   window ("Wine System Tray", shown when the first icon is added, 20 px wide per icon) is
#   visible and wider than it was before the start. Polled with xdotool with a 20 ms pause
#   between polls (so that polling does not eat the CPU the start needs): the resolution of the
#   figure is some 30 ms.
# - Private memory: Private_Dirty of /proc/<pid>/smaps_rollup of the Wine process running the
#   exe (the pages this process wrote and alone holds: heaps, stacks, the written parts of the
#   exe and of Wine's DLLs), read 2 s after its tray icon appeared. Private_Clean is left out:
#   it swings by megabytes between runs with whether another process still maps the same files.
#   The exe copied for each run is written out to the disk first: a page of it still dirty in
#   the page cache would count as written by the process that maps it.
# - CPU time of the start: user and system time of that process (all its threads, from
#   /proc/<pid>/stat) read at the same moment as the memory, in steps of the clock tick (10 ms).
#   It leaves out the waiting for a CPU that stretches the start to the tray icon on a busy
#   machine, though a busy machine still stretches it too; the wine server's share is not in it.
# - Wake-ups while idle: the voluntary context switches of all threads of that process
#   (/proc/<pid>/task/*/status), summed, over BENCH_IDLE_SECONDS (default 10) starting 3 s after
#   the tray icon appeared, divided by that time. Nothing touches the display meanwhile.
# - Wake-ups while idle after a visit: for the program only, the same count over a second window
#   that starts after the pointer has crossed both tray icons (where the program listens for the
#   wheel), left them over the empty part of the tray and gone off Wine's windows. It shows that a
#   visit leaves nothing running; a raw input registration left behind would wake the program
#   only on input, which nothing makes here (the Windows tests show the registration removed).
# - The level display (its own runs, the program started with a settings record that enables
#   hot key 1, Ctrl+Alt+Up, and restores the level 50): the private memory as above, then the
#   keyboard given to Wine's tray window (Wine hands a hot key to the program only while one of
#   its windows has the keyboard) and the key pressed, and the private memory read again once a
#   window of class Lorvanquil.LevelDisplay is visible (wintool): the display's cost is the
#   difference. After the display hid by itself, the wake-ups while idle as above (0 expected:
#   its timer stops when hidden).
# - How long a user waits after a hot key (its own runs, the program started with the same record,
#   the window floor as `vistafloor.exe hotkey`: the same hot key registered, and on WM_HOTKEY the
#   level written one step up through the winmm mixer and a plain popup shown). Each process is
#   started with WINEDEBUG=-all,+timestamp,trace+pulse, waited for 2 s after its tray icon, the
#   keyboard given to Wine's tray window as above, and Ctrl+Alt+Up pressed once through XTest by
#   bench/hotkey.py, which counts from just before the Up key's press is sent (Ctrl and Alt
#   already down) until:
#   (a) the level written: the first line in which Wine's PulseAudio driver takes a session
#   volume (SimpleAudioVolume_SetMasterVolume, where a winmm mixer write ends under Wine: the
#   driver keeps the level for the process's own streams and PulseAudio is not told, so neither
#   the sink's nor any sink input's volume in `pactl` changes; the program writes no line of its
#   own for a write that succeeds). Wine stamps the line with CLOCK_MONOTONIC_RAW in whole
#   milliseconds, the clock the helper reads: resolution 1 ms (the figure is the middle of the
#   stamped millisecond's part after the press, within 0.5 ms of the moment of the line). The
#   trace costs a formatted line and a write() for each of the few driver calls; nothing else
#   of the process is traced.
#   (b) the display on the screen: the X server's report that a top-level window was mapped
#   (no window manager: Wine's windows are the root's children), read by the helper as it comes
#   (well under 1 ms); then the window of class Lorvanquil.LevelDisplay (the floor's
#   Lorvanquil.FloorDisplay) must be visible to Wine, or the run counts as failed. Its painting
#   may come after the mapping and is not in the figure.
#   The first press after the start, the one a user meets first (the display not yet made).
#   Each wait gives up after BENCH_KEY_TIMEOUT seconds (default 10) and the run then counts as
#   failed ("n/a", shown in the notes). The products' goals (the display within one frame at
#   60 Hz, 16.7 ms; the level within 5 ms) are printed beside the figures, not checked.
# - How long a script waits for the console companion (its own runs, first in each run): the wall
#   time of `wine lvcmd.exe --quiet volume N`, from just before it is started until it has
#   exited, read from bash's EPOCHREALTIME (microseconds; shown to 0.1 ms), its output going to a
#   file as a script's would; a run whose exit code is not 0 counts as failed ("n/a", in the
#   notes). Each against a console floor (bench/consolefloor.cpp) started just before it from the
#   same folder, in the same state, timed alike. Every exe is copied into a fresh folder for the
#   run, with the Language folder as shipped, and written out to the disk first; each is run once
#   untimed before it is timed (the companion as the status below, or as the same command), so
#   that pages the other rows left untouched long enough to be paged out are back for both alike.
#   (a) With the program running: lorvanquil.exe started from that folder (no settings), its tray
#   icon waited for as for the hot key, 2 s after it (the start's aftermath is over), then
#   `lvcmd.exe status` run until it exits 0: the program answers (its instance marker is there
#   from before its icon, so the companion no longer does the job by itself). N is 30 in odd runs
#   and 70 in even ones, the other of the two when that status already says N, so that the run
#   changes the level. The companion writes the change once the program's reply has come, so its
#   exit comes after the change is written; a `lvcmd.exe status` afterwards must say volume N or
#   the run counts as failed. The floor: emptyconsole.exe, a console program that returns 0 at
#   once, with the program running too.
#   (b) Without the program: the companion does the job itself from a folder with no settings
#   (none in the user's folder either), N 30 in odd runs and 70 in even ones (under Wine a
#   process's winmm level is its own and starts at 100, so each write is a change, and no other
#   process can read it back). The floor: `writefloor.exe N`, mixer device 0 opened, its first
#   destination's volume control found, N % written as one value, closed. Both run while
#   floor.exe (started first, its tray icon waited for) keeps Wine's desktop process alive, as a
#   logged-in desktop is: without any process with windows Wine ends it, and the first of the two
#   that needs the desktop (both do) would pay for starting it again, tens of ms.
#   The goal, 1.2 times the floor, is printed beside the figures, not checked. The notes also give
#   the median of each run's own ratio of the two (run back to back, so in the same state of the
#   machine), steadier than the ratio of the medians when the runs swing.
# Each whole-process figure is shown against three floors from the same runs (bench/floor.cpp),
# with the ratios: floor.exe, one tray icon and a message loop; mixerfloor.exe, the least a
# tray volume control must do (the icon, mixer device 0 opened with its reports sent to a window,
# one volume and one mute control read); and vistafloor.exe, the window floor: what any tray
# mixer with a window pays on Vista and later (the mixer floor, and before it COM, Core Audio's
# device enumerator listing the render endpoints and asking the default one for its volume, and
# common controls 6 with a hidden trackbar and tree view), whose difference is in the notes too.
# The runs take the exes in turn, so the machine's load falls on all alike. A last row shows
# the floor with a window timer of 100 ms that does nothing, to tell what such a timer alone
# costs in wake-ups.
#
# Churn soak (once, after the runs; bench/churn.cpp): the program's Core Audio driver (its COM
# layer, hidden window and endpoints) over the Windows tests' stand-in COM objects, through
# BENCH_SOAK_EVENTS events: endpoints plugged and unplugged, the default switched, programs'
# sessions started and ended, endpoints whose volume answers AUDCLNT_E_DEVICE_INVALIDATED, and
# now and then a restart of the audio service (every object of the old one disconnected); each
# followed by the reading the settle timer makes (its WM_TIMER posted rather than waited for) and
# by the program's reading of its watched default device. At the 10th part of the events, halfway
# from there and at the last, after the world was brought back to its state at the start (no
# sessions, the first endpoints), the process's own counters (GetProcessMemoryInfo's PrivateUsage and PagefileUsage,
# GetProcessHandleCount, GetGuiResources; and for Wine, which answers 0 to all but
# PagefileUsage, its handles in the system's handle list and its windows) and, read here while
# it waits, its Private_Dirty. Printed after the table as the three samples and the difference
# of the first and the last: flat is the expected answer (a step once, flat in the second half,
# is a high-water mark rather than a leak), with the handles by kind and the threads at each
# sample. It also prints the restarts the driver met and the stand-ins left alive after the
# driver ended.
#
# Memory breakdown (the program, the mixer floor, the window floor, the baseline): /proc/<pid>/smaps is copied at
# the moment of the private memory figure, with the pages its anonymous mappings alone hold (from
# /proc/<pid>/pagemap); after the idle window bench/regions.cpp (inside Wine) lists the process's
# Windows view: the exe's and each DLL's image, thread stacks, heaps, other private
# allocations. bench/breakdown.awk sorts each mapping's Private_Dirty into those groups (a
# mapping Linux merged from several of them by where its pages lie), and what no Windows range
# covers into Wine's Unix side (each .so, its malloc heap, other anonymous memory). The medians
# per group go to build/bench/memory.tsv (program and mixer floor), memory-window.tsv (program
# and window floor) and memory-baseline.tsv (program and baseline); the largest differences are
# printed after the table, with the DLLs the program loads and the floor does not (and, for the
# window floor, the other way round).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build/bench
RUNS=${BENCH_RUNS:-5}
IDLE=${BENCH_IDLE_SECONDS:-10}
ONLY=${BENCH_ONLY:-}
BASELINE=${BENCH_BASELINE:-}
SOAK_EVENTS=${BENCH_SOAK_EVENTS:-100000}
SOAK_FIRST=$((SOAK_EVENTS / 10))
KEY_TIMEOUT=${BENCH_KEY_TIMEOUT:-10}
if [[ -n $BASELINE && ! -f $BASELINE ]]; then
  echo "bench: no baseline executable $BASELINE" >&2
  exit 2
fi

scripts/deps.sh
[[ $ONLY == wine || $ONLY == script ]] || scripts/build.sh host
[[ $ONLY == host ]] || scripts/build.sh win64
rm -rf "$OUT/runs" "$OUT"/host-*.csv
mkdir -p "$OUT/runs"

ROWS=$OUT/rows.tsv
: >"$ROWS"
# row <figure> <value> [floor] [ratio] [mixer floor] [ratio] [window floor] [ratio] [note]
row() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "${3:--}" "${4:--}" "${5:--}" "${6:--}" \
    "${7:--}" "${8:--}" "${9:-}" >>"$ROWS"
}
table() {
  { printf 'figure\tvalue\tfloor\tratio\tmixer floor\tratio\twindow floor\tratio\tnotes\n'; cat "$ROWS"; } |
    column -t -s $'\t'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ---- host benchmarks -------------------------------------------------------------------------
host_part() {
  echo "bench: host benchmarks ($RUNS repetitions)" >&2
  # One run per benchmark function: the CSV writer wants the same counters in every row.
  local name csv
  : >"$OUT/host.log"
  for name in $(build/host/lorvanquil_benchmarks --benchmark_list_tests | sed 's|/.*||' | uniq); do
    csv=$OUT/host-$name.csv
    # Medians need at least two repetitions.
    build/host/lorvanquil_benchmarks --benchmark_filter="^$name(/|\$)" \
      --benchmark_repetitions="$((RUNS < 2 ? 2 : RUNS))" \
      --benchmark_report_aggregates_only=true --benchmark_out_format=csv \
      --benchmark_out="$csv" >>"$OUT/host.log" 2>&1
    host_rows "$csv"
  done
}

host_rows() {
  # The CSV has a header line after some preamble; counters are named columns after the fixed ones.
  awk -F, -v rows="$ROWS" '
    function unq(s) { gsub(/"/, "", s); return s }
    function fmt(t, unit) {
      if (unit == "ns") t = t; else if (unit == "us") t *= 1e3; else if (unit == "ms") t *= 1e6; else if (unit == "s") t *= 1e9
      if (t >= 1e6) return sprintf("%.2f ms", t / 1e6)
      if (t >= 1e3) return sprintf("%.1f us", t / 1e3)
      return sprintf("%.0f ns", t)
    }
    /^name,/ { for (i = 1; i <= NF; ++i) col[unq($i)] = i; header = 1; next }
    !header { next }
    {
      name = unq($col["name"])
      # The fitted coefficient comes in nanoseconds per N (as the per-line counter confirms).
      if (name ~ /_BigO$/) {
        base = name; sub(/_BigO$/, "", base)
        printf "%s: O(N) fit, per source line\t%s\t-\t-\t-\t-\t-\t-\twall %s\n", base, fmt($col["cpu_time"], "ns"), fmt($col["real_time"], "ns") >> rows
        next
      }
      if (name ~ /_RMS$/) next
      if (name !~ /_median$/) next
      sub(/_median$/, "", name)
      note = "wall " fmt($col["real_time"], unq($col["time_unit"])) ", "
      split("nodes opens per_line writes notifications value_reads line_reads bytes", extra, " ")
      for (k = 1; k <= 8; ++k) {
        n = extra[k]
        if (!(n in col) || $col[n] == "") continue
        v = $col[n]
        if (n == "per_line") note = note sprintf("%s/line, ", fmt(v * 1e9, "ns"))
        else if (n == "bytes") note = note sprintf("%.2f MiB, ", v / 1048576)
        else note = note sprintf(v == int(v) ? "%s %d, " : "%s %.3g, ", n, v)
      }
      if ("bytes_per_second" in col && $col["bytes_per_second"] != "")
        note = note sprintf("%.0f MiB/s", $col["bytes_per_second"] / 1048576)
      sub(/[, ]+$/, "", note)
      printf "%s\t%s\t-\t-\t-\t-\t-\t-\t%s\n", name, fmt($col["cpu_time"], unq($col["time_unit"])), note >> rows
    }' "$1"
}
[[ $ONLY == wine || $ONLY == script ]] || host_part

# ---- whole process under Wine ----------------------------------------------------------------
if [[ $ONLY == host ]]; then
  table
  exit 0
fi
# shellcheck source=tests/harness/wine-env.sh
source tests/harness/wine-env.sh
# For `retry`, the one helper of the scripts' waits, and `ended`.
# shellcheck source=tests/e2e/lib.sh
source tests/e2e/lib.sh
echo "bench: starting the Wine harness" >&2
harness_start "$OUT/wine" >"$OUT/harness.log" 2>&1
WIN=$ROOT/build/win64
wintool() { wine "$WIN/wintool.exe" "$@"; }

# Width of the visible Wine tray window, 0 while there is none.
tray_width() {
  local t
  t=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1) || t=""
  if [[ -z $t ]]; then
    echo 0
    return
  fi
  xdotool getwindowgeometry --shell "$t" 2>/dev/null | sed -n 's/^WIDTH=//p'
}

now_ns() { date +%s%N; }
# sleep_until <ns>: a fixed point in time after an event, whatever the steps before it took.
sleep_until() {
  local left=$(($1 - $(now_ns)))
  ((left <= 0)) || sleep "$(printf '%d.%09d' $((left / 1000000000)) $((left % 1000000000)))"
}

# The pid of the process among the launcher and its descendants whose name is the exe's.
exe_pid_now() {
  local launcher=$1 name=$2 pid comm
  for pid in $launcher $(ps -o pid= --ppid "$launcher" 2>/dev/null); do
    comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    if [[ $comm == "${name:0:15}" ]]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}
exe_pid() { retry 5 exe_pid_now "$1" "$2"; }
# tray_width_at_most <width>: the tray is no wider than that (0: no tray).
tray_width_at_most() { (($(tray_width) <= $1)); }

private_kib() {
  awk '/^Private_Dirty:/ { s += $2 } END { print s + 0 }' "/proc/$1/smaps_rollup"
}

# private_pages <pid>: the index of every page of the process's anonymous mappings that it
# alone holds (present and mapped only here: bits 63 and 56 of its /proc/<pid>/pagemap entry),
# one a line. Perl, as the map is binary and the moment is short.
private_pages() {
  perl -e '
    my $pid = shift;
    open(my $maps, "<", "/proc/$pid/smaps") or exit 1;
    open(my $map, "<:raw", "/proc/$pid/pagemap") or exit 1;
    my ($start, $end, $anonymous);
    while (<$maps>) {
      if (/^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ (\d+)/) {
        ($start, $end, $anonymous) = (hex $1, hex $2, $3 == 0);
      } elsif (/^Private_Dirty:\s+(\d+)/ && $1 > 0 && $anonymous) {
        my $first = $start / 4096;
        my $count = ($end - $start) / 4096;
        seek($map, $first * 8, 0) or next;
        read($map, my $entries, $count * 8) == $count * 8 or next;
        my @entries = unpack("Q<*", $entries);
        for my $i (0 .. $#entries) {
          print $first + $i, "\n" if ($entries[$i] >> 63) & 1 && ($entries[$i] >> 56) & 1;
        }
      }
    }' "$1"
}

# "tid count name" for every thread of the process.
switches() {
  local status
  for status in /proc/"$1"/task/*/status; do
    awk -v f="$status" '/^Name:/ { name = $2 } /^voluntary_ctxt_switches:/ { split(f, p, "/"); c = $2 }
      END { if (c != "") print p[5], c, name }' "$status" 2>/dev/null || true
  done
}

# wakeups_per_second <pid> <detail file>: voluntary switches over the window. Threads that lived
# through it count their difference, threads born in it count whole (those that ended in it are
# lost, a small undercount). Each thread's share goes to the detail file.
wakeups_per_second() {
  local pid=$1 detail=$2 before after
  before=$(switches "$pid")
  sleep "$IDLE" # the measured idle window itself
  after=$(switches "$pid")
  awk -v idle="$IDLE" -v detail="$detail" 'NR == FNR { b[$1] = $2; next }
    { d = $2 - ($1 in b ? b[$1] : 0); s += d; printf "  thread %s %s: %.1f/s\n", $1, $3, d / idle >> detail }
    END { printf "%.1f\n", s / idle }' <(echo "$before") <(echo "$after")
}

# cpu_ms <pid>: user and system time of the process so far, all threads.
cpu_ms() {
  # The name in parentheses may hold blanks; the times are the 12th and 13th fields after it.
  sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$(getconf CLK_TCK)" '{ print int(($12 + $13) * 1000 / hz) }'
}

# The pointer over the first and the second tray icon, then beside them on the tray window (the
# icon it left hears that and stops listening), then over no Wine window at all.
cross_the_icons() {
  local t
  t=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1) || return 0
  [[ -n $t ]] || return 0
  local x
  for x in 10 30 90; do
    xdotool mousemove --window "$t" "$x" 10
    sleep 0.3 # the tray's report of the pointer reaches the program meanwhile
  done
  xdotool mousemove 600 500
  sleep 1 # what the crossing started has ended by the window's start
}

# measure <label> <exe path> <window class> [argument]: one run (number $RUN); appends
# "start_ms kib wakeups cpu_ms [wakeups after the pointer crossed the icons, program only]" to
# $OUT/runs/<label>. With BREAKDOWN set, also leaves the process's
# smaps (at the memory figure's moment) and its Windows ranges (after the idle window) as
# $OUT/runs/<label>-<run>.smaps and .regions.
measure() {
  local label=$1 exe=$2 class=$3 base t0 t1 launcher pid width i kib cpu wake log
  local args=("${@:4}")
  log=$OUT/runs/$label-wine.log
  base=$(tray_width)
  t0=$(now_ns)
  wine "$exe" "${args[@]}" >>"$log" 2>&1 &
  launcher=$!
  t1=""
  # Not a wait but the measurement: its 20 ms step is the figure's resolution, finer than retry's.
  for ((i = 0; i < 3000; i++)); do
    width=$(tray_width)
    if ((width > base)); then
      t1=$(now_ns)
      break
    fi
    sleep 0.02
  done
  if [[ -z $t1 ]] || ! pid=$(exe_pid "$launcher" "$(basename "$exe")"); then
    echo "bench: $label: no tray icon or no process (see $log)" >&2
    kill "$launcher" 2>/dev/null || true
    wait "$launcher" 2>/dev/null || true
    return 1
  fi
  sleep_until $((t1 + 2000000000)) # the figure is defined 2 s after the icon appeared
  kib=$(private_kib "$pid")
  cpu=$(cpu_ms "$pid")
  if [[ -n ${BREAKDOWN:-} ]]; then
    cp "/proc/$pid/smaps" "$OUT/runs/$label-$RUN.smaps"
    private_pages "$pid" >"$OUT/runs/$label-$RUN.pages" || true
  fi
  grep -E '^(Rss|Pss|Private_Clean|Private_Dirty|Anonymous):' "/proc/$pid/smaps_rollup" |
    tr -s ' ' | paste -sd' ' | sed "s/^/$label: /" >>"$OUT/runs/details"
  sleep_until $((t1 + 3000000000)) # the idle window is defined to start 3 s after the icon appeared
  wake=$(wakeups_per_second "$pid" "$OUT/runs/details")
  local visited=""
  if [[ $label == program ]]; then
    cross_the_icons
    visited=$(wakeups_per_second "$pid" "$OUT/runs/details")
  fi
  echo "$(((t1 - t0) / 1000000)) $kib $wake $cpu $visited" >>"$OUT/runs/$label"
  # After the idle window: asking for the Windows view makes the process itself answer.
  if [[ -n ${BREAKDOWN:-} ]]; then
    wine "$WIN/regions.exe" "$class" >"$OUT/runs/$label-$RUN.regions" 2>>"$log" ||
      echo "bench: $label: no Windows view of its memory (see $log)" >&2
  fi
  wintool close "$class" >/dev/null 2>&1 || true
  retry 10 ended "$launcher" || true
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  # The next start is timed against an empty tray again.
  retry 5 tray_width_at_most "$base" || true
}

# The settings record of the level display's runs: the program's own, written by its first
# close, with hot key 1 (Ctrl+Alt+Up) enabled, the level 50 restored at the start, and the
# start-up entry off.
DISPLAY_RECORD=$OUT/runs/display.ini
tray_wider_than() { (($(tray_width) > $1)); }
display_record() {
  local app=$OUT/runs/display-first launcher base
  mkdir -p "$app"
  cp "$WIN/lorvanquil.exe" "$app/"
  base=$(tray_width)
  wine "$app/lorvanquil.exe" >>"$OUT/runs/display-wine.log" 2>&1 &
  launcher=$!
  if retry 120 tray_wider_than "$base" >/dev/null; then
    wintool idle Lorvanquil.Form 120000 >/dev/null 2>&1 || true
  fi
  wintool close Lorvanquil.Form >/dev/null 2>&1 || true
  retry 30 ended "$launcher" || kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  retry 5 tray_width_at_most "$base" || true
  [[ -s $app/lorvanquil.ini ]] || return 1
  cp "$app/lorvanquil.ini" "$DISPLAY_RECORD"
  put_byte "$DISPLAY_RECORD" "$OFFSET_LAUNCH_AT_STARTUP" 0
  put_byte "$DISPLAY_RECORD" "$(hot_key_at 1)" 1
  # A level to restore below the top, so that the key changes it (a change shows the display).
  put_byte "$DISPLAY_RECORD" "$OFFSET_RESTORE_VOLUME" 1
  put_int "$DISPLAY_RECORD" "$OFFSET_VOLUME" 50
}
display_visible() { wintool visible Lorvanquil.LevelDisplay >/dev/null 2>&1; }
display_hidden() { ! display_visible; }

# measure_display: one run (number $RUN) of the program with the level display: started with
# the record above, its private memory 2 s after its tray icon appeared; then the keyboard given
# to Wine's tray window (Wine hands a hot key over only while one of its windows has the
# keyboard) and Ctrl+Alt+Up pressed, its private memory once the display is visible; after the
# display hid, the wake-ups over the idle window. Appends "kib_start kib_display wakeups" to
# $OUT/runs/display.
measure_display() {
  [[ -s $DISPLAY_RECORD ]] || return 0
  local app=$OUT/runs/display$RUN log=$OUT/runs/display-wine.log base launcher pid t1 before
  local shown wake tray
  mkdir -p "$app"
  cp "$WIN/lorvanquil.exe" "$app/"
  cp "$DISPLAY_RECORD" "$app/lorvanquil.ini"
  sync "$app/lorvanquil.exe"
  base=$(tray_width)
  wine "$app/lorvanquil.exe" >>"$log" 2>&1 &
  launcher=$!
  if retry 120 tray_wider_than "$base" >/dev/null && pid=$(exe_pid "$launcher" lorvanquil.exe); then
    t1=$(now_ns)
    wintool idle Lorvanquil.Form 60000 >/dev/null 2>&1 || true
    sleep_until $((t1 + 2000000000)) # as the private memory after start
    before=$(private_kib "$pid")
    tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1) || tray=""
    if [[ -n $tray ]]; then
      # Beside the icons, where the pointer wakes nothing.
      xdotool mousemove --window "$tray" 90 10 || true
      xdotool windowfocus --sync "$tray" || true
    fi
    xdotool key ctrl+alt+Up || true
    if retry 30 display_visible; then
      shown=$(private_kib "$pid")
      if retry 30 display_hidden; then
        xdotool mousemove 600 500 || true
        sleep 1 # what the hiding started has ended by the window's start
        wake=$(wakeups_per_second "$pid" "$OUT/runs/details")
        echo "$before $shown $wake" >>"$OUT/runs/display"
      fi
    else
      echo "bench: the level display was not shown (see $log)" >&2
    fi
  else
    echo "bench: display: no tray icon or no process (see $log)" >&2
  fi
  wintool close Lorvanquil.Form >/dev/null 2>&1 || true
  retry 10 ended "$launcher" || true
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  retry 5 tray_width_at_most "$base" || true
}

# measure_hotkey <label> <exe> <main class> <display class> [argument]: one run (number $RUN)
# of how long the hot key takes (see the header), the exe started traced from a clean folder,
# the program's with the display's record. Appends "write_ms display_ms X_window" ("n/a" for a
# failed figure) to $OUT/runs/<label>.
measure_hotkey() {
  local label=$1 exe=$2 main=$3 class=$4 app=$OUT/runs/$1$RUN log=$OUT/runs/$1-wine.log
  local trace=$OUT/runs/$1-$RUN.trace base launcher t1 tray write="" shown="" window=""
  mkdir -p "$app"
  cp "$exe" "$app/"
  [[ $label != program-hotkey ]] || cp "$DISPLAY_RECORD" "$app/lorvanquil.ini"
  sync "$app/$(basename "$exe")"
  base=$(tray_width)
  WINEDEBUG=-all,+timestamp,trace+pulse wine "$app/$(basename "$exe")" "${@:5}" \
    >>"$log" 2>"$trace" &
  launcher=$!
  if retry 120 tray_wider_than "$base" >/dev/null; then
    t1=$(now_ns)
    wintool idle "$main" 60000 >/dev/null 2>&1 || true
    sleep_until $((t1 + 2000000000)) # as the display's runs: the start's aftermath is over
    tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -1) || tray=""
    if [[ -n $tray ]]; then
      xdotool mousemove --window "$tray" 90 10 || true
      xdotool windowfocus --sync "$tray" || true
    fi
    # The helper's own waits end in time; this bounds a helper that hangs on the display.
    read -r write shown window < <(timeout $((KEY_TIMEOUT + 10)) python3 bench/hotkey.py \
      "$trace" "$KEY_TIMEOUT" 2>>"$log") || true
    write=${write:-n/a} shown=${shown:-n/a}
    # A window mapped that is not the display (or none) fails the display's figure.
    if [[ $shown != n/a ]] && ! retry 5 wintool visible "$class" >/dev/null 2>&1; then
      echo "bench: $label: X window $window mapped, but no $class visible" >&2
      shown=n/a
    fi
    [[ $write != n/a && $shown != n/a ]] ||
      echo "bench: $label: the hot key's write ($write) or display ($shown) not seen (see $trace)" >&2
    echo "$write $shown ${window:--}" >>"$OUT/runs/$label"
  else
    echo "bench: $label: no tray icon (see $log)" >&2
  fi
  wintool close "$main" >/dev/null 2>&1 || true
  retry 10 ended "$launcher" || true
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  retry 5 tray_width_at_most "$base" || true
}

# timed <log> <command...>: runs the command, its output appended to the log; prints its wall
# time in ms (0.1 ms), or "n/a" when it failed.
timed() {
  local log=$1 t0 t1 status=0
  shift
  t0=${EPOCHREALTIME//[!0-9]/}
  "$@" >>"$log" 2>&1 || status=$?
  t1=${EPOCHREALTIME//[!0-9]/}
  if ((status != 0)); then
    echo "bench: $(basename "$2") ${*:3} exited with $status (see $log)" >&2
    echo n/a
    return
  fi
  awk -v us=$((t1 - t0)) 'BEGIN { printf "%.1f\n", us / 1000 }'
}

# script_folder <folder> <exe...>: a fresh program folder holding the exes and the Language folder,
# written out to the disk.
script_folder() {
  local folder=$1 exe
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  for exe in "$@"; do cp "$WIN/$exe" "$folder/"; done
  cp -r "$WIN/Language" "$folder/"
  sync "$folder"/*.exe
}

# The level a status of the companion's shows.
status_level() { sed -n 's/^volume: \([0-9]*\).*/\1/p'; }

# measure_script: one run (number $RUN) of the console companion (see the header). Appends
# "companion_ms floor_ms" ("n/a" for a failed figure) to $OUT/runs/script-alone (without the
# program) and $OUT/runs/script-running (with it).
measure_script() {
  local folder=$OUT/runs/script-alone$RUN log=$OUT/runs/script-wine.log level floor companion
  local base launcher status t1
  level=$((RUN % 2 ? 30 : 70))
  script_folder "$folder" lvcmd.exe writefloor.exe
  # Wine ends its desktop's process soon after the last process with windows, and the next one
  # that needs the desktop starts it again, a cost a logged-in Windows desktop never has and which
  # falls on whichever comes first: floor.exe keeps it, as the desktop's other programs would.
  base=$(tray_width)
  wine "$WIN/floor.exe" >>"$log" 2>&1 &
  launcher=$!
  if retry 120 tray_wider_than "$base" >/dev/null; then
    # Untimed first: what the other rows left untouched for long may have been paged out.
    wine "$folder/writefloor.exe" "$level" >>"$log" 2>&1 || true
    wine "$folder/lvcmd.exe" --quiet volume "$level" >>"$log" 2>&1 || true
    floor=$(timed "$log" wine "$folder/writefloor.exe" "$level")
    companion=$(timed "$log" wine "$folder/lvcmd.exe" --quiet volume "$level")
    echo "$companion $floor" >>"$OUT/runs/script-alone"
  else
    echo "bench: script: floor.exe showed no tray icon (see $log)" >&2
  fi
  wintool close Lorvanquil.Floor >/dev/null 2>&1 || true
  retry 10 ended "$launcher" || true
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  retry 5 tray_width_at_most "$base" || true

  folder=$OUT/runs/script-running$RUN
  script_folder "$folder" lorvanquil.exe lvcmd.exe emptyconsole.exe
  base=$(tray_width)
  wine "$folder/lorvanquil.exe" >>"$log" 2>&1 &
  launcher=$!
  if retry 120 tray_wider_than "$base" >/dev/null; then
    t1=$(now_ns)
    sleep_until $((t1 + 2000000000)) # as for the hot key: the start's aftermath is over
    if status=$(retry 30 wine "$folder/lvcmd.exe" status 2>>"$log"); then
      level=$((RUN % 2 ? 30 : 70))
      [[ $(status_level <<<"$status") != "$level" ]] || level=$((100 - level))
      wine "$folder/emptyconsole.exe" >>"$log" 2>&1 || true # untimed first, as the status was
      floor=$(timed "$log" wine "$folder/emptyconsole.exe")
      companion=$(timed "$log" wine "$folder/lvcmd.exe" --quiet volume "$level")
      status=$(wine "$folder/lvcmd.exe" status 2>>"$log") || status=""
      if [[ $companion != n/a && $(status_level <<<"$status") != "$level" ]]; then
        echo "bench: lvcmd.exe volume $level: the program's level did not change (see $log)" >&2
        companion=n/a
      fi
      echo "$companion $floor" >>"$OUT/runs/script-running"
    else
      echo "bench: the program did not answer lvcmd.exe status (see $log)" >&2
    fi
  else
    echo "bench: script: no tray icon (see $log)" >&2
  fi
  wintool close Lorvanquil.Form >/dev/null 2>&1 || true
  retry 10 ended "$launcher" || true
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  retry 5 tray_width_at_most "$base" || true
}

# soak: the churn soak (bench/churn.cpp), once. At each of its samples the process waits for a
# line on its input while its Private_Dirty is read here. Leaves its sample line (see
# bench/churn.cpp) with the Private_Dirty in KiB added, one per sample, in $OUT/runs/churn.
soak() {
  local line pid="" launcher
  : >"$OUT/runs/churn"
  local from to
  coproc CHURN { exec wine "$WIN/churn.exe" "$SOAK_EVENTS" "$SOAK_FIRST" 2>>"$OUT/runs/churn-wine.log"; }
  launcher=$CHURN_PID
  # Copies of the pipes: bash takes its own away as soon as the process ends.
  exec {from}<&"${CHURN[0]}" {to}>&"${CHURN[1]}"
  while read -r -u "$from" line; do
    line=${line%$'\r'}
    echo "$line" >>"$OUT/runs/churn.log"
    [[ $line == sample* ]] || continue
    [[ -n $pid ]] || pid=$(exe_pid "$launcher" churn.exe) || pid=""
    echo "${line#sample } $([[ -n $pid ]] && private_kib "$pid" || echo n/a)" >>"$OUT/runs/churn"
    echo >&"$to" || true
  done
  exec {from}<&- {to}>&-
  wait "$launcher" || echo "bench: the churn soak failed (see $OUT/runs/churn.log)" >&2
}

LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
# Warm Wine once (its DLLs in the page cache), untimed, so that the first measured run is no
# colder than the others.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
[[ -n ${BENCH_NO_DISPLAY:-} || $ONLY == script ]] || display_record ||
  echo "bench: no settings record for the level display" >&2
for ((RUN = 1; RUN <= RUNS; RUN++)); do
  echo "bench: whole-process run $RUN of $RUNS" >&2
  [[ -n ${BENCH_NO_SCRIPT:-} ]] || measure_script
  [[ $ONLY != script ]] || continue
  # A clean program folder each run: the exe alone, no settings file yet. Written out to the
  # disk, as an installed program is: a page the copy left dirty in the page cache would count
  # as the process's own written memory while it is mapped.
  app=$OUT/runs/app$RUN
  mkdir -p "$app"
  cp "$WIN/lorvanquil.exe" "$app/"
  sync "$app/lorvanquil.exe"
  measure floor "$WIN/floor.exe" Lorvanquil.Floor
  BREAKDOWN=1 measure mixerfloor "$WIN/mixerfloor.exe" Lorvanquil.Floor
  BREAKDOWN=1 measure vistafloor "$WIN/vistafloor.exe" Lorvanquil.Floor
  BREAKDOWN=1 measure program "$app/lorvanquil.exe" Lorvanquil.Form
  measure_display
  if [[ -s $DISPLAY_RECORD ]]; then
    measure_hotkey program-hotkey "$WIN/lorvanquil.exe" Lorvanquil.Form Lorvanquil.LevelDisplay
    measure_hotkey vistafloor-hotkey "$WIN/vistafloor.exe" Lorvanquil.Floor \
      Lorvanquil.FloorDisplay hotkey
  fi
  if [[ -n $BASELINE ]]; then
    mkdir -p "$OUT/runs/baseline$RUN"
    cp "$BASELINE" "$OUT/runs/baseline$RUN/lorvanquil.exe"
    sync "$OUT/runs/baseline$RUN/lorvanquil.exe"
    BREAKDOWN=1 measure baseline "$OUT/runs/baseline$RUN/lorvanquil.exe" Lorvanquil.Form
  fi
  measure timer "$WIN/floor.exe" Lorvanquil.Floor 100
done
if ((SOAK_EVENTS > 0)) && [[ $ONLY != script ]]; then
  echo "bench: churn soak, $SOAK_EVENTS events" >&2
  soak
fi
harness_stop
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)

# field <label> <column>: the median of one column over the runs.
field() { awk -v c="$2" '{ print $c }' "$OUT/runs/$1" | median; }
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 != 0) printf "%.2fx\n", a / b; else if (a + 0 == 0) print "1.00x"; else print "floor 0" }'
}
difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+g", a - b }'; }
# floors_row <figure> <value> <unit> <floor column> <note>: a row with the value against the
# three floors' medians of that column (the window floor's only where it was measured).
floors_row() {
  local what=$1 p=$2 unit=$3 c=$4 note=$5 f m v vcol=- vratio=-
  f=$(field floor "$c")
  m=$(field mixerfloor "$c")
  if [[ -s $OUT/runs/vistafloor ]]; then
    v=$(field vistafloor "$c")
    vcol="$v $unit"
    vratio=$(ratio "$p" "$v")
    note+=", $(difference "$p" "$v") $unit over the window floor"
  fi
  row "$what" "$p $unit" "$f $unit" "$(ratio "$p" "$f")" "$m $unit" "$(ratio "$p" "$m")" \
    "$vcol" "$vratio" "$note"
}
whole_process_rows() {
  local label=$1 name=$2 figure c what unit p note
  [[ -s $OUT/runs/$label ]] || return 0
  for figure in "1|start to tray icon|ms" "4|CPU time of the start|ms" \
    "2|private memory (dirty) after start|KiB" "3|wake-ups per second, idle|/s"; do
    IFS='|' read -r c what unit <<<"$figure"
    p=$(field "$label" "$c")
    note="median of $(wc -l <"$OUT/runs/$label") runs"
    [[ $c != 2 ]] || note+=", $(difference "$p" "$(field mixerfloor 2)") KiB over the mixer floor"
    floors_row "$name: $what" "$p" "$unit" "$c" "$note"
  done
}
whole_process_rows program lorvanquil.exe
if [[ -s $OUT/runs/program ]]; then
  floors_row "lorvanquil.exe: wake-ups per second, idle after the pointer crossed its icons" \
    "$(field program 5)" /s 3 "median of $(wc -l <"$OUT/runs/program") runs"
fi
if [[ -s $OUT/runs/display ]]; then
  display_runs="median of $(wc -l <"$OUT/runs/display") runs"
  before=$(field display 1)
  shown=$(field display 2)
  floors_row "lorvanquil.exe: private memory (dirty) once the level display was first shown" \
    "$shown" KiB 2 "$display_runs, $(difference "$shown" "$before") KiB over the same start before the key ($before KiB)"
  floors_row "lorvanquil.exe: wake-ups per second, idle after the level display hid" \
    "$(field display 3)" /s 3 "$display_runs"
fi
# hotkey_field <label> <column>: the median over the runs that measured it; hotkey_runs: how
# many runs, how many failed.
hotkey_field() {
  [[ -f $OUT/runs/$1 ]] || { echo n/a && return; }
  awk -v c="$2" '$c != "n/a" { print $c }' "$OUT/runs/$1" | median
}
hotkey_runs() {
  [[ -f $OUT/runs/$1 ]] || { echo "0 runs" && return; }
  awk -v c="$2" '{ n++ } $c == "n/a" { f++ } END { printf "%d runs, %d failed", n, f }' "$OUT/runs/$1"
}
# hotkey_row <figure> <column> <goal>: the program's median against the window floor's.
hotkey_row() {
  local what=$1 c=$2 goal=$3 p v note vratio=-
  [[ -s $OUT/runs/program-hotkey || -s $OUT/runs/vistafloor-hotkey ]] || return 0
  p=$(hotkey_field program-hotkey "$c")
  v=$(hotkey_field vistafloor-hotkey "$c")
  note="goal $goal; median of $(hotkey_runs program-hotkey "$c"), window floor $(hotkey_runs vistafloor-hotkey "$c")"
  if [[ $p != n/a && $v != n/a ]]; then
    vratio=$(ratio "$p" "$v")
    note+=", $(difference "$p" "$v") ms over the window floor"
  fi
  row "lorvanquil.exe: $what" "$p ms" - - - - "$v ms" "$vratio" "$note"
}
hotkey_row "hot key to the level written" 1 "5 ms"
hotkey_row "hot key to the level display on the screen" 2 "16.7 ms (one frame at 60 Hz)"
whole_process_rows vistafloor "vistafloor.exe (the window floor)"
whole_process_rows baseline "baseline ($(basename "$BASELINE"))"
# What a 100 ms window timer that does nothing costs by itself under Wine: the reference for
# the program's idle figure.
if [[ -s $OUT/runs/timer ]]; then
  p=$(field timer 3)
  f=$(field floor 3)
  row "floor.exe with a 100 ms timer: wake-ups per second, idle" "$p /s" "$f /s" \
    "$(ratio "$p" "$f")" - - - - "median of $(wc -l <"$OUT/runs/timer") runs"
fi
# paired_ratio <label>: the median of each run's ratio of its first figure to its second. The two
# of a run ran back to back, in the same state of the machine: their ratio is spared the swings
# from one run to the next that the ratio of the medians takes in.
paired_ratio() {
  awk '$1 != "n/a" && $2 != "n/a" && $2 > 0 { print $1 / $2 }' "$OUT/runs/$1" | median |
    awk '$1 == "n/a" { print; next } { printf "%.2fx\n", $1 }'
}
# script_row <figure> <label> <floor's column: floor or mixer> <floor's name>: the companion's
# median against its console floor's, from the same runs.
script_row() {
  local what=$1 label=$2 name=$4 p f note floor=(- -)
  [[ -s $OUT/runs/$label ]] || return 0
  p=$(hotkey_field "$label" 1)
  f=$(hotkey_field "$label" 2)
  note="goal 1.2x the floor, $name; median of $(hotkey_runs "$label" 1),"
  note+=" floor $(hotkey_runs "$label" 2)"
  if [[ $p != n/a && $f != n/a ]]; then
    floor=("$f ms" "$(ratio "$p" "$f")")
    note+=", $(difference "$p" "$f") ms over the floor"
    note+=", median of each run's ratio $(paired_ratio "$label")"
  fi
  if [[ $3 == floor ]]; then
    row "$what" "$p ms" "${floor[@]}" - - - - "$note"
  else
    row "$what" "$p ms" - - "${floor[@]}" - - "$note"
  fi
}
script_row "lvcmd.exe --quiet volume N, the program running: start to the change written" \
  script-running floor "emptyconsole.exe (a console program that returns at once)"
script_row "lvcmd.exe --quiet volume N, no program running: start to the change written" \
  script-alone mixer "writefloor.exe N (winmm mixer 0 opened, one volume written, closed)"

# ---- the memory breakdown --------------------------------------------------------------------
# Each run's breakdown, then per group the median over the runs (a group a run lacks counts 0).
breakdowns() {
  local label=$1 smaps
  for smaps in "$OUT/runs/$label"-*.smaps; do
    [[ -s ${smaps%.smaps}.regions ]] || continue
    [[ -f ${smaps%.smaps}.pages ]] || : >"${smaps%.smaps}.pages"
    awk -f bench/breakdown.awk "${smaps%.smaps}.regions" "${smaps%.smaps}.pages" "$smaps" \
      >"${smaps%.smaps}.memory"
    echo "${smaps%.smaps}.memory"
  done
}
group_medians() {
  local files
  mapfile -t files < <(breakdowns "$1")
  ((${#files[@]} > 0)) || return 0
  awk -F'\t' 'FNR == 1 { files++ } { kib[$2, files] = $1; groups[$2] = 1 }
    END {
      for (g in groups) {
        n = 0
        for (f = 1; f <= files; f++) v[++n] = ((g, f) in kib) ? kib[g, f] : 0
        # insertion sort of the n values, then the middle one
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        printf "%s\t%s\n", g, (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      }
    }' "${files[@]}" | LC_ALL=C sort
}
# compare <label> <title> <label> <title> <file>: both labels' group medians and their difference.
compare() {
  LC_ALL=C join -t $'\t' -a 1 -a 2 -e 0 -o 0,1.2,2.2 <(group_medians "$1") <(group_medians "$3") |
    awk -F'\t' -v a="$2" -v b="$4" 'BEGIN { OFS = "\t"; print "group", a " KiB", b " KiB", "difference KiB" }
      { print $1, $2, $3, $2 - $3 }' >"$5"
}
# largest <file>: its header, the eight largest differences either way, its total.
largest() {
  head -1 "$1"
  tail -n +2 "$1" | awk -F'\t' '$1 != "total" { print ($4 < 0 ? -$4 : $4) "\t" $0 }' |
    sort -t $'\t' -k1,1gr | cut -f2- | head -8
  grep -P '^total\t' "$1" || true
}
MEMORY=$OUT/memory.tsv
[[ ! -s $OUT/runs/program ]] || compare program program mixerfloor "mixer floor" "$MEMORY"
[[ ! -s $OUT/runs/vistafloor ]] || compare program program vistafloor "window floor" "$OUT/memory-window.tsv"
[[ ! -s $OUT/runs/baseline ]] || compare program program baseline baseline "$OUT/memory-baseline.tsv"

# ---- the table -------------------------------------------------------------------------------
table
echo "machine: $(nproc) CPUs, load average (1, 5, 15 min) $LOAD_BEFORE before the Wine runs, $LOAD_AFTER after"
if [[ -s $OUT/runs/program ]]; then
  echo
  echo "private memory, program against the mixer floor, medians per group" \
    "(KiB; all: ${MEMORY#"$ROOT"/}):"
  largest "$MEMORY" | column -t -s $'\t'
fi
# The modules only the program loads, from the last run's Windows view.
last() { find "$OUT/runs" -name "$1-*.regions" | sort -V | tail -1; }
modules() { awk '$1 == "image" { print tolower($4) }' "$1" | sort -u; }
if [[ -n $(last program) && -n $(last mixerfloor) ]]; then
  echo "DLLs the program loads and the mixer floor does not:" \
    "$(comm -23 <(modules "$(last program)") <(modules "$(last mixerfloor)") | paste -sd' ')"
fi
if [[ -s $OUT/memory-window.tsv ]]; then
  echo
  echo "private memory, program against the window floor, medians per group (KiB; all: ${OUT#"$ROOT"/}/memory-window.tsv):"
  largest "$OUT/memory-window.tsv" | column -t -s $'\t'
  if [[ -n $(last program) && -n $(last vistafloor) ]]; then
    echo "DLLs the program loads and the window floor does not:" \
      "$(comm -23 <(modules "$(last program)") <(modules "$(last vistafloor)") | paste -sd' ')"
    echo "DLLs the window floor loads and the program does not:" \
      "$(comm -13 <(modules "$(last program)") <(modules "$(last vistafloor)") | paste -sd' ')"
  fi
fi
if [[ -s $OUT/runs/churn ]]; then
  echo
  echo "churn soak: $(grep -m1 '^events per second' "$OUT/runs/churn.log" || echo "events per second n/a")," \
    "$(grep -m1 '^stand-ins left' "$OUT/runs/churn.log" || echo "stand-ins left n/a") after the end"
  # One sample a line: event, private usage, pagefile usage (bytes), handles, GDI, USER objects
  # (Windows' counters), handles in the system's list, windows (what Wine counts), Private_Dirty
  # (KiB).
  awk 'NR == 1 { split($0, a) } NR == 2 { split($0, m) } { split($0, b) }
    function line(what, i, scale) {
      printf "%s\t%d\t%d\t%d\t%+d\n", what, a[i] / scale, m[i] / scale, b[i] / scale, b[i] / scale - a[i] / scale
    }
    END {
      print "counter\tat " a[1] "\tat " m[1] "\tat " b[1] "\tdifference, first to last"
      line("private usage (GetProcessMemoryInfo), KiB", 2, 1024)
      line("pagefile usage (GetProcessMemoryInfo), KiB", 3, 1024)
      line("Private_Dirty (smaps_rollup), KiB", 9, 1)
      line("handles (GetProcessHandleCount)", 4, 1)
      line("handles (the system handle list)", 7, 1)
      line("GDI objects (GetGuiResources)", 5, 1)
      line("USER objects (GetGuiResources)", 6, 1)
      line("windows of the process", 8, 1)
    }' "$OUT/runs/churn" | column -t -s $'\t'
  # What the handle counts are made of, and the threads, at each sample.
  sed -n 's/^kinds \([0-9]*\) /  at \1: /p' "$OUT/runs/churn.log"
  grep -m1 '^service restarts met' "$OUT/runs/churn.log" || true
fi
if [[ -s $OUT/memory-baseline.tsv ]]; then
  echo
  echo "private memory, program against the baseline (all: ${OUT#"$ROOT"/}/memory-baseline.tsv):"
  largest "$OUT/memory-baseline.tsv" | column -t -s $'\t'
fi
echo "(each run's figures, smaps, Windows ranges and breakdown, and the wake-ups per thread: ${OUT#"$ROOT"/}/runs/)"
