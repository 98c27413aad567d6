# shellcheck shell=bash
# Private Xvfb + PulseAudio + Wine prefix for one test run. Source this file, then:
#
#   harness_start build/wine     # starts everything, exports the environment, installs traps
#   wine ...                     # runs against our display, sound server and prefix
#   harness_stop                 # optional: the EXIT/INT/TERM traps call it anyway
#
# Environment: HARNESS_NO_SOUND=1 starts no sound server (Wine then sees no audio devices;
# WINEDLLOVERRIDES then also disables winealsa.drv and wineoss.drv).
# harness_start owns the EXIT, INT and TERM traps of the calling shell.
#
# After harness_start:
#   HARNESS_DIR        absolute state dir        HARNESS_DISPLAY   e.g. ":93"
#   HARNESS_XVFB_PID   Xvfb pid                  HARNESS_PULSE_PID pulseaudio pid ("" if none)
#   exported: DISPLAY WINEPREFIX WINEDEBUG WINEDLLOVERRIDES XDG_RUNTIME_DIR PULSE_SERVER HOME

HARNESS_DIR=${HARNESS_DIR:-}
HARNESS_DISPLAY=${HARNESS_DISPLAY:-}
HARNESS_XVFB_PID=${HARNESS_XVFB_PID:-}
HARNESS_PULSE_PID=${HARNESS_PULSE_PID:-}
HARNESS_WINE_STARTED=${HARNESS_WINE_STARTED:-}

_harness_log() { echo "harness: $*" >&2; }

# shellcheck source=tests/harness/retry.sh
source "$(dirname "${BASH_SOURCE[0]}")/retry.sh"

# _harness_retry SECONDS COMMAND...: retry_every at the harness's pace, silent when it gives up.
_harness_retry() { retry_every 0.1 "$@"; }

