#!/usr/bin/env bash
# Configures and builds both builds: build/host (the portable core, its tests and benchmarks) and
# build/win64 (the product, the Windows tests and the benchmarks' programs). Warnings are errors
# here: LV_WERROR is set at every configure, so a build folder configured before without it (its
# cache saying OFF) builds with -Werror too. The fuzz targets (fuzz/run.sh) always do.
set -euo pipefail
cd "$(dirname "$0")/.."

configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DLV_WERROR=ON "$@" >/dev/null
}

what=${1:-all}
if [[ $what == all || $what == host ]]; then
  configure build/host
  cmake --build build/host
fi
if [[ $what == all || $what == win64 ]]; then
  configure build/win64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
  cmake --build build/win64
fi
