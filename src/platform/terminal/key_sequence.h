#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/terminal/key_report.h"

namespace stentor {

// How the sequence at the front of the input matched: a whole sequence, nothing known (the
// first byte is to be dropped), or the start of one that needs more bytes.
enum class Match { Complete, None, Partial };

// The terminal's dialect where two dialects send the same bytes for different keys.
enum class KeyProfile {
  Standard,
  // The Linux console: CSI 23~ to 34~ are Shift-F1 to Shift-F10 (its Shift-F1 sends F11's code).
  LinuxConsole,
  // rxvt and urxvt: CSI 23~ to 34~ are Shift-F1 to Shift-F10 there too. (Their modifier
  // suffixes and lower-case arrows are known in every profile: no other terminal sends them.)
  Rxvt,
};

struct FrontMatch {
  Match match = Match::None;
  // Bytes the sequence takes, when Complete; when None, the bytes of a broken sequence to
  // drop (0: just the first byte).
  std::size_t length = 0;
  ParsedInput input;
};

// Reads the sequence at the front of bytes: UTF-8 text, a control byte, ESC followed by a key
// (Alt), CSI with ';' parameters and ':' sub-parameters (the kitty keyboard protocol, xterm's
// modified keys, SGR and X10 mouse reports, the answers to our queries), rxvt's CSI number
// with $ ^ @ and its lower-case arrows, SS3, and the Linux console's CSI [ A to E. Pure: the
// same bytes give the same answer.
FrontMatch MatchFront(std::span<const std::uint8_t> bytes, KeyProfile profile);

}  // namespace stentor
