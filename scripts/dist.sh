#!/usr/bin/env bash
# Packs the release the way Windows users expect a small utility: one zip to unpack anywhere,
# holding the executable, its console companion, the language files, the sample skin and a short
# read-me.
# Expects the win64 build to be done (./run.sh dist does both).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
VERSION=2.0
NAME=lorvanquil-$VERSION-win64

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/Language" "$stage/Skins"
cp build/win64/lorvanquil.exe build/win64/lvcmd.exe "$stage/"
cp build/win64/Language/English.lng build/win64/Language/Deutsch.lng "$stage/Language/"
cp -r build/win64/Skins/Contrast "$stage/Skins/"
cp data/README.txt "$stage/"

mkdir -p dist
rm -f "dist/$NAME.zip"
# Fixed times and order, so the same build gives the same zip.
find "$stage" -exec touch -h -d '2026-01-01 00:00:00' {} +
(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./||' |
  zip -q -X -D -@ "$ROOT/dist/$NAME.zip")
echo "dist/$NAME.zip"