# Alive and not a zombie (a zombie child still answers kill -0).
_harness_alive() {
    local pid=$1 state
    [[ -n $pid && -r /proc/$pid/stat ]] || return 1
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

# Does /proc/<pid>/cmdline mention <word>? Guards against killing a reused pid.
_harness_cmd_is() {
    local pid=$1 word=$2
    [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -- "$word" >/dev/null
}

_harness_gone() { ! _harness_alive "$1"; }

# TERM, wait up to 5 s, then KILL; reap it if it is our child.
_harness_kill() {
    local pid=$1
    _harness_alive "$pid" || { wait "$pid" 2>/dev/null || true; return 0; }
    kill -TERM "$pid" 2>/dev/null || true
    if ! _harness_retry 5 _harness_gone "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        _harness_retry 2 _harness_gone "$pid" || true
    fi
    wait "$pid" 2>/dev/null || true
}

_harness_write_pids() {
    {
        echo "owner=$$"
        echo "display=$HARNESS_DISPLAY"
        echo "xvfb=$HARNESS_XVFB_PID"
        echo "pulse=$HARNESS_PULSE_PID"
    } >"$HARNESS_DIR/harness.pids"
}

# A pid file left by an earlier run of this state dir: refuse while its owner shell lives
# (two runs must not share a prefix); otherwise it was killed hard, so end its leftovers.
_harness_reap_stale() {
    local dir=$1 file=$1/harness.pids owner xvfb pulse
    [[ -f $file ]] || return 0
    owner=$(sed -n 's/^owner=//p' "$file")
    xvfb=$(sed -n 's/^xvfb=//p' "$file")
    pulse=$(sed -n 's/^pulse=//p' "$file")
    if [[ -n $owner && $owner != "$$" ]] && _harness_alive "$owner"; then
        _harness_log "$dir is in use by a live run (shell pid $owner)"
        return 1
    fi
    if [[ -n $xvfb ]] && _harness_alive "$xvfb" && _harness_cmd_is "$xvfb" Xvfb; then
        _harness_log "stopping leftover Xvfb $xvfb"
        _harness_kill "$xvfb"
    fi
    if [[ -n $pulse ]] && _harness_alive "$pulse" && _harness_cmd_is "$pulse" pulseaudio; then
        _harness_log "stopping leftover pulseaudio $pulse"
        _harness_kill "$pulse"
    fi
    rm -f "$file"
}

# The display number Xvfb wrote to the file, once it is there.
_harness_display_number() {
    local num
    [[ -s $1 ]] && num=$(head -n1 "$1") && [[ $num =~ ^[0-9]+$ ]] && echo "$num"
}
# Xvfb has written its display number, or has died trying.
_harness_xvfb_answered() { [[ -n $(_harness_display_number "$1") ]] || ! _harness_alive "$2"; }
_harness_display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }

_harness_start_xvfb() {
    local dfile=$HARNESS_DIR/xvfb.display num
    rm -f "$dfile"
    # -displayfd: Xvfb picks a free display number itself and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dfile" \
        >"$HARNESS_DIR/xvfb.log" 2>&1 </dev/null &
    HARNESS_XVFB_PID=$!
    _harness_retry 10 _harness_xvfb_answered "$dfile" "$HARNESS_XVFB_PID" || true
    if ! num=$(_harness_display_number "$dfile"); then
        _harness_log "Xvfb did not start (see $HARNESS_DIR/xvfb.log)"
        return 1
    fi
    HARNESS_DISPLAY=:$num
    export DISPLAY=$HARNESS_DISPLAY
    _harness_retry 10 _harness_display_answers && return 0
    _harness_log "display $HARNESS_DISPLAY does not answer"
    return 1
}

_harness_pulse_answers() { pactl info >/dev/null 2>&1; }

_harness_start_pulse() {
    local sock=$XDG_RUNTIME_DIR/pulse/native
    # sun_path holds 108 bytes; a deep state dir would make the socket unreachable.
    if ((${#sock} > 100)); then
        _harness_log "state dir too deep for a unix socket path: $sock"
        return 1
    fi
    # -n: no default.pa, only our modules. --system=no: as root it still runs per-user
    # (with a warning). No exit on idle or by request so it lives exactly as long as the run.
    pulseaudio -n --system=no --daemonize=yes --use-pid-file=yes \
        --exit-idle-time=-1 --disallow-exit=yes --realtime=no --high-priority=no \
        --log-target="file:$HARNESS_DIR/pulse.log" \
        -L "module-null-sink sink_name=nullsink" \
        -L "module-null-source source_name=nullsrc" \
        -L "module-native-protocol-unix socket=$sock auth-anonymous=1" \
        </dev/null >/dev/null 2>&1 || {
        _harness_log "pulseaudio did not start (see $HARNESS_DIR/pulse.log)"
        return 1
    }
    HARNESS_PULSE_PID=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null) || HARNESS_PULSE_PID=""
    export PULSE_SERVER=unix:$sock
    [[ -n $HARNESS_PULSE_PID ]] && _harness_retry 10 _harness_pulse_answers && return 0
    _harness_log "pulseaudio does not answer on $sock"
    return 1
}

_harness_start_wine() {
    local f fonts=$WINEPREFIX/drive_c/windows/Fonts
    # Nothing may still run in our prefix (e.g. from a run that was killed hard).
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    # The marker is written only after a complete boot, so an interrupted one is redone.
    if [[ ! -f $WINEPREFIX/.harness-ready ]]; then
        rm -rf "$WINEPREFIX"
        _harness_log "creating Wine prefix $WINEPREFIX (about 10 s)"
        mkdir -p "$WINEPREFIX"
    fi
    # Persistent server first: wineboot then uses it, and later starts are fast.
    wineserver -p >/dev/null 2>&1 || {
        _harness_log "wineserver did not start"
        return 1
    }
    HARNESS_WINE_STARTED=1
    if [[ ! -f $WINEPREFIX/.harness-ready ]]; then
        wineboot -i >"$HARNESS_DIR/wineboot.log" 2>&1 || {
            _harness_log "wineboot failed (see $HARNESS_DIR/wineboot.log)"
            return 1
        }
        touch "$WINEPREFIX/.harness-ready"
    fi
    # Real Tahoma/Marlett give the Windows look; without them everything maps to DejaVu.
    mkdir -p "$fonts"
    for f in tahoma.ttf tahomabd.ttf marlett.ttf; do
        [[ -f $fonts/$f ]] || cp "/usr/share/wine/fonts/$f" "$fonts/" 2>/dev/null ||
            _harness_log "font $f not copied (fonts-wine missing?)"
    done
    # Wine's own background processes (services, the desktop) start with the first program and
    # keep the standard streams they inherit. Start them here, on /dev/null, so that a later
    # `wine ... | cmd` pipe ends when the program does.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

_harness_on_signal() {
    local code=$1
    harness_stop
    trap - INT TERM
    exit "$code"
}

harness_start() {
    if [[ $# -ne 1 || -z $1 ]]; then
        _harness_log "usage: harness_start <state-dir>"
        return 2
    fi
    if [[ -n $HARNESS_XVFB_PID ]]; then
        _harness_log "already started (display $HARNESS_DISPLAY); call harness_stop first"
        return 1
    fi
    mkdir -p "$1" || return 1
    HARNESS_DIR=$(cd "$1" && pwd) || return 1
    _harness_reap_stale "$HARNESS_DIR" || return 1

    # HARNESS_REUSE=1 (run.sh): a display and a sound server that already answer are used as
    # they are; only what is missing is started.
    local reuse_display="" reuse_pulse=""
    if [[ ${HARNESS_REUSE:-} == 1 ]]; then
        if [[ -n ${DISPLAY:-} ]] && xdotool getdisplaygeometry >/dev/null 2>&1; then
            reuse_display=$DISPLAY
            local reuse_xauthority=${XAUTHORITY:-}
        fi
        if [[ ${HARNESS_NO_SOUND:-} != 1 ]]; then
            reuse_pulse=$(pactl info 2>/dev/null | sed -n 's/^Server String: //p') || reuse_pulse=""
            [[ $reuse_pulse == /* ]] && reuse_pulse=unix:$reuse_pulse
        fi
    fi

    # Nothing inherited may point at another display, sound server, bus or Wine install.
    unset PULSE_SERVER PULSE_SINK PULSE_SOURCE PULSE_COOKIE PULSE_RUNTIME_PATH \
        PULSE_STATE_PATH PULSE_CONFIG_PATH PULSE_CLIENTCONFIG XAUTHORITY WAYLAND_DISPLAY \
        XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME \
        WINESERVER WINELOADER WINEDLLPATH WINEARCH WINEDEBUGLOG DISPLAY
    # A bus address that cannot connect keeps libdbus from autolaunching a session bus on X.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$HARNESS_DIR/no-session-bus
    export HOME=$HARNESS_DIR/home
    export XDG_RUNTIME_DIR=$HARNESS_DIR/xdg-runtime
    export WINEPREFIX=$HARNESS_DIR/prefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$HOME"
    rm -rf "$XDG_RUNTIME_DIR"
    mkdir -m 700 "$XDG_RUNTIME_DIR"

    # Traps before starting anything, so a failure or Ctrl+C part-way still cleans up.
    trap harness_stop EXIT
    if [[ $- != *i* ]]; then # an interactive shell must survive Ctrl+C at the prompt
        trap '_harness_on_signal 130' INT
        trap '_harness_on_signal 143' TERM
    fi

    if [[ -n $reuse_display ]]; then
        HARNESS_DISPLAY=$reuse_display
        export DISPLAY=$reuse_display
        [[ -n ${reuse_xauthority:-} ]] && export XAUTHORITY=$reuse_xauthority
    elif ! _harness_start_xvfb; then
        harness_stop
        return 1
    fi
    _harness_write_pids

    if [[ -n $reuse_pulse ]]; then
        export PULSE_SERVER=$reuse_pulse
    elif [[ ${HARNESS_NO_SOUND:-} == 1 ]]; then
        # No server at all: Wine enumerates no audio devices. Its ALSA/OSS fallbacks are
        # switched off too, so a machine with a sound card still shows none.
        export PULSE_SERVER=unix:/nonexistent
        WINEDLLOVERRIDES+=";winealsa.drv,wineoss.drv="
    elif ! _harness_start_pulse; then
        _harness_write_pids
        harness_stop
        return 1
    fi
    _harness_write_pids

    if ! _harness_start_wine; then
        harness_stop
        return 1
    fi
    echo "display $HARNESS_DISPLAY (look with: import -window root -display $HARNESS_DISPLAY shot.png)"
}

harness_display() { echo "$HARNESS_DISPLAY"; }

harness_stop() {
    # Wine first: its programs may still talk to X and pulse while they shut down.
    if [[ -n $HARNESS_WINE_STARTED && -n ${WINEPREFIX:-} ]]; then
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        HARNESS_WINE_STARTED=""
    fi
    if [[ -n $HARNESS_PULSE_PID ]]; then
        _harness_kill "$HARNESS_PULSE_PID"
        HARNESS_PULSE_PID=""
    fi
    if [[ -n $HARNESS_XVFB_PID ]]; then
        _harness_kill "$HARNESS_XVFB_PID"
        HARNESS_XVFB_PID=""
    fi
    if [[ -n $HARNESS_DIR ]]; then
        rm -f "$HARNESS_DIR/harness.pids"
    fi
    return 0
}
