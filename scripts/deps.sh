#!/usr/bin/env bash
# Installs the build and test dependencies on Debian 12, only those still missing.
# Run as root (`scripts/deps.sh`) or source it; quiet when everything is present.

lorvanquil_deps() {
    local pkgs=(
        cmake ninja-build g++ libgtest-dev googletest libbenchmark-dev clang-format
        g++-mingw-w64-x86-64-posix wine64 wine xvfb xdotool clang libclang-rt-14-dev
        pulseaudio pulseaudio-utils imagemagick fonts-wine zip unzip shellcheck
    )
    local missing=() p status
    for p in "${pkgs[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) || status=""
        [[ $status == "install ok installed" ]] || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0

    echo "deps: installing ${missing[*]}"
    if ((EUID != 0)); then
        echo "deps: must run as root to install packages" >&2
        return 1
    fi
    # Refresh the index only when there is something to fetch: it is the slow part.
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null || {
        echo "deps: apt-get update failed" >&2
        return 1
    }
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends -qq \
        "${missing[@]}" >/dev/null || {
        echo "deps: apt-get install failed" >&2
        return 1
    }
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    # Run as a script: propagate the result as the exit status.
    lorvanquil_deps
    exit $?
else
    # Sourced: report through the return status, leave the caller's shell options alone.
    lorvanquil_deps
fi
