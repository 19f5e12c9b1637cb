#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/screen_host.h"

namespace stentor {

// A PC with a manual clock and a recording screen.
class PcTest : public ::testing::Test {
 protected:
  static constexpr int kMaxWaits = 100;

  PcTest() {
    // A key the test forgot to type must fail the test rather than wait for ever.
    clock_.SetWaitHook([this](Micros) {
      if (++waits_ > kMaxWaits) throw std::runtime_error("waiting for a key that never comes");
      return false;
    });
    pc_.SetScreenHost(screen_);
  }

  // Every cell of a row a different character and attribute, so that each restored cell can
  // be told apart.
  void FillPattern() {
    VideoMemory& video = pc_.Video();
    for (int row = 1; row <= VideoMemory::kRows; ++row) {
      for (int column = 1; column <= VideoMemory::kColumns; ++column) {
        const int n = VideoMemory::kColumns * (row - 1) + column;
        video.SetCell(row, column, static_cast<std::uint8_t>('!' + n % 90),
                      static_cast<std::uint8_t>(n % 251));
      }
    }
  }

  std::string Text(int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(pc_.Video().Char(row, column + i));
    return text;
  }
  std::uint8_t Attr(int row, int column) { return pc_.Video().Attr(row, column); }
  std::uint8_t Char(int row, int column) { return pc_.Video().Char(row, column); }
  std::array<std::uint8_t, VideoMemory::kBytes> Cells() { return pc_.Video().Bytes(); }

  void Type(std::initializer_list<BiosKey> keys) {
    for (const BiosKey& key : keys) ASSERT_TRUE(pc_.Keyboard().Push(key));
  }

  ManualClock clock_;
  Pc pc_{clock_, std::filesystem::temp_directory_path()};
  RecordingScreenHost screen_;
  int waits_ = 0;
};

// A console on a blank screen, still the plain DOS screen.
class ConsoleTest : public PcTest {
 protected:
  Console console_{pc_};
};

// The screen filled with a pattern and in full-screen mode.
class PatternedPcTest : public PcTest {
 protected:
  PatternedPcTest() {
    FillPattern();
    screen_.EnterFullScreen();
  }
};

// A console on the patterned full screen.
class FullScreenConsoleTest : public PatternedPcTest {
 protected:
  Console console_{pc_};
};

}  // namespace stentor
