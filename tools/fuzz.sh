#!/usr/bin/env bash
# Builds the configuration reader's fuzz target with clang's libFuzzer (address and
# undefined-behaviour sanitizers) and runs it for a bounded time from the seed corpus.
# Exits non-zero when the target crashes or a check in it fails; skips when clang is missing.
# STENTOR_FUZZ_SECONDS sets the length of the run (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${STENTOR_FUZZ_SECONDS:-15}
cxx=${STENTOR_FUZZ_CXX:-clang++}
out=build/fuzz
target=$out/ini_fuzz
flags=(-std=c++20 -g -O2 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -Isrc -Itests)
sources=(tests/fuzz/ini_fuzz.cpp
         src/config/ini_file.cpp src/config/ini_lines.cpp src/config/real_number.cpp
         src/config/text_functions.cpp src/config/com_wiring_reader.cpp
         src/platform/dos.cpp src/platform/dos_text_file.cpp src/platform/counted_string.cpp
         src/config/modem_settings_reader.cpp src/config/switch_word.cpp src/config/ini_text.cpp
         src/platform/terminal/cp866.cpp src/platform/terminal/utf8.cpp)

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "=== fuzz: $cxx not found, skipping the fuzz run"
  exit 0
fi
mkdir -p "$out"

# A compiler without the libFuzzer runtime cannot build any target: skip rather than fail.
probe=$out/probe.cpp
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe"
if ! "$cxx" "${flags[@]}" "$probe" -o "$out/probe" 2>/dev/null; then
  echo "=== fuzz: $cxx cannot link libFuzzer (install libclang-rt-dev), skipping the fuzz run"
  exit 0
fi

stale=yes
if [ -x "$target" ]; then
  stale=$(find "${sources[@]}" src/config src/platform -newer "$target" -name '*.[ch]*' \
            -print -quit)
fi
if [ -n "$stale" ]; then
  echo "=== fuzz: building $target"
  "$cxx" "${flags[@]}" "${sources[@]}" -o "$target"
fi

# Mutations stay below kMaxLen bytes, where an input takes well under a millisecond; the
# seeds above it (the 8192-line limit) run once each, whole.
kMaxLen=2048
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
large=()
for seed in tests/fuzz/corpus/ini/*; do
  if [ "$(stat -c %s "$seed")" -gt "$kMaxLen" ]; then large+=("$seed"); fi
  cp "$seed" "$work/"
done
log=$out/ini_fuzz.log
echo "=== fuzz: $target for ${seconds}s"
status=0
if [ ${#large[@]} -gt 0 ]; then
  "$target" "${large[@]}" >"$log" 2>&1 || status=$?
fi
if [ "$status" -eq 0 ]; then
  "$target" "$work" -max_total_time="$seconds" -max_len="$kMaxLen" -timeout=10 \
    -dict=tests/fuzz/ini.dict -print_final_stats=1 -artifact_prefix="$out/" \
    >>"$log" 2>&1 || status=$?
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "=== fuzz: FAILED (exit $status); the input: the seed named above, or crash-*/timeout-*/oom-* in $out/"
  exit "$status"
fi
echo "=== fuzz: ${runs:-?} inputs, no failure (log: $log)"
