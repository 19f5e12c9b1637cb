#pragma once

#include <chrono>

namespace stentor::bench {

// What a received character costs at the least on this machine, with the program's way of
// waking: a bare loop that does only what the running program must do each frame while a
// line is busy (one wait in poll until the frame's end, one read of the line, one write of a
// frame's changes to a terminal), on two pseudo-terminals of its own: the line fed at the
// far station's rate, the terminal drained by a reader as a terminal emulator drains it.
// Nothing of the program runs in it: a figure of the machine, to set the program's beside.
struct FrameFloor {
  double cpuSeconds = 0;  // the loop's own thread: user and system
  double wakes = 0;       // its waits
  double bytes = 0;       // bytes it read from the line
};

// Runs the loop for the time, the line fed with bytesPerSecond, a frame of frameMicros.
FrameFloor MeasureFrameFloor(std::chrono::duration<double> time, double bytesPerSecond,
                             long frameMicros);

}  // namespace stentor::bench
