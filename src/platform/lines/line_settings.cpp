#include "platform/lines/line_settings.h"

#include <array>
#include <cmath>

namespace stentor {
namespace {

constexpr std::uint32_t kFullLatch = 65'536;

constexpr std::array<char, 5> kParityLetters{'N', 'O', 'E', 'M', 'S'};

std::uint32_t LatchValue(const LineSettings& settings) {
  return settings.divisor == 0 ? kFullLatch : settings.divisor;
}

}  // namespace

double Baud(const LineSettings& settings) {
  return static_cast<double>(LineSettings::kClockRate) / LatchValue(settings);
}

std::uint32_t WholeBaud(const LineSettings& settings) {
  return static_cast<std::uint32_t>(std::lround(Baud(settings)));
}

int HalfBitsPerCharacter(const LineSettings& settings) {
  const int parityBits = settings.parity == LineParity::None ? 0 : 1;
  int stopHalves = 2;
  if (settings.longStop) stopHalves = settings.dataBits == 5 ? 3 : 4;
  return 2 * (1 + settings.dataBits + parityBits) + stopHalves;
}

Micros CharacterTime(const LineSettings& settings) {
  // half bits x divisor / (2 x 115200) seconds, rounded to the microsecond
  const Micros numerator =
      static_cast<Micros>(HalfBitsPerCharacter(settings)) * LatchValue(settings) * kMicrosPerSecond;
  const Micros denominator = 2 * static_cast<Micros>(LineSettings::kClockRate);
  return (numerator + denominator / 2) / denominator;
}

std::string FramingText(int dataBits, LineParity parity, bool longStop) {
  std::string text = std::to_string(dataBits);
  text += kParityLetters[static_cast<std::size_t>(parity)];
  if (!longStop) return text + "1";
  return text + (dataBits == 5 ? "1.5" : "2");
}

std::string FramingText(const LineSettings& settings) {
  return FramingText(settings.dataBits, settings.parity, settings.longStop);
}

}  // namespace stentor
