#include "escape_scanner.h"

namespace stentor::e2e {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr int kParamLimit = 1 << 20;  // larger numbers are clamped, never overflow

bool IsFinal(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsIntermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool IsLeader(unsigned char byte) {
  return byte >= 0x3C && byte <= 0x3F;
}
// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS) open strings ended by ST.
bool OpensString(unsigned char byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

}  // namespace

int ControlSequence::Param(std::size_t index, int fallback) const {
  if (index >= params.size() || params[index] == kMissing) return fallback;
  return params[index];
}

std::optional<ControlSequence> EscapeScanner::Step(unsigned char byte) {
  switch (state_) {
    case State::Ground:
      if (byte == kEsc) state_ = State::Escape;
      return std::nullopt;
    case State::Escape:
      return StepEscape(byte);
    case State::Csi:
      return StepCsi(byte);
    case State::String:
      if (byte == kBel) state_ = State::Ground;
      if (byte == kEsc) state_ = State::StringEscape;
      return std::nullopt;
    case State::StringEscape:
      state_ = byte == '\\' ? State::Ground : State::String;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ControlSequence> EscapeScanner::StepEscape(unsigned char byte) {
  if (byte == '[') {
    StartCsi();
    return std::nullopt;
  }
  if (OpensString(byte)) {
    state_ = State::String;
    return std::nullopt;
  }
  if (byte == kEsc) return std::nullopt;
  if (IsIntermediate(byte)) return std::nullopt;  // ESC ( B and the like: charset picks
  state_ = State::Ground;
  if (byte < 0x30 || byte > 0x7E) return std::nullopt;
  ControlSequence sequence;
  sequence.escape = true;
  sequence.final = static_cast<char>(byte);
  return sequence;
}

void EscapeScanner::StartCsi() {
  state_ = State::Csi;
  current_ = ControlSequence{};
  inNumber_ = false;
}

std::optional<ControlSequence> EscapeScanner::StepCsi(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::Escape;
    return std::nullopt;
  }
  if (byte == kCan || byte == kSub) {
    state_ = State::Ground;
    return std::nullopt;
  }
  if (byte < 0x20) return std::nullopt;  // C0 controls inside a CSI act and are skipped
  if (IsLeader(byte) && current_.params.empty() && !inNumber_ && current_.leader == 0) {
    current_.leader = static_cast<char>(byte);
  } else if (byte >= '0' && byte <= '9') {
    if (!inNumber_) current_.params.push_back(0);
    inNumber_ = true;
    int& value = current_.params.back();
    value = value >= kParamLimit ? kParamLimit : value * 10 + (byte - '0');
  } else if (byte == ';' || byte == ':') {
    if (!inNumber_) current_.params.push_back(ControlSequence::kMissing);
    inNumber_ = false;
  } else if (IsIntermediate(byte)) {
    current_.intermediates.push_back(static_cast<char>(byte));
  } else if (IsFinal(byte)) {
    // A separator just before the final leaves a trailing parameter out.
    if (!inNumber_ && !current_.params.empty())
      current_.params.push_back(ControlSequence::kMissing);
    current_.final = static_cast<char>(byte);
    state_ = State::Ground;
    return current_;
  } else {
    state_ = State::Ground;  // not a byte of a CSI: drop the sequence
  }
  return std::nullopt;
}

}  // namespace stentor::e2e
