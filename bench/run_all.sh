#!/usr/bin/env bash
# Builds the benchmarks of the default preset, runs every one of them and prints one table:
# each figure with its goal, in two sections. "Program" rows run the real binary (in a pty or
# a tmux window, the screen read back, the far station played on a pty line); "unit" rows
# measure one part alone on the PC model's clock. Takes about five minutes (10 s of it idle,
# 30 s of it at 45 baud). See bench/README.md.
#
#   bench/run_all.sh                 # build/default
#   STENTOR_BUILD_DIR=build/x bench/run_all.sh
#
# Every benchmark program of the build is run; those the table has no row for are listed
# under it with their own output. Each program's full output stays in the directory named at
# the end when something failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${STENTOR_BUILD_DIR:-build/default}

tools/deps.sh
cmake --preset default -B "$build" >/dev/null
mapfile -t benches < <(cmake --build "$build" --target help | sed -n 's/^\([a-z0-9_]*_bench\): phony$/\1/p' | sort)
if [ ${#benches[@]} -eq 0 ]; then
  echo "run_all.sh: the build has no benchmarks (is Google Benchmark installed?)" >&2
  exit 1
fi
cmake --build "$build" --target stentor "${benches[@]}" >/dev/null

out=$(mktemp -d "${TMPDIR:-/tmp}/stentor-bench-all.XXXXXX")
failed=0
run() {  # run NAME COMMAND...: output to $out/NAME, a note on stderr
  local name=$1
  shift
  echo "running $name ..." >&2
  if ! "$@" >"$out/$name" 2>"$out/$name.err"; then
    echo "  $name failed: see $out/$name and $out/$name.err" >&2
    failed=1
  fi
}

bin="$build/bench"
known=" rx_pipeline_bench serial_flood_bench tx_timing_bench startup_idle_bench network_audio_bench adif_load_bench "
known+="receive_cost_bench modem_realtime_bench "
for b in "${benches[@]}"; do
  case $known in *" $b "*) ;; *) run "$b" "$bin/$b" ;; esac
done
[ -x "$bin/rx_pipeline_bench" ] && run rx "$bin/rx_pipeline_bench" --benchmark_format=csv
[ -x "$bin/serial_flood_bench" ] && run flood "$bin/serial_flood_bench" --benchmark_format=csv
[ -x "$bin/tx_timing_bench" ] && run tx "$bin/tx_timing_bench" --benchmark_format=csv
[ -x "$bin/network_audio_bench" ] && run audio "$bin/network_audio_bench"
if [ -x "$bin/startup_idle_bench" ]; then
  # The ready configuration (COM1 on the loopback plug): start-up, idle, typed keys, and keys
  # sent while keyed coming back through the plug.
  run idle "$bin/startup_idle_bench" --echo-samples 1000 --echo-gaps 10-30 --loopback-samples 20 \
    --summary
  run loop1200 "$bin/startup_idle_bench" --idle-seconds 0 --loopback-samples 100 \
    --line-baud 1200 --summary
  # COM1 on a pseudo-terminal played as the far station: one Baudot byte at a time.
  # One byte per character time (167 ms), as on the wire.
  run line "$bin/startup_idle_bench" --idle-seconds 0 --line-samples 200 --summary
  # The same pseudo-terminal as a remote station's port: served by ser2net with the ready
  # configuration of examples/, COM1 on rfc2217://127.0.0.1:PORT.
  run ser2net "$bin/startup_idle_bench" --idle-seconds 0 --line-samples 200 --ser2net --summary
fi
# The real binary starting with a 100,000-record ADIF log, and the log's reading alone.
[ -x "$bin/adif_load_bench" ] && run adif "$bin/adif_load_bench" --records 100000 --starts 3

if [ -x "$bin/receive_cost_bench" ]; then
  # The far station paced at the line's rate on a pty line; the program in a tmux window, whose
  # server displays it (the peer), and in the bench's own terminal for arrival to screen.
  run rx45 "$bin/receive_cost_bench" --line-baud 45 --seconds 30 --host tmux --summary
  run rx1200 "$bin/receive_cost_bench" --line-baud 1200 --seconds 10 --host tmux --floor --summary
  run rx115200 "$bin/receive_cost_bench" --line-baud 115200 --seconds 5 --host tmux --summary
  run lag1200 "$bin/receive_cost_bench" --line-baud 1200 --seconds 10 --summary
  run ceiling "$bin/receive_cost_bench" --ceiling --seconds 5 --summary
fi

