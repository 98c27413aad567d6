#!/usr/bin/env bash
# Installs what is missing, builds, and runs lorvanquil.exe under Wine in the foreground until
# the program ends. Ctrl+C ends it and everything this script started. Without a display it
# starts Xvfb (and says which display to look at); without a sound server a PulseAudio null sink.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD

scripts/deps.sh
scripts/build.sh win64

# ./run.sh dist: the release zip instead of a run.
if [[ ${1:-} == dist ]]; then
  exec scripts/dist.sh
fi

# The program folder: the executable, its language files and sample skin, and the settings it
# keeps between runs.
APP=$ROOT/build/app
mkdir -p "$APP"
cp build/win64/lorvanquil.exe "$APP/"
cp -r build/win64/Language build/win64/Skins "$APP/"

# shellcheck source=tests/harness/wine-env.sh
source tests/harness/wine-env.sh
HARNESS_REUSE=1 harness_start "$ROOT/build/wine-run"
echo "running $APP/lorvanquil.exe (Ctrl+C ends it)"
set +e
wine "$APP/lorvanquil.exe"
code=$?
echo "lorvanquil.exe ended with exit code $code"
exit "$code"
