#include "platform/terminal/key_decoder.h"

#include <algorithm>

#include "platform/terminal/bios_keys.h"

namespace stentor {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// The modifier keys held, one bit each.
constexpr std::uint8_t kLeftShift = 0x01;
constexpr std::uint8_t kRightShift = 0x02;
constexpr std::uint8_t kLeftCtrl = 0x04;
constexpr std::uint8_t kRightCtrl = 0x08;
constexpr std::uint8_t kLeftAlt = 0x10;
constexpr std::uint8_t kRightAlt = 0x20;
constexpr std::uint8_t kAltGr = 0x40;

std::uint8_t HeldBit(NamedKey key) {
  switch (key) {
    case NamedKey::LeftShift:
      return kLeftShift;
    case NamedKey::RightShift:
      return kRightShift;
    case NamedKey::LeftCtrl:
      return kLeftCtrl;
    case NamedKey::RightCtrl:
      return kRightCtrl;
    case NamedKey::LeftAlt:
      return kLeftAlt;
    case NamedKey::RightAlt:
      return kRightAlt;
    case NamedKey::AltGr:
      return kAltGr;
    default:
      return 0;
  }
}

std::uint8_t ModsOfShiftBits(std::uint8_t bits) {
  std::uint8_t mods = 0;
  if ((bits & (shift_bits::kLeftShift | shift_bits::kRightShift)) != 0) mods |= key_mods::kShift;
  if ((bits & shift_bits::kCtrl) != 0) mods |= key_mods::kCtrl;
  if ((bits & shift_bits::kAlt) != 0) mods |= key_mods::kAlt;
  return mods;
}

InputEvent EventOf(InputEvent::Type type) {
  InputEvent event;
  event.type = type;
  return event;
}

bool IsEditingOrFunctionKey(NamedKey key) {
  return key >= NamedKey::F1 && key <= NamedKey::Begin;
}

}  // namespace

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, Micros now) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  lastFeed_ = now;
}

Micros KeyDecoder::Deadline() const {
  if (partialSince_ == kNoDeadline) return kNoDeadline;
  return partialSince_ + (awaitingReply_ ? kReplyTimeout : kEscTimeout);
}

void KeyDecoder::Decode(Micros now, std::vector<InputEvent>& events) {
  std::size_t at = 0;
  while (at < buffer_.size()) {
    const auto rest = std::span<const std::uint8_t>(buffer_).subspan(at);
    const FrontMatch m = MatchFront(rest, profile_);
    if (m.match == Match::Partial) {
      if (partialSince_ == kNoDeadline) partialSince_ = lastFeed_;
      if (now < Deadline()) break;
      // Nothing more came. A lone ESC (or the first of two) is the Esc key, and what follows
      // it arrived as early, so partialSince_ stays; a sequence cut short is dropped whole,
      // so that none of its bytes is typed.
      if (rest[0] != kEsc || (rest.size() > 1 && rest[1] != kEsc)) {
        at = buffer_.size();
        break;
      }
      KeyReport esc;
      esc.named = NamedKey::Escape;
      ApplyKey(esc, events);
      ++at;
      continue;
    }
    partialSince_ = kNoDeadline;
    if (m.match == Match::None) {
      at += std::max<std::size_t>(m.length, 1);
      continue;
    }
    Apply(m.input, events);
    at += m.length;
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
  if (buffer_.empty()) partialSince_ = kNoDeadline;
}

void KeyDecoder::Apply(const ParsedInput& input, std::vector<InputEvent>& events) {
  InputEvent event;
  switch (input.kind) {
    case ParsedInput::Kind::Nothing:
      return;
    case ParsedInput::Kind::Key:
      ApplyKey(input.key, events);
      return;
    case ParsedInput::Kind::LeftPress:
      event.type = InputEvent::Type::LeftPress;
      event.column = input.column;
      event.row = input.row;
      break;
    case ParsedInput::Kind::KittyFlags:
      event.type = InputEvent::Type::KittyFlags;
      event.value = input.value;
      break;
    case ParsedInput::Kind::DeviceAttributes:
      event.type = InputEvent::Type::DeviceAttributes;
      break;
  }
  events.push_back(event);
}

void KeyDecoder::ApplyKey(KeyReport key, std::vector<InputEvent>& events) {
  const std::uint8_t before = ShiftBits();
  if (const std::uint8_t bit = HeldBit(key.named); bit != 0) {
    if (key.action == KeyAction::Release) {
      held_ = static_cast<std::uint8_t>(held_ & ~bit);
    } else {
      held_ |= bit;
    }
    NoteShiftChange(before, events);
    return;
  }
  if (modifierReports_ && key.escapeCode) {
    Resync(key.mods);
    NoteShiftChange(before, events);
  }
  if (key.action == KeyAction::Release) return;
  if (profile_ == KeyProfile::LinuxConsole && !key.modsGiven && IsEditingOrFunctionKey(key.named)) {
    key.mods |= ModsOfShiftBits(consoleShift_);
  }
  if (IsBreak(key)) {
    events.push_back(EventOf(InputEvent::Type::Break));
    return;
  }
  std::vector<BiosKey> keys;
  AppendBiosKeys(key, cp866_, keys);
  for (const BiosKey& bios : keys) {
    InputEvent event = EventOf(InputEvent::Type::Key);
    event.key = bios;
    events.push_back(event);
  }
}

void KeyDecoder::Resync(std::uint8_t mods) {
  struct Pair {
    std::uint8_t mod;
    std::uint8_t left;
    std::uint8_t any;
  };
  static constexpr Pair kPairs[] = {
      {key_mods::kShift, kLeftShift, kLeftShift | kRightShift},
      {key_mods::kCtrl, kLeftCtrl, kLeftCtrl | kRightCtrl},
      {key_mods::kAlt, kLeftAlt, kLeftAlt | kRightAlt},
  };
  for (const Pair& p : kPairs) {
    if ((mods & p.mod) == 0) {
      held_ = static_cast<std::uint8_t>(held_ & ~p.any);
    } else if ((held_ & p.any) == 0) {
      held_ |= p.left;
    }
  }
}

std::uint8_t KeyDecoder::ShiftBits() const {
  std::uint8_t bits = 0;
  if ((held_ & kLeftShift) != 0) bits |= shift_bits::kLeftShift;
  if ((held_ & kRightShift) != 0) bits |= shift_bits::kRightShift;
  if ((held_ & (kLeftCtrl | kRightCtrl)) != 0) bits |= shift_bits::kCtrl;
  if ((held_ & (kLeftAlt | kRightAlt | kAltGr)) != 0) bits |= shift_bits::kAlt;
  return bits;
}

void KeyDecoder::NoteShiftChange(std::uint8_t before, std::vector<InputEvent>& events) const {
  const std::uint8_t now = ShiftBits();
  if (now == before) return;
  InputEvent event = EventOf(InputEvent::Type::ShiftState);
  event.shiftBits = now;
  events.push_back(event);
}

}  // namespace stentor
