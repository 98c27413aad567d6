#!/usr/bin/env bash
# The release zip: what a Windows user unpacks. It holds the program, its console companion, both
# language files, the sample skin and the read-me, and the program runs from the unpacked folder.
set -u
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

zip=$("$E2E_ROOT/scripts/dist.sh" 2>/dev/null | tail -1)
check "the release zip is built" test -f "$E2E_ROOT/$zip"
unpacked=$(mktemp -d "$E2E_ROOT/build/e2e/release.XXXXXX")
(cd "$unpacked" && unzip -q "$E2E_ROOT/$zip")
for f in lorvanquil.exe lvcmd.exe README.txt Language/English.lng Language/Deutsch.lng \
  Skins/Contrast/plus_minus.ico Skins/Contrast/minus_plus.ico Skins/Contrast/00.ico \
  Skins/Contrast/x14.ico; do
  check "the zip holds $f" test -s "$unpacked/$f"
done
expect_eq "the sample skin has all 32 pictures" 32 "$(find "$unpacked/Skins/Contrast" -name '*.ico' | wc -l)"
check "the read-me has Windows line ends" grep -q $'\r$' "$unpacked/README.txt"
check "the executable carries its version" bash -c "strings -el '$unpacked/lorvanquil.exe' | grep -qx '2.0.0.0'"

# Unpacked anywhere, it starts, finds its files and keeps its settings beside itself.
start_and_wait "$unpacked"
pid=$!
close_and_wait "$pid"
expect_eq "the unpacked program ends with exit code 0" 0 "$?"
check "its settings are saved beside it" test -s "$unpacked/lorvanquil.ini"
check "the companion answers from the unpacked folder" wine "$unpacked/lvcmd.exe" status
e2e_finish
