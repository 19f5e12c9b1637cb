#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stentor::e2e {

// A control sequence the program wrote: `CSI leader params intermediates final`, or a plain
// `ESC final` (then `escape` is true and only `final` is set).
struct ControlSequence {
  static constexpr int kMissing = -1;  // a parameter left out, as in `CSI ;5H`

  bool escape = false;
  char leader = 0;  // '?', '<', '=', '>' or 0
  std::vector<int> params;
  std::string intermediates;
  char final = 0;

  // The parameter at index, or fallback when it is absent or left out.
  int Param(std::size_t index, int fallback) const;
};

// Follows the program's raw output byte by byte and recognises the escape and control
// sequences in it, across reads that split them. Text, OSC/DCS/APC strings and anything
// malformed are skipped (they reach libvterm anyway); `Step` returns a sequence on the byte
// that completes it.
class EscapeScanner {
 public:
  std::optional<ControlSequence> Step(unsigned char byte);

 private:
  enum class State { Ground, Escape, Csi, String, StringEscape };

  std::optional<ControlSequence> StepEscape(unsigned char byte);
  std::optional<ControlSequence> StepCsi(unsigned char byte);
  void StartCsi();

  State state_ = State::Ground;
  ControlSequence current_;
  bool inNumber_ = false;
};

}  // namespace stentor::e2e