# The sound-card modem in real time on 60 s of minimodem's RTTY at 48 kHz: the program on
# com1=wav: of it beside minimodem --rx reading it from a pipe filled at its rate, and both
# through a PulseAudio null sink; then 10 s after the recording's end.
[ -x "$bin/modem_realtime_bench" ] && run modem "$bin/modem_realtime_bench" --seconds 60 --summary

# A figure from the "figure NAME VALUE" lines of the programs (the largest over the files).
figure() {
  local name=$1
  shift
  (cd "$out" && cat "$@" 2>/dev/null) | awk -v n="$name" '$1 == "figure" && $2 == n {
      if (!seen || $3 > v) v = $3; seen = 1 } END { if (seen) print v }'
}
# A column of a Google Benchmark CSV row: csv FILE ROW-NAME COLUMN-NAME.
csv() {
  awk -F, -v row="$2" -v col="$3" '
    { for (i = 1; i <= NF; i++) gsub(/"/, "", $i) }
    $1 == "name" { for (i = 1; i <= NF; i++) c[$i] = i; next }
    $1 == row && (col in c) { print $(c[col]) }' "$out/$1" 2>/dev/null
}
# Whether a figure meets its goal: verdict VALUE OP LIMIT (OP one of < <= >= ==).
verdict() {
  [ -z "$1" ] && { echo "not measured"; return; }
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
      ok = (op == "<" && v < l) || (op == "<=" && v <= l) || (op == ">=" && v >= l) ||
           (op == "==" && v == l)
      print ok ? "met" : "MISSED" }'
}
fmt() { [ -z "$2" ] && echo "n/a" || awk -v v="$2" "BEGIN { printf \"$1\", v }"; }

idle=$(figure idle_cpu_percent idle)
idle_s=$(figure idle_seconds idle)
echo_med=$(figure echo_median_ms idle)
echo_p99=$(figure echo_p99_ms idle)
line_med=$(figure line_median_ms line)
line_p99=$(figure line_p99_ms line)
ser2net_med=$(figure ser2net_median_ms ser2net)
ser2net_p99=$(figure ser2net_p99_ms ser2net)
audio_med=$(figure audio_round_trip_median_ms audio)
audio_p99=$(figure audio_round_trip_p99_ms audio)
loop45=$(figure loopback_median_ms idle)
loop1200=$(figure loopback_median_ms loop1200)
first=$(figure first_screen_ms idle loop1200 line)
peak=$(figure peak_memory_kb idle loop1200 line)
rx45=$(figure rx_us_per_char rx45)
rx45_peer=$(figure peer_us_per_char rx45)
rx1200=$(figure rx_us_per_char rx1200)
rx1200_peer=$(figure peer_us_per_char rx1200)
rx1200_pct=$(figure rx_cpu_percent rx1200)
rx1200_peer_pct=$(figure peer_cpu_percent rx1200)
rx1200_floor=$(figure floor_us_per_char rx1200)
rx115=$(figure rx_cpu_percent rx115200)
rx115_peer=$(figure peer_cpu_percent rx115200)
lag_p99=$(figure screen_lag_p99_ms lag1200)
lag_max=$(figure screen_lag_max_ms lag1200)
ceiling=$(figure ceiling_bytes_per_second ceiling)
modem_wav=$(figure modem_wav_cpu_percent modem)
modem_wav_wake=$(figure modem_wav_wakeups modem)
modem_mini=$(figure modem_minimodem_cpu_percent modem)
modem_mini_wake=$(figure modem_minimodem_wakeups modem)
modem_audio=$(figure modem_audio_cpu_percent modem)
modem_pulse=$(figure modem_minimodem_pulse_cpu_percent modem)
modem_ended=$(figure modem_ended_cpu_percent modem)
modem_absent=$(figure modem_absent_cpu_percent modem)
ceiling_lost=$(figure ceiling_lost ceiling)
rx=$(csv rx BM_ReceiveCharacter bytes_per_second)
rx_million=$(awk -v r="$rx" 'BEGIN { if (r != "") print r / 1e6 }')
# Bytes lost: the worst case over main-loop passes shorter than one character time (86.8 us
# at 115200 8N1), both for a line with no timing of its own and for a serial device.
lost=$(awk -F, '{ gsub(/"/, "") } $1 == "name" { for (i = 1; i <= NF; i++) c[$i] = i; next }
    $1 ~ /^BM_SerialFlood(Paced|Device)\/(0|10|50|85)$/ && ("lost" in c) {
      v = $(c["lost"]); if (!seen || v > worst) worst = v; seen = 1 }
    END { if (seen) print worst }' "$out/flood" 2>/dev/null || true)
lost100=$(csv flood BM_SerialFloodDevice/100 lost)
spacing_min=$(csv tx BM_TransmitTimingAt45Baud/iterations:20 spacing_min_bits)
spacing_max=$(csv tx BM_TransmitTimingAt45Baud/iterations:20 spacing_max_bits)
spacing_ok=$(awk -v a="$spacing_min" -v b="$spacing_max" \
  'BEGIN { if (a != "" && b != "") print (a > 7.49 && b < 7.51) ? 1 : 0 }')
peak_mb=$(awk -v k="$peak" 'BEGIN { if (k != "") print k / 1024 }')
adif_mb=$(figure adif_file_mb adif)
adif_first=$(figure adif_first_screen_ms adif)
adif_peak_mb=$(awk -v k="$(figure adif_peak_kb adif)" 'BEGIN { if (k != "") print k / 1024 }')
adif_none_mb=$(awk -v k="$(figure adif_peak_none_kb adif)" 'BEGIN { if (k != "") print k / 1024 }')
adif_unit=$(figure adif_unit_load_ms adif)
adif_unit_mb=$(awk -v k="$(figure adif_unit_kb adif)" 'BEGIN { if (k != "") print k / 1024 }')
size=$(stat -c %s "$build/src/stentor")
stripped=""
if command -v strip >/dev/null; then
  strip -o "$out/stentor.stripped" "$build/src/stentor" && stripped=$(stat -c %s "$out/stentor.stripped")
fi

row() { echo "| $1 | $2 | $3 | $4 |"; }  # row MEASURE FIGURE GOAL VERDICT
header() {
  echo
  echo "$1"
  echo
  echo "| Measure | Figure | Goal | |"
  echo "|---|---|---|---|"
}

echo
echo "Stentor benchmarks, $(date '+%Y-%m-%d %H:%M'), $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) cores, $(uname -sr)"

header "Program: the real binary in a terminal, its screen read back"
row "Start to first full screen (the slowest of 3 starts)" "$(fmt '%.1f ms' "$first")" "< 100 ms" "$(verdict "$first" '<' 100)"
row "Peak memory (VmHWM), COM1 on the loopback plug or a pty" "$(fmt '%.1f MB' "$peak_mb")" "< 6 MB" "$(verdict "$peak" '<' 6144)"
row "Start to first full screen with a 100,000-record ADIF log ($(fmt '%.0f MB' "$adif_mb"); the slowest of 3)" "$(fmt '%.1f ms' "$adif_first")" "well under 1 s (< 500 ms)" "$(verdict "$adif_first" '<' 500)"
row "Peak memory (VmHWM) with that log / with none" "$(fmt '%.1f MB' "$adif_peak_mb") / $(fmt '%.1f MB' "$adif_none_mb")" "" ""
row "CPU while idle ($(fmt %.0f "$idle_s") s, no input)" "$(fmt '%.2f %%' "$idle") of one core" "< 0.5 %" "$(verdict "$idle" '<' 0.5)"
row "Typed key to echo, median (10-30 ms between keys)" "$(fmt '%.2f ms' "$echo_med")" "< 2 ms" "$(verdict "$echo_med" '<' 2)"
row "Typed key to echo, 99th percentile" "$(fmt '%.2f ms' "$echo_p99")" "" ""
row "Byte on the line to the screen, one a character time, median (45 baud)" "$(fmt '%.2f ms' "$line_med")" "< 5 ms" "$(verdict "$line_med" '<' 5)"
row "Byte on the line to the screen, 99th percentile" "$(fmt '%.2f ms' "$line_p99")" "" ""
row "The same through ser2net on 127.0.0.1 (RFC 2217, examples/ser2net.yaml), median / 99th percentile" "$(fmt '%.2f ms' "$ser2net_med") / $(fmt '%.2f ms' "$ser2net_p99")" "none: beside the direct line's $(fmt '%.2f' "$line_med") / $(fmt '%.2f ms' "$line_p99")" ""
row "Receive cost at 45 baud, CPU a character (tmux server beside it)" "$(fmt '%.0f us' "$rx45") ($(fmt '%.0f us' "$rx45_peer"))" "" ""
row "Receive cost at 1200 baud, CPU a character (tmux server beside it)" "$(fmt '%.0f us' "$rx1200") ($(fmt '%.0f us' "$rx1200_peer"))" "<= 25 us" "$(verdict "$rx1200" '<=' 25)"
row "The same, share of a core (tmux server)" "$(fmt '%.2f %%' "$rx1200_pct") ($(fmt '%.2f %%' "$rx1200_peer_pct"))" "" ""
row "Far station at 115200 baud (11,520 bytes/s), the program at 1200 baud: share of a core (tmux server)" "$(fmt '%.2f %%' "$rx115") ($(fmt '%.2f %%' "$rx115_peer"))" "<= 5 %" "$(verdict "$rx115" '<=' 5)"
row "Arrival to screen at 1200 baud, 99th percentile / worst" "$(fmt '%.1f' "$lag_p99") / $(fmt '%.1f ms' "$lag_max")" "one frame, about 16 ms" "$(verdict "$lag_p99" '<=' 17)"
row "Ceiling: a flooded line at 1200 baud taken, bytes a second (letters lost)" "$(fmt '%.0f' "$ceiling") ($(fmt '%.0f' "$ceiling_lost"))" "none lost" "$(verdict "$ceiling_lost" '==' 0)"
row "Loopback plug: key typed while keyed to the receive window, median, 45 baud" "$(fmt '%.1f ms' "$loop45")" "none: the line's time, 3 characters of 166.7 ms" ""
row "The same at 1200 baud" "$(fmt '%.1f ms' "$loop1200")" "none: 3 characters of 6.25 ms" ""
row "Sound-card modem in real time: com1=wav: of 60 s of minimodem's RTTY (48 kHz), share of a core, wake-ups a second (minimodem --rx reading it from a pipe at its rate)" "$(fmt '%.2f %%' "$modem_wav"), $(fmt '%.0f' "$modem_wav_wake") ($(fmt '%.2f %%' "$modem_mini"), $(fmt '%.0f' "$modem_mini_wake"))" "<= minimodem's" "$(verdict "$modem_wav" '<=' "${modem_mini:-0}")"
row "The same through a PulseAudio null sink: com1=audio:pulse (minimodem --rx from the sink's monitor)" "$(fmt '%.2f %%' "$modem_audio") ($(fmt '%.2f %%' "$modem_pulse"))" "" ""
row "Sound-card modem at rest: com1=wav: once the recording has ended / the port absent, share of a core" "$(fmt '%.3f %%' "$modem_ended") / $(fmt '%.3f %%' "$modem_absent")" "as idle" ""
row "Sound-card modem through a PulseAudio server on 127.0.0.1: a click from the output back in the input, median / 99th percentile" "$(fmt '%.1f ms' "$audio_med") / $(fmt '%.1f ms' "$audio_p99")" "none: docs/remote.md" ""
row "Binary size (with debug information / stripped)" "$(fmt '%.1f MB' "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')") / $(fmt '%.0f kB' "$(awk -v s="$stripped" 'BEGIN { if (s != "") print s / 1024 }')")" "" ""

header "Unit: one part alone, on the PC model's clock, or the machine alone"
row "Receive pipeline (ReceiveCharacter into video memory), bytes per second" "$(fmt '%.1f million' "$rx_million")" ">= 1,000,000" "$(verdict "$rx" '>=' 1000000)"
row "Bytes lost, 115200 8N1 flood of 23,040 bytes into the UART model, loop passes up to 85 us" "$(fmt '%.0f' "$lost")" "0" "$(verdict "$lost" '==' 0)"
row "The same with 100 us passes (slower than the line)" "$(fmt '%.0f' "$lost100")" "" ""
row "Reading that log into the worked-before index, time / memory" "$(fmt '%.1f ms' "$adif_unit") / $(fmt '%.1f MB' "$adif_unit_mb")" "" ""
row "The machine alone, no program: a bare loop's wait, line read and terminal write each frame at 1200 baud's 160 characters a second (the receive cost's floor, run after it), CPU a character" "$(fmt '%.0f us' "$rx1200_floor")" "" ""
row "Transmit character spacing at 45 baud, min / max" "$(fmt '%.2f' "$spacing_min") / $(fmt '%.2f' "$spacing_max") bit times" "7.5 (166.7 ms)" "$(verdict "$spacing_ok" '==' 1)"

for b in "${benches[@]}"; do
  case $known in
    *" $b "*) ;;
    *) echo; echo "$b (no row in the table):"; cat "$out/$b" ;;
  esac
done

if [ $failed -ne 0 ]; then
  echo
  echo "Some benchmarks failed; their output is in $out" >&2
  exit 1
fi
rm -rf "$out"
