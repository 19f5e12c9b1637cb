#pragma once

namespace stentor {

// The two audio tones of the modem, in Hz.
struct AfskTones {
  double mark = 2125.0;
  double space = 2295.0;
};

// Mark at `mark`, space `shift` above it; reversed, the two swap places.
constexpr AfskTones TonesFor(double mark, double shift, bool reverse) {
  if (reverse) return {mark + shift, mark};
  return {mark, mark + shift};
}

}  // namespace stentor
