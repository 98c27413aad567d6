#!/usr/bin/env bash
# Installs what is missing, builds both builds and runs the three rings of tests:
#   1. host unit tests, 2. Windows tests under Wine, 3. the real program end to end.
# Ends with the line "N passed, N failed"; exits non-zero on any failure or a ring that
# could not run.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
ROOT=$PWD
LOGS=$ROOT/build/test-logs
passed=0
failed=0

finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
  exit
}

# count_gtest <log> <exit code> <ring>: adds a GoogleTest run's results to the totals.
count_gtest() {
  local log=$1 rc=$2 ring=$3 p f
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$log" | tail -1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:.*/\1/p' "$log" | tail -1)
  p=${p:-0}
  f=${f:-0}
  if [[ $rc -ne 0 && $f -eq 0 ]]; then
    echo "$ring: the test program failed without a result (exit code $rc)"
    f=1
  fi
  if [[ $f -ne 0 ]]; then grep -E '^\[  FAILED  \]|Failure|error' "$log" | head -40; fi
  echo "$ring: $p passed, $f failed"
  passed=$((passed + p))
  failed=$((failed + f))
}

mkdir -p build
if ! scripts/deps.sh; then
  echo "could not install the dependencies"
  failed=$((failed + 1))
  finish
fi
if ! scripts/build.sh; then
  echo "the build failed"
  failed=$((failed + 1))
  finish
fi
rm -rf "$LOGS" build/e2e
mkdir -p "$LOGS" build/e2e

# Formatting is part of the build's cleanliness.
if find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror 2>"$LOGS/format.log"; then
  passed=$((passed + 1))
else
  echo "format: files differ from .clang-format:"
  grep -o '^[^:]*:' "$LOGS/format.log" | sort -u | head
  failed=$((failed + 1))
fi

# So is shellcheck's silence on every shell script (-x: with the files they source).
mapfile -t scripts < <(git ls-files '*.sh' .ci/run 2>/dev/null)
if [[ ${#scripts[@]} -eq 0 ]]; then # not a git checkout
  mapfile -t scripts < <(find . \( -path ./build -o -path ./dist \) -prune -o \( -name '*.sh' -o -path ./.ci/run \) -print)
fi
if shellcheck -x "${scripts[@]}" >"$LOGS/shellcheck.log" 2>&1; then
  passed=$((passed + 1))
else
  echo "shellcheck: warnings in (see $LOGS/shellcheck.log):"
  sed -n 's/^In \(.*\) line [0-9]*:$/\1/p' "$LOGS/shellcheck.log" | sort -u | head
  failed=$((failed + 1))
fi

echo "== ring 1: host unit tests"
build/host/lorvanquil_host_tests --gtest_brief=1 >"$LOGS/host.log" 2>&1
count_gtest "$LOGS/host.log" $? "ring 1"

# The file readers under libFuzzer for a few seconds each: one result per reader.
echo "== ring 1: fuzzing the file readers"
fuzz/run.sh 5 >"$LOGS/fuzz.log" 2>&1
rc=$?
p=$(grep -c ': ok, ' "$LOGS/fuzz.log")
f=$(grep -c ': FAILED' "$LOGS/fuzz.log")
if [[ $rc -ne 0 && $f -eq 0 ]]; then
  echo "fuzzing: could not build or run the fuzz targets (exit code $rc)"
  tail -20 "$LOGS/fuzz.log"
  f=1
fi
grep ': FAILED' "$LOGS/fuzz.log"
echo "ring 1: fuzzing: $p passed, $f failed"
passed=$((passed + p))
failed=$((failed + f))

# Rings 2 and 3 share one private display, sound server and Wine prefix.
# shellcheck source=tests/harness/wine-env.sh
source tests/harness/wine-env.sh
if ! harness_start "$ROOT/build/wine"; then
  echo "ring 2 and 3: the Wine harness could not start"
  failed=$((failed + 1))
  finish
fi

echo "== ring 2: Windows tests under Wine"
(cd build/win64 && timeout 600 wine ./lorvanquil_wine_tests.exe --gtest_brief=1) >"$LOGS/wine.log" 2>&1
count_gtest "$LOGS/wine.log" $? "ring 2"

echo "== ring 3: end to end"
for scenario in tests/e2e/*.sh; do
  [[ $(basename "$scenario") == lib.sh ]] && continue
  name=$(basename "$scenario" .sh)
  log=$LOGS/e2e-$name.log
  timeout 600 bash "$scenario" >"$log" 2>&1
  rc=$?
  p=$(grep -c '^ok - ' "$log")
  f=$(grep -c '^not ok - ' "$log")
  if [[ $rc -ne 0 && $f -eq 0 ]]; then
    echo "not ok - $name ended with exit code $rc" >>"$log"
    f=1
  fi
  grep '^not ok - ' "$log"
  echo "ring 3: $name: $p passed, $f failed"
  passed=$((passed + p))
  failed=$((failed + f))
done

harness_stop
finish
