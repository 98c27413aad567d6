#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz) and runs each for SECONDS seconds on a copy of its seed
# corpus, one target at a time. Prints one line per target with its execution count; exits
# non-zero when a target finds a crash, keeping the input that caused it.
#
#   fuzz/run.sh SECONDS [TARGET...] [-- LIBFUZZER-FLAGS...]
#   fuzz/run.sh 0 settings -- -runs=10000000   # a fixed number of runs instead of a time
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(settings language iconfile lineidentity options request)
if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...] [-- LIBFUZZER-FLAGS...]" >&2
  exit 2
fi
seconds=$1
shift
targets=()
while [[ $# -gt 0 && $1 != -- ]]; do
  targets+=("$1")
  shift
done
[[ $# -gt 0 ]] && shift
extra=("$@")
((${#targets[@]} > 0)) || targets=("${all_targets[@]}")

# A smaller quarantine than ASan's 256 MB keeps the memory of these small runs warm in the cache
# and still holds thousands of runs' worth of freed blocks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}

cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz >/dev/null

status=0
for target in "${targets[@]}"; do
  binary=build/fuzz/${target}_fuzzer
  if [[ ! -x $binary || ! -d fuzz/corpus/$target ]]; then
    echo "$target: FAILED: no such fuzz target"
    status=1
    continue
  fi
  # The run grows its own copy of the seeds; the committed corpus stays as it is.
  work=build/fuzz/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  start=$SECONDS
  rc=0
  "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "${extra[@]}" "$work/corpus" >"$work/log" 2>&1 || rc=$?
  took=$((SECONDS - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$work/log" | tail -1)
  if [[ -z $runs ]]; then
    # A crash ends the run before the final statistics: take the last progress line.
    runs=$(grep -o '^#[0-9]*' "$work/log" | tail -1 | tr -d '#')
  fi
  artifact=$(find "$work/artifacts" -type f | head -1)
  if [[ $rc -ne 0 || -n $artifact ]]; then
    echo "$target: FAILED after ${runs:-0} runs in ${took} s: ${artifact:-no input kept} (log $work/log)"
    status=1
  else
    echo "$target: ok, ${runs:-0} runs in ${took} s"
  fi
done
exit "$status"
