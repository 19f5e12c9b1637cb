// The receive side flooded at 115200 baud 8N1: bytes from the line through the 8250 model, its
// IRQ, the 8259 and the driver's interrupt handler into RxRing, drained by a main loop that
// takes one byte per pass.
//
// Reported per case: bytes_per_second, the rate at which the interrupt path moves bytes into
// RxRing on this machine (wall clock); lost, the bytes that did not make it through the ring
// out of kFloodBytes; and sim_rate, received bytes per second of simulated line time.
//
// The pass cost is the simulated time one main-loop pass takes, in microseconds. At 115200
// baud 8N1 a character takes 86.8 us: a loop slower than that cannot keep up for ever.
// "Paced" is a line with no timing of its own (the loopback plug, a test's line): the UART
// takes its bytes at the character rate and holds the rest back. "Device" is a serial device:
// bytes come off the wire at the line rate and wait in the device's buffer, and the UART takes
// them as fast as the program reads its receive buffer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/lines/line_settings.h"
#include "platform/pc.h"
#include "platform/uart8250.h"
#include "serial/serial_driver.h"
#include "support/test_line.h"

namespace stentor {
namespace {

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr int kIrq4 = 4;
constexpr std::uint8_t kBaud115200 = 15;
constexpr std::uint8_t kNoParity = 4;
constexpr std::uint8_t kEightBits = 3;
constexpr std::uint8_t kOneStop = 0;
constexpr std::size_t kFloodBytes = 23'040;  // two seconds of the line

Micros CharacterTime8N1At115200() {
  LineSettings settings;
  settings.divisor = 1;
  return CharacterTime(settings);
}

// The far end of a serial device: one byte comes off the wire every character time and waits
// in the device's input buffer.
class Wire final : public Device {
 public:
  Wire(TestLine& line, Micros start, std::size_t bytes)
      : line_(line), start_(start), bytes_(bytes), characterTime_(CharacterTime8N1At115200()) {}

  void CatchUp(Micros now) override {
    while (sent_ < bytes_ && NextArrival() <= now) {
      const char byte = static_cast<char>(sent_ & 0xFF);
      line_.Feed(std::string_view(&byte, 1));
      ++sent_;
    }
  }
  Micros NextDeadline() const override { return sent_ < bytes_ ? NextArrival() : kNoDeadline; }
  bool Done() const { return sent_ == bytes_; }

 private:
  Micros NextArrival() const { return start_ + static_cast<Micros>(sent_ + 1) * characterTime_; }

  TestLine& line_;
  Micros start_;
  std::size_t bytes_;
  Micros characterTime_;
  std::size_t sent_ = 0;
};

enum class Feed { Paced, Device };

// A PC with the driver's port open on COM1 at 115200 8N1, the line about to be flooded.
class FloodRig {
 public:
  explicit FloodRig(Feed feed) {
    auto line = std::make_unique<TestLine>();
    line_ = line.get();
    line_->SetTimed(feed == Feed::Device);
    uart_ = std::make_unique<Uart8250>(pc_, kIrq4, std::move(line));
    if (feed == Feed::Device) {
      wire_ = std::make_unique<Wire>(*line_, clock_.Monotonic(), kFloodBytes);
      pc_.AddDevice(*wire_);  // before the UART: arrivals are there when it catches up
    } else {
      line_->Feed(std::string(kFloodBytes, 'R'));
    }
    pc_.MapPorts(kCom1, Uart8250::kPortCount, *uart_);
    pc_.AddDevice(*uart_);
    pc_.SetBiosWord(0, kCom1);
    driver_.SerialInit();
    driver_.SerialOpen(0, kBaud115200, kNoParity, kEightBits, kOneStop);
    driver_.SetPtt(false);
    start_ = clock_.Monotonic();
  }

  // One pass of the main loop: the platform calls of a pass, at most one received byte, and a
  // rest when the pass found nothing to do.
  void Pass(Micros passCost) {
    clock_.Advance(passCost);
    benchmark::DoNotOptimize(pc_.Time());
    const bool got = driver_.RxAvailable();
    if (got) {
      benchmark::DoNotOptimize(driver_.RxRead());
      ++received_;
    }
    benchmark::DoNotOptimize(pc_.KeyReady());
    benchmark::DoNotOptimize(pc_.LeftPresses());
    if (!got && !Finished()) pc_.ReleaseTimeSlice();
  }

  bool Finished() const {
    const bool fed = wire_ ? wire_->Done() : true;
    return fed && !line_->InputPending() && !driver_.RxAvailable();
  }
  std::size_t Received() const { return received_; }
  double SimulatedSeconds() {
    return static_cast<double>(clock_.Monotonic() - start_) / kMicrosPerSecond;
  }

 private:
  ManualClock clock_;
  Pc pc_{clock_, "."};
  TestLine* line_ = nullptr;
  std::unique_ptr<Uart8250> uart_;
  std::unique_ptr<Wire> wire_;
  SerialDriver driver_{pc_};
  Micros start_ = 0;
  std::size_t received_ = 0;
};

void Flood(benchmark::State& state, Feed feed) {
  const Micros passCost = state.range(0);
  std::size_t received = 0;
  double simulated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<FloodRig>(feed);
    state.ResumeTiming();
    while (!rig->Finished()) rig->Pass(passCost);
    received += rig->Received();
    simulated += rig->SimulatedSeconds();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(received));
  state.counters["lost"] =
      static_cast<double>(kFloodBytes) - static_cast<double>(received) / iterations;
  state.counters["sim_rate"] = simulated > 0 ? static_cast<double>(received) / simulated : 0;
}

void BM_SerialFloodPaced(benchmark::State& state) {
  Flood(state, Feed::Paced);
}
void BM_SerialFloodDevice(benchmark::State& state) {
  Flood(state, Feed::Device);
}

// Pass costs in simulated microseconds: a busy loop, typical passes, just under and over one
// character time.
BENCHMARK(BM_SerialFloodPaced)
    ->Arg(0)
    ->Arg(10)
    ->Arg(50)
    ->Arg(85)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialFloodDevice)
    ->Arg(0)
    ->Arg(10)
    ->Arg(50)
    ->Arg(85)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace stentor

BENCHMARK_MAIN();
