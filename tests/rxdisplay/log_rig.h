#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "rxdisplay/clock_status.h"
#include "rxdisplay/log_file.h"
#include "rxdisplay/receive_pipeline.h"
#include "serial/serial_driver.h"
#include "support/scratch_dir.h"
#include "teleprinter/baudot_decode.h"
#include "teleprinter/baudot_lookup.h"
#include "teleprinter/line_rig.h"

namespace stentor {

using Bytes = std::vector<std::uint8_t>;

// Baudot codes for a text as a sender in LTRS would send it: a shift code before each
// character of another table (LF, space and CR stand in every table and need none).
inline Bytes Baudot(std::string_view text) {
  Bytes codes;
  std::uint8_t shift = kLtrs;
  for (const char c : text) {
    const auto where = BaudotLookup(static_cast<std::uint8_t>(c));
    if (!where) continue;
    const bool anyShift = c == ' ' || c == '\r' || c == '\n';
    if (!anyShift && where->shift != shift) {
      shift = where->shift;
      codes.push_back(shift);
    }
    codes.push_back(where->code);
  }
  return codes;
}

// The expected header line of a switch-on on the given date text, line end not included.
inline std::string Header(std::string_view date) {
  return std::string(23, '-') + " logon on " + std::string(date) + std::string(38, '-');
}

// A PC whose current directory is a fresh scratch directory, the fake line on COM1 open in
// Baudot framing, the receive window, the receive pipeline writing to the log, the clock at
// 09:41:07 on 7 March 2003.
struct LogRig {
  static constexpr std::string_view kLogName = "RTTYLOG.txt";

  LogRig() {
    pc.SetBiosWord(Pc::kBiosComTable, FakeLineUart::kBase);
    serial.SerialInit();
    serial.SerialOpen(0, 0, 4, 0, 1);
    console.BuildWindow(windows.RxWindow, {.outer = {1, 3, 80, 15},
                                           .frame = true,
                                           .clear = true,
                                           .keep = true,
                                           .textAttr = LineRig::kRxTextAttr,
                                           .frameAttr = 0x17,
                                           .titleAttr = 0x17,
                                           .title = ""});
    console.PresentWindow(windows.RxWindow);
    console.PokeText("LogOn ", 1, 53, 0x70);
    status.ClockText = "09:41:07";
    clock.SetDate({2003, 3, 7});
  }

  void Feed(const Bytes& bytes) {
    for (const std::uint8_t byte : bytes) {
      uart.Receive(byte);
      while (serial.RxAvailable()) rx.ReceiveCharacter();
    }
  }
  void FeedText(std::string_view text) { Feed(Baudot(text)); }
  void FeedBytes(std::string_view bytes) { Feed(Bytes(bytes.begin(), bytes.end())); }

  std::filesystem::path PathOf(std::string_view name = kLogName) const {
    return dir.Path() / std::string(name);
  }
  // The bytes of a file of the scratch directory, nothing when there is none.
  std::optional<std::string> File(std::string_view name = kLogName) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // The characters of a row of the receive window, blanks at the end cut.
  std::string RowText(int row) {
    std::string text;
    for (int column = LineRig::kRxLeft; column <= LineRig::kRxRight; ++column) {
      text += static_cast<char>(pc.Video().Char(row, column));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The label's six cells on status row 1, and their attributes.
  std::string Label() {
    std::string text;
    for (int column = 53; column <= 58; ++column)
      text += static_cast<char>(pc.Video().Char(1, column));
    return text;
  }
  std::vector<std::uint8_t> LabelAttrs() {
    std::vector<std::uint8_t> attrs;
    for (int column = 53; column <= 58; ++column) attrs.push_back(pc.Video().Attr(1, column));
    return attrs;
  }
  static std::vector<std::uint8_t> Six(std::uint8_t attr) {
    return std::vector<std::uint8_t>(6, attr);
  }

  Dos& DosServices() { return pc.DosServices(); }

  testing::ScratchDir dir;
  ManualClock clock;
  Pc pc{clock, dir.Path()};
  FakeLineUart uart{pc};
  Console console{pc};
  SerialDriver serial{pc};
  ScreenWindows windows;
  BaudotReceiver receiver;
  ClockStatus status;
  LogFile log{console, pc.DosServices(), pc.ClockServices()};
  ReceivePipeline rx{{receiver, windows, status, console, pc.DosServices(), serial, &log}};
};

// What each switch-on on 7 March 2003 appends.
inline const std::string kSwitchOn = "\r\n" + Header("7:3:2003") + "\r\n";

}  // namespace stentor
