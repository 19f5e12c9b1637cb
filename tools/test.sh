#!/usr/bin/env bash
# Builds and runs every test: the optimised build, then the address+undefined sanitizer
# build, then a short run of each fuzz target when clang is there.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
for preset in default sanitize; do
  echo "=== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh
fi
