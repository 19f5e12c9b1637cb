#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "serial/recording_uart.h"
#include "shell/program.h"
#include "support/scratch_dir.h"

namespace stentor {

inline constexpr std::string_view kTestIni =
    "[text]\r\ntext1=CQ CQ DE @MYCALL @MYCALL K\r\ntext2=@DXCALL DE @MYCALL\r\n"
    "text3=NAME @MYNAME QTH @MYQTH\r\n[personal]\r\ndxcall=QZ1ABC\r\nmycall=QZ7XT\r\n"
    "myname=ANNA\r\nmyqth=RIGA\r\n[comport]\r\nport=1\r\n";

// The whole program on a PC with a manual clock, a recording UART as COM1 and the
// configuration file in a scratch directory. Keys are put in the BIOS buffer and a pass of the
// main loop is run, as the program would see them.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(std::string_view ini = kTestIni) {
    WriteIni(ini);
    clock_.SetWaitHook([this](Micros) { return FeedPendingKeys(); });
  }

  // Keys that did not fit the BIOS buffer go in as the program takes keys out, at its next
  // wait. A program that waits for ever with nothing to come fails the test instead of hanging.
  bool FeedPendingKeys() {
    bool fed = false;
    while (!pending_.empty() && pc_.Keyboard().Push(pending_.front())) {
      pending_.pop_front();
      fed = true;
    }
    if (!fed && ++idleWaits_ > 100'000)
      throw std::runtime_error("waiting for input that never comes");
    return fed;
  }

  void WriteIni(std::string_view ini) {
    if (!ini.empty()) dir_.Write("stentor.INI", ini);
  }

  void Start() {
    pc_.SetBiosWord(0, 0x3F8);
    program_.emplace(pc_);
    program_->StartUp();
  }

  // Runs one pass; the code the program ended with, if it ended.
  std::optional<int> Pass() {
    try {
      program_->MainLoopPass();
    } catch (const ProgramEnd& end) {
      return end.code;
    }
    return std::nullopt;
  }

  void Key(std::uint8_t character, std::uint8_t scan = 0) {
    if (!pending_.empty() || !pc_.Keyboard().Push({character, scan}))
      pending_.push_back({character, scan});
  }
  void Extended(std::uint8_t scan) { Key(0, scan); }
  void Type(std::string_view text) {
    for (char c : text) Key(static_cast<std::uint8_t>(c));
  }
  // Runs passes until the keyboard buffer is empty (and one more).
  std::optional<int> RunKeys() {
    while (pc_.Keyboard().Available() || !pending_.empty()) {
      FeedPendingKeys();
      if (auto code = Pass()) return code;
    }
    return Pass();
  }

  std::string Row(int row, int column = 1, int count = 80) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
      text.push_back(static_cast<char>(pc_.Video().Char(row, c)));
    }
    return text;
  }

  // The bytes written to COM1's transmit holding register since the last call.
  std::vector<std::uint8_t> TakeSent() {
    std::vector<std::uint8_t> sent;
    for (const UartAccess& a : com1_.Accesses()) {
      if (a.kind == UartAccess::Kind::Write && a.offset == 0 && (lastLcr_ & 0x80) == 0) {
        sent.push_back(a.value);
      }
      if (a.kind == UartAccess::Kind::Write && a.offset == 3) lastLcr_ = a.value;
    }
    com1_.ClearAccesses();
    return sent;
  }

  // The bytes sent over main-loop passes until there are at least count (or 100 passes).
  std::vector<std::uint8_t> PassUntilSent(std::size_t count) {
    std::vector<std::uint8_t> sent;
    for (int pass = 0; pass < 100 && sent.size() < count; ++pass) {
      Pass();
      const std::vector<std::uint8_t> more = TakeSent();
      sent.insert(sent.end(), more.begin(), more.end());
    }
    return sent;
  }

  ProgramState& State() { return program_->State(); }

  testing::ScratchDir dir_;
  ManualClock clock_;
  Pc pc_{clock_, dir_.Path()};
  RecordingUart com1_{pc_, 0x3F8, 4};
  std::optional<Program> program_;
  std::uint8_t lastLcr_ = 0;
  std::deque<BiosKey> pending_;
  int idleWaits_ = 0;
};

}  // namespace stentor
