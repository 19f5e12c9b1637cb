#!/usr/bin/env bash
# Builds Stentor and runs it with the ready configuration in examples/ (COM1 on the loopback
# plug, so no radio is needed). The log file, when switched on, lands in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target stentor
cd examples
exec ../build/default/src/stentor "$@"
