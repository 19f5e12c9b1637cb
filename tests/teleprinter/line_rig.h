#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/pc.h"
#include "serial/serial_driver.h"
#include "teleprinter/baudot_decode.h"

namespace stentor {

// The far end of COM1 as a test plays it: records every byte written to the transmit holding
// register, keeps the holding register full for a number of line status reads after each
// write, and delivers received bytes through the IRQ to the driver's handler.
class FakeLineUart final : public PortDevice {
 public:
  static constexpr std::uint16_t kBase = 0x3F8;
  static constexpr int kIrq = 4;

  explicit FakeLineUart(Pc& pc) : pc_(pc) { pc.MapPorts(kBase, 8, *this); }
  ~FakeLineUart() override { pc_.UnmapPorts(*this); }
  FakeLineUart(const FakeLineUart&) = delete;
  FakeLineUart& operator=(const FakeLineUart&) = delete;

  std::uint8_t ReadPort(std::uint16_t offset) override {
    switch (offset) {
      case kData:
        pc_.SetIrqLine(kIrq, false);
        return receiveBuffer_;
      case kInterruptId:
        return kNoInterrupt;
      case kLineStatus:
        if (busyReads_ > 0) {
          --busyReads_;
          return 0x00;
        }
        return kTransmitterEmpty;
      default:
        return 0x00;
    }
  }

  void WritePort(std::uint16_t offset, std::uint8_t value) override {
    if (offset == kLineControl) divisorLatch_ = (value & kDivisorLatch) != 0;
    if (offset != kData || divisorLatch_) return;
    sent_.push_back(value);
    busyReads_ = busyReadsAfterWrite_;
  }

  // A byte arrives and the driver's interrupt handler stores it in the ring.
  void Receive(std::uint8_t byte) {
    receiveBuffer_ = byte;
    pc_.SetIrqLine(kIrq, true);
    pc_.CatchUp();
  }

  // After each byte written, line status shows the holding register full for reads reads.
  void HoldAfterWrite(int reads) { busyReadsAfterWrite_ = reads; }
  void HoldNow(int reads) { busyReads_ = reads; }

  const std::vector<std::uint8_t>& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }

 private:
  static constexpr std::uint16_t kData = 0;
  static constexpr std::uint16_t kInterruptId = 2;
  static constexpr std::uint16_t kLineControl = 3;
  static constexpr std::uint16_t kLineStatus = 5;
  static constexpr std::uint8_t kNoInterrupt = 0x01;
  static constexpr std::uint8_t kDivisorLatch = 0x80;
  static constexpr std::uint8_t kTransmitterEmpty = 0x60;

  Pc& pc_;
  std::uint8_t receiveBuffer_ = 0;
  bool divisorLatch_ = false;
  int busyReads_ = 0;
  int busyReadsAfterWrite_ = 0;
  std::vector<std::uint8_t> sent_;
};

// A PC with the fake line on COM1, the console with the program's three text windows, the
// driver with COM1 open in Baudot framing at 45 baud, and a fresh receiver.
struct LineRig {
  // Outer corners and colours of the windows, as the screen layout builds them.
  static constexpr std::uint8_t kRxTextAttr = 0x1E;
  static constexpr int kRxTop = 4, kRxBottom = 14, kRxLeft = 2, kRxRight = 79;
  static constexpr int kOnlineTop = 17, kTxTop = 21;

  LineRig() {
    pc.SetBiosWord(Pc::kBiosComTable, FakeLineUart::kBase);
    serial.SerialInit();
    serial.SerialOpen(0, 0, 4, 0, 1);
    BuildWindow(windows.OnlineTxWindow, 16, 19, 0x0C, 0x02);
    BuildWindow(windows.RxWindow, 3, 15, kRxTextAttr, 0x17);
    BuildWindow(windows.TxWindow, 20, 24, 0x0F, 0x07);
    console.PresentWindow(windows.RxWindow);
    console.PresentWindow(windows.OnlineTxWindow);
    console.PresentWindow(windows.TxWindow);
  }

  void BuildWindow(WindowHandle& handle, int top, int bottom, std::uint8_t text,
                   std::uint8_t frame) {
    console.BuildWindow(handle, {.outer = {1, top, 80, bottom},
                                 .frame = true,
                                 .clear = true,
                                 .keep = true,
                                 .textAttr = text,
                                 .frameAttr = frame,
                                 .titleAttr = frame,
                                 .title = ""});
  }

  // The characters of a screen row from column first to column last, blanks at the end cut.
  std::string RowText(int row, int first = kRxLeft, int last = kRxRight) {
    std::string text;
    for (int column = first; column <= last; ++column) {
      text += static_cast<char>(pc.Video().Char(row, column));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t Attr(int row, int column) { return pc.Video().Attr(row, column); }
  // Beeps of the terminal's bell so far.
  int Bells() { return dynamic_cast<RecordingScreenHost&>(pc.Screen()).Bells(); }

  ManualClock clock;
  Pc pc{clock, "."};
  FakeLineUart uart{pc};
  Console console{pc};
  SerialDriver serial{pc};
  ScreenWindows windows;
  BaudotReceiver receiver;
};

}  // namespace stentor
