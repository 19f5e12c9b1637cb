#!/usr/bin/env bash
# Refreshes docs/screen.svg, the README's picture of the screen: builds the program and the
# screenshot tool (tools/screenshot/), which runs the program in a pseudo-terminal, plays a
# short contact on COM1 and writes the screen as it stands. Options go to the tool (--text
# also prints the screen's rows). STENTOR_BUILD_DIR picks another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${STENTOR_BUILD_DIR:-build/default}
tools/deps.sh
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target stentor stentor_screenshot
"$build/tools/screenshot/stentor_screenshot" "$@" docs/screen.svg
