// Transmit timing on the loopback plug at 45 baud, in the model's own time: the main loop's
// transmit steps (pacing, the received-character step, the idle character) run against the
// 8250 model, and the line records when each character has left the shift register. Reported:
// the spacing between characters on the line in bit times (one character is 7.5 bit times in
// Baudot framing) and the share of the keyed time that the line carries characters (1 means
// the line never idles while keyed). The benchmark's own time is how fast the model runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen_windows.h"
#include "fixed_stamp.h"
#include "platform/clock.h"
#include "platform/lines/loopback_line.h"
#include "platform/pc.h"
#include "platform/uart8250.h"
#include "rxdisplay/receive_pipeline.h"
#include "serial/serial_driver.h"
#include "teleprinter/baudot_decode.h"
#include "teleprinter/transmitter.h"

namespace stentor {
namespace {

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr int kCom1Irq = 4;
constexpr double kBaud = 45.0;
constexpr double kBitMicros = 1e6 / kBaud;
constexpr int kIdleCharactersAfterText = 3;
constexpr std::string_view kMacro = "CQ CQ CQ DE QZ7XT QZ7XT QZ7XT PSE K 73 DE QZ7XT\r";

// The loopback plug, noting the model time at which each character reached it.
class TimedLoopback final : public Line {
 public:
  bool Usable() override { return plug_.Usable(); }
  bool Open(const LineSettings& settings, ModemWires wires) override {
    return plug_.Open(settings, wires);
  }
  void Close() override { plug_.Close(); }
  bool IsOpen() const override { return plug_.IsOpen(); }
  void Configure(const LineSettings& settings) override { plug_.Configure(settings); }
  void SetWires(ModemWires wires) override { plug_.SetWires(wires); }
  ModemInputs Inputs() override { return plug_.Inputs(); }
  void CatchUp(Micros now) override {
    now_ = now;
    plug_.CatchUp(now);
  }
  void Send(std::uint8_t byte) override {
    sentAt_.push_back(now_);
    plug_.Send(byte);
  }
  std::optional<std::uint8_t> Receive() override { return plug_.Receive(); }
  bool InputPending() const override { return plug_.InputPending(); }
  bool Untimed() const override { return plug_.Untimed(); }
  std::string StatusNote() const override { return plug_.StatusNote(); }
  std::string Problem() const override { return plug_.Problem(); }

  std::vector<Micros>& SentAt() { return sentAt_; }

 private:
  LoopbackLine plug_;
  Micros now_ = 0;
  std::vector<Micros> sentAt_;
};

struct Station {
  Station() {
    auto line = std::make_unique<TimedLoopback>();
    plug = line.get();
    uart = std::make_unique<Uart8250>(pc, kCom1Irq, std::move(line));
    pc.AddDevice(*uart);
    pc.MapPorts(kCom1, Uart8250::kPortCount, *uart);
    pc.SetBiosWord(Pc::kBiosComTable, kCom1);
    serial.SerialInit();
    serial.SerialOpen(0, 0, 4, 0, 1);  // 45 baud, 5 data bits, no parity, 1.5 stop bits
    serial.SetPtt(false);
    console.BuildWindow(windows.RxWindow, {.outer = {1, 3, 80, 15},
                                           .frame = true,
                                           .clear = true,
                                           .keep = true,
                                           .textAttr = 0x1E,
                                           .frameAttr = 0x17,
                                           .titleAttr = 0x17,
                                           .title = ""});
    console.BuildWindow(windows.OnlineTxWindow, {.outer = {1, 16, 80, 19},
                                                 .frame = true,
                                                 .clear = true,
                                                 .keep = true,
                                                 .textAttr = 0x0C,
                                                 .frameAttr = 0x02,
                                                 .titleAttr = 0x02,
                                                 .title = ""});
    console.PresentWindow(windows.RxWindow);
    console.PresentWindow(windows.OnlineTxWindow);
  }

  // Keys the transmitter with the text queued and runs the main loop's transmit and receive
  // steps until the text and a few idle characters have gone out; then unkeys and lets the
  // transmitter run empty. Gives the model times at which PTT went on and off.
  std::pair<Micros, Micros> SendKeyed(std::string_view text) {
    transmitter.TxState().TxBuffer = CountedString(text);
    plug->SentAt().clear();
    const Micros keyedAt = clock.Monotonic();
    transmitter.TxState().PttOn = true;
    serial.SetPtt(true);
    int idle = 0;
    while (!transmitter.TxState().TxBuffer.Empty() || idle < kIdleCharactersAfterText) {
      bool worked = transmitter.TxPace();
      if (serial.RxAvailable()) {
        pipeline.ReceiveCharacter();
        worked = true;
      }
      if (transmitter.SendIdle()) {
        ++idle;
        worked = true;
      }
      if (!worked) pc.ReleaseTimeSlice();
    }
    const Micros unkeyedAt = clock.Monotonic();
    transmitter.TxState().PttOn = false;
    serial.SetPtt(false);
    pc.Delay(500);  // three character times: the shift register runs empty
    while (serial.RxAvailable()) pipeline.ReceiveCharacter();
    return {keyedAt, unkeyedAt};
  }

  ManualClock clock;
  Pc pc{clock, "."};
  TimedLoopback* plug = nullptr;
  std::unique_ptr<Uart8250> uart;
  Console console{pc};
  SerialDriver serial{pc};
  ScreenWindows windows;
  BaudotReceiver receiver;
  FixedStamp status;
  Transmitter transmitter{windows, console, serial, pc.DosServices()};
  ReceivePipeline pipeline{{receiver, windows, status, console, pc.DosServices(), serial, nullptr}};
};

void BM_TransmitTimingAt45Baud(benchmark::State& run) {
  Station station;
  double minSpacing = 1e12;
  double maxSpacing = 0;
  double busyShareSum = 0;
  std::int64_t characters = 0;
  for (auto _ : run) {
    const auto [keyedAt, unkeyedAt] = station.SendKeyed(kMacro);
    // The characters that had left the shift register by the time PTT went off.
    std::vector<Micros> sent = station.plug->SentAt();
    std::erase_if(sent, [unkeyedAt](Micros at) { return at > unkeyedAt; });
    const Micros charTime = CharacterTime(station.uart->Settings());
    for (std::size_t i = 1; i < sent.size(); ++i) {
      const double spacing = static_cast<double>(sent[i] - sent[i - 1]) / kBitMicros;
      minSpacing = std::min(minSpacing, spacing);
      maxSpacing = std::max(maxSpacing, spacing);
    }
    const auto count = static_cast<std::int64_t>(sent.size());
    busyShareSum +=
        static_cast<double>(count * charTime) / static_cast<double>(sent.back() - keyedAt);
    characters += count;
  }
  run.counters["spacing_min_bits"] = minSpacing;
  run.counters["spacing_max_bits"] = maxSpacing;
  run.counters["char_time_bits"] =
      static_cast<double>(CharacterTime(station.uart->Settings())) / kBitMicros;
  run.counters["keyed_busy_share"] = busyShareSum / static_cast<double>(run.iterations());
  run.counters["chars_on_line"] =
      static_cast<double>(characters) / static_cast<double>(run.iterations());
}
BENCHMARK(BM_TransmitTimingAt45Baud)->Iterations(20);

}  // namespace
}  // namespace stentor

BENCHMARK_MAIN();
