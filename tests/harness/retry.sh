# shellcheck shell=bash
# The one polling loop of the harness (tests/harness/wine-env.sh) and of the end-to-end scenarios
# (tests/e2e/lib.sh), which source this file.

# retry_every INTERVAL SECONDS COMMAND...: runs COMMAND until it succeeds or SECONDS have passed,
# pausing INTERVAL seconds between tries; returns the status of its last run. Its output is
# passed on.
retry_every() {
    local interval=$1 seconds=$2 deadline status
    shift 2
    deadline=$((${EPOCHREALTIME//[!0-9]/} + seconds * 1000000))
    while true; do
        "$@" && return 0
        status=$?
        ((${EPOCHREALTIME//[!0-9]/} < deadline)) || return "$status"
        sleep "$interval"
    done
}
