#include "decode/decode_recording.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "audio/make_modem_line.h"
#include "audio/wav_file.h"
#include "config/configuration_file.h"
#include "config/modem_settings_reader.h"
#include "config/switch_word.h"
#include "platform/clock.h"
#include "platform/com_ports.h"
#include "platform/pc.h"
#include "platform/terminal/cp866.h"
#include "serial/serial_driver.h"
#include "serial/serial_tables.h"
#include "shell/key_commands.h"
#include "teleprinter/baudot_decode.h"

namespace stentor {
namespace {

constexpr Micros kStep = 20'000;  // the modem line's own wake-up period
// After the recording: the line's second of silence, and room for the last characters to
// pass the UART and the ring.
constexpr Micros kTail = 2 * kMicrosPerSecond;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint32_t kUartClock = 115200;

// The [modem] settings: each key as the options give it, else as the configuration has it.
// The transmitter is never keyed here, so PTT is none.
// A value that cannot be used is named as it was given: the option, else the key.
ModemSettings Settings(const DecodeOptions& options, const ConfigurationFile& configuration) {
  const auto configured = [&](std::string_view key) {
    return configuration.Read() ? configuration.Ini().ReadString("modem", CountedString(key)).Str()
                                : std::string();
  };
  const std::array<std::pair<std::string_view, const std::optional<std::string>*>, 3> given{
      {{"mark", &options.mark}, {"shift", &options.shift}, {"reverse", &options.reverse}}};
  ModemSettings settings = ParseModemSettings([&](std::string_view key) -> std::string {
    if (key == "ptt") return "";
    for (const auto& [name, value] : given) {
      if (key == name && value->has_value()) return **value;
    }
    return configured(key);
  });
  for (const auto& [name, value] : given) {
    if (!value->has_value()) continue;
    const std::string asKey = "[modem] " + std::string(name) + "=" + **value + ":";
    if (settings.problem.starts_with(asKey)) {
      settings.problem.replace(0, asKey.size(), "--" + std::string(name) + " " + **value + ":");
    }
  }
  return settings;
}

bool Unshift(const DecodeOptions& options, const ConfigurationFile& configuration) {
  if (options.unshift) return *options.unshift;
  bool on = false;
  if (configuration.Read()) {
    ParseSwitchWord(configuration.Ini().ReadString("rtty", "unshift").View(), &on);
  }
  return on;
}

// The baud index the speed keys give for the rate.
std::uint8_t BaudIndex(int baud) {
  const auto divisor = static_cast<std::uint16_t>(kUartClock / static_cast<std::uint32_t>(baud));
  const auto* found = std::find(kDivisorTable.begin(), kDivisorTable.end(), divisor);
  return static_cast<std::uint8_t>(found - kDivisorTable.begin());
}

// How long the recording plays: its frames at its rate.
bool Length(const std::string& file, Micros* length, std::string* problem) {
  WavReader reader;
  if (!reader.Open(file, problem)) return false;
  *length = static_cast<Micros>(static_cast<double>(reader.Frames()) / reader.SampleRate() *
                                static_cast<double>(kMicrosPerSecond));
  return true;
}

// A received byte as the receive window shows it, as UTF-8.
void Show(std::uint8_t character, const Cp866& codePage,
          const std::function<void(std::string_view)>& text) {
  if (character == 0 || character == kLf) return;
  if (character == kCr) {
    text("\n");
    return;
  }
  std::string utf8;
  codePage.AppendGlyph(utf8, character);
  text(utf8);
}

}  // namespace

bool DecodeRecording(const DecodeOptions& options, const std::filesystem::path& directory,
                     const std::function<void(std::string_view)>& text, std::string* problem) {
  Micros length = 0;
  if (!Length(options.file, &length, problem)) return false;
  ManualClock clock;
  Pc pc(clock, directory);
  const ConfigurationFile configuration(pc.DosServices());
  const ModemSettings settings = Settings(options, configuration);
  if (!settings.problem.empty()) {
    *problem = settings.problem;
    return false;
  }
  ComWiring wiring;
  wiring.lines[0] = "wav:" + options.file;
  const auto ports = ComPorts::Wire(pc, wiring, [&settings](std::string_view line) {
    std::string error;
    return MakeModemLine(line, settings, &error);
  });
  if (const std::string why = ports->Problem(0); !why.empty()) {
    *problem = why;
    return false;
  }
  SerialDriver serial(pc);
  serial.SerialInit();
  serial.SerialOpen(serial.SelectPortIndex(1), BaudIndex(options.baud), kBaudotFraming.parity,
                    kBaudotFraming.wordLength, kBaudotFraming.stop);
  serial.SetPtt(false);
  BaudotReceiver receiver;
  receiver.unshiftOnSpace = Unshift(options, configuration);
  const Cp866 codePage = Cp866::Load();
  for (Micros now = 0; now <= length + kTail; now += kStep) {
    clock.Advance(kStep);
    pc.CatchUp();
    while (serial.RxAvailable()) Show(receiver.Decode(serial.RxRead()), codePage, text);
  }
  serial.SerialClose();
  return true;
}

}  // namespace stentor
