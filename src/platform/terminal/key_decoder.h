#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/terminal/cp866.h"
#include "platform/terminal/input_event.h"
#include "platform/terminal/key_report.h"
#include "platform/terminal/key_sequence.h"

namespace stentor {

// Turns the terminal's input bytes into BIOS keys, shift-state changes, mouse presses and
// Ctrl-Break. It keeps the bytes of a sequence that has not fully arrived, and the modifier
// keys held as the kitty keyboard protocol reports them. It touches no terminal and no PC.
class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it is the Esc key, and a
  // sequence begun waits for its end before it is dropped.
  static constexpr Micros kEscTimeout = 50'000;
  // The same while an answer to a query of ours is on its way: an answer can come over a
  // slow link (SSH, a multiplexer) in parts several hundred ms apart.
  static constexpr Micros kReplyTimeout = 500'000;

  explicit KeyDecoder(const Cp866& cp866, KeyProfile profile = KeyProfile::Standard)
      : cp866_(cp866), profile_(profile) {}

  void Feed(std::span<const std::uint8_t> bytes, Micros now);
  // Appends the events of every sequence complete at now.
  void Decode(Micros now, std::vector<InputEvent>& events);
  // When a waiting sequence times out; kNoDeadline when none waits.
  Micros Deadline() const;

  // While on, a sequence begun waits kReplyTimeout for the rest.
  void SetAwaitingReply(bool on) { awaitingReply_ = on; }

  // On when the terminal reports modifier keys (kitty protocol with all keys as escape
  // codes): every key then also tells which modifiers are down, which mends a release that
  // went to another window.
  void SetModifierReports(bool on) { modifierReports_ = on; }
  // The modifiers that the Linux console says are down (BIOS shift-byte bits): they apply to
  // the editing and function keys, whose bytes there do not say.
  void SetConsoleModifiers(std::uint8_t shiftBits) { consoleShift_ = shiftBits; }
  // Shift, Ctrl and Alt as the modifier-key reports left them (BIOS shift-byte bits).
  std::uint8_t ShiftBits() const;

 private:
  void Apply(const ParsedInput& input, std::vector<InputEvent>& events);
  void ApplyKey(KeyReport key, std::vector<InputEvent>& events);
  // Sets held from the modifier bits of a key that is not itself a modifier.
  void Resync(std::uint8_t mods);
  void NoteShiftChange(std::uint8_t before, std::vector<InputEvent>& events) const;

  const Cp866& cp866_;
  KeyProfile profile_;
  std::vector<std::uint8_t> buffer_;
  Micros lastFeed_ = 0;
  Micros partialSince_ = kNoDeadline;
  std::uint8_t held_ = 0;  // the modifier keys down, one bit each
  std::uint8_t consoleShift_ = 0;
  bool modifierReports_ = false;
  bool awaitingReply_ = false;
};

}  // namespace stentor
