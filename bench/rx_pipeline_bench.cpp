// Received bytes per second through the receive pipeline into video memory: decoding, the
// console with its wrapping and scrolling, the line stamps and the word highlighter, on the
// Baudot stream of an ordinary contact. The bytes reach the ring through the driver's
// interrupt handler, untimed, a full ring at a time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen_windows.h"
#include "fixed_stamp.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/pc.h"
#include "rxdisplay/receive_pipeline.h"
#include "serial/serial_driver.h"
#include "teleprinter/baudot_decode.h"
#include "teleprinter/baudot_lookup.h"

namespace stentor {
namespace {

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr int kCom1Irq = 4;

// COM1 as far as receiving needs it: a byte in the receive buffer raises the IRQ until read.
class ReceivingUart final : public PortDevice {
 public:
  explicit ReceivingUart(Pc& pc) : pc_(pc) { pc.MapPorts(kCom1, 8, *this); }
  ~ReceivingUart() override { pc_.UnmapPorts(*this); }
  ReceivingUart(const ReceivingUart&) = delete;
  ReceivingUart& operator=(const ReceivingUart&) = delete;
  std::uint8_t ReadPort(std::uint16_t offset) override {
    if (offset == 0) {
      pc_.SetIrqLine(kCom1Irq, false);
      return byte_;
    }
    return offset == 2 ? 0x01 : 0x60;  // no interrupt pending; transmitter empty
  }
  void WritePort(std::uint16_t, std::uint8_t) override {}
  void Receive(std::uint8_t byte) {
    byte_ = byte;
    pc_.SetIrqLine(kCom1Irq, true);
    pc_.CatchUp();
  }

 private:
  Pc& pc_;
  std::uint8_t byte_ = 0;
};

constexpr std::string_view kQso =
    "CQ CQ CQ DE QZ7XT QZ7XT QZ7XT PSE K\r\r\n"
    "QZ7XT DE DL1ABC DL1ABC GA OM TNX FER CALL UR RST 599 599 NAME HANS QTH BERLIN "
    "BERLIN HW? QZ7XT DE DL1ABC K\r\r\n"
    "DL1ABC DE QZ7XT R R TNX HANS FB UR RST 579 579 IN QRM NAME IS OLE QTH NEAR OSLO "
    "RIG 100W ANT DIPOLE WX CLOUDY 12C QSL VIA BUREAU 73 ES GL SK DL1ABC DE QZ7XT K\r\r\n"
    "RYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRY THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890 "
    "DX QSO 88 GMT 1547 UTC RGR KHZ 14085.5 (+/-) = ,:'\r\r\n";

// The stream a sender puts on the line for the text: each character's code, preceded by the
// shift code of its table whenever the shift changes.
std::vector<std::uint8_t> QsoStream() {
  std::vector<std::uint8_t> codes;
  std::uint8_t shift = kRus;
  for (const char c : kQso) {
    const auto where = BaudotLookup(static_cast<std::uint8_t>(c));
    if (!where) continue;
    if (where->shift != shift) {
      shift = where->shift;
      codes.push_back(shift);
    }
    codes.push_back(where->code);
  }
  return codes;
}

void BM_ReceiveCharacter(benchmark::State& run) {
  ManualClock clock;
  Pc pc{clock, "."};
  ReceivingUart uart{pc};
  Console console{pc};
  SerialDriver serial{pc};
  ScreenWindows windows;
  BaudotReceiver receiver;
  FixedStamp status;
  pc.SetBiosWord(Pc::kBiosComTable, kCom1);
  serial.SerialInit();
  serial.SerialOpen(0, 0, 4, 0, 1);
  console.BuildWindow(windows.RxWindow, {.outer = {1, 3, 80, 15},
                                         .frame = true,
                                         .clear = true,
                                         .keep = true,
                                         .textAttr = 0x1E,
                                         .frameAttr = 0x17,
                                         .titleAttr = 0x17,
                                         .title = "RTTY Rx Window"});
  console.PresentWindow(windows.RxWindow);
  ReceivePipeline pipeline{{receiver, windows, status, console, pc.DosServices(), serial, nullptr}};

  const std::vector<std::uint8_t> stream = QsoStream();
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : run) {
    run.PauseTiming();
    for (std::uint16_t i = 0; i < SerialDriver::kRxEnd; ++i) {
      uart.Receive(stream[next]);
      next = (next + 1) % stream.size();
    }
    run.ResumeTiming();
    while (serial.RxAvailable()) {
      pipeline.ReceiveCharacter();
      ++bytes;
    }
  }
  benchmark::DoNotOptimize(pc.Video().Bytes().data());
  run.SetBytesProcessed(bytes);  // received bytes, reported as bytes_per_second
}
BENCHMARK(BM_ReceiveCharacter);

}  // namespace
}  // namespace stentor

BENCHMARK_MAIN();
