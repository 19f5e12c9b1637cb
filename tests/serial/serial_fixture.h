#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/pc.h"
#include "serial/recording_uart.h"
#include "serial/serial_driver.h"

namespace stentor {

// An interrupt handler a test can recognise in the vector table; counts its calls.
struct MarkerVector {
  int* calls;
  void operator()() const { ++*calls; }
};

// A PC with a recording UART at each of the four usual bases (and one at port 0), the BIOS COM
// table listing them (or what a test asks for), marker handlers on the two serial vectors, an exit
// handler installed before the driver's, and the driver started.
class SerialDriverTest : public ::testing::Test {
 protected:
  static constexpr std::array<std::uint16_t, 4> kBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  static constexpr std::uint8_t kIrq4Vector = 0x0C;
  static constexpr std::uint8_t kIrq3Vector = 0x0B;

  explicit SerialDriverTest(std::array<std::uint16_t, 4> biosTable = kBases) {
    for (std::uint16_t k = 0; k < 4; ++k) {
      pc_.SetBiosWord(static_cast<std::uint16_t>(2 * k), biosTable[k]);
    }
    pc_.SetVector(kIrq4Vector, MarkerVector{&irq4Calls_});
    pc_.SetVector(kIrq3Vector, MarkerVector{&irq3Calls_});
    pc_.DosServices().SetExitProc([this] {
      ++earlierExitCalls_;
      portOpenAtEarlierExit_ = driver_.OpenBase() != 0;
    });
    driver_.SerialInit();
  }

  void OpenBaudot(std::uint8_t port = 0, std::uint8_t baud = 0) {
    driver_.SerialOpen(port, baud, 4, 0, 1);
  }
  void OpenAscii(std::uint8_t port = 0) { driver_.SerialOpen(port, 0, 4, 3, 0); }

  // A byte arrives at COM1 and is delivered at the PC's next service.
  void ArriveAtCom1(std::uint8_t byte) {
    com1_.Receive(byte);
    pc_.CatchUp();
  }
  std::vector<std::uint8_t> ReadAll() {
    std::vector<std::uint8_t> bytes;
    while (driver_.RxAvailable() && bytes.size() <= SerialDriver::kRxEnd)
      bytes.push_back(driver_.RxRead());
    return bytes;
  }
  // Moves both ring positions on by count slots.
  void PassThrough(int count) {
    for (int i = 0; i < count; ++i) {
      ArriveAtCom1(0xEE);
      driver_.RxRead();
    }
  }
  // Whether a vector still leads to the marker handler it started with.
  bool HoldsMarker(std::uint8_t vector, const int& calls) const {
    const InterruptVector handler = pc_.GetVector(vector);
    const auto* marker = handler.target<MarkerVector>();
    return marker != nullptr && marker->calls == &calls;
  }
  std::size_t AllAccesses() const {
    std::size_t n = 0;
    for (const RecordingUart* uart : uarts_) n += uart->Accesses().size();
    return n + atBaseZero_.Accesses().size();
  }
  void ClearAllAccesses() {
    for (RecordingUart* uart : uarts_) uart->ClearAccesses();
    atBaseZero_.ClearAccesses();
  }

  ManualClock clock_;
  Pc pc_{clock_, "."};
  RecordingUart com1_{pc_, kBases[0], 4};
  RecordingUart com2_{pc_, kBases[1], 3};
  RecordingUart com3_{pc_, kBases[2], 4};
  RecordingUart com4_{pc_, kBases[3], 3};
  RecordingUart atBaseZero_{pc_, 0, 5};  // catches an access made with no port open
  std::array<RecordingUart*, 4> uarts_{&com1_, &com2_, &com3_, &com4_};
  int irq4Calls_ = 0;
  int irq3Calls_ = 0;
  int earlierExitCalls_ = 0;
  bool portOpenAtEarlierExit_ = false;
  SerialDriver driver_{pc_};
};

}  // namespace stentor
