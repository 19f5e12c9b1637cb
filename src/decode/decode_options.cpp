#include "decode/decode_options.h"

#include <array>
#include <charconv>

#include "config/switch_word.h"

namespace stentor {
namespace {

constexpr std::array<int, 6> kRates{45, 50, 75, 100, 300, 1200};
// The usual rate of amateur stations, which the 45 setting receives, as operators name it.
constexpr std::string_view kStandardRate = "45.45";

bool ReadNumber(std::string_view text, double* value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool ReadSwitch(std::string_view text, std::optional<bool>* value) {
  bool on = false;
  if (!ParseSwitchWord(text, &on)) return false;
  *value = on;
  return true;
}

bool ReadRate(std::string_view text, int* baud) {
  if (text == kStandardRate) {
    *baud = kRates.front();
    return true;
  }
  double value = 0.0;
  if (!ReadNumber(text, &value)) return false;
  for (const int rate : kRates) {
    if (value == rate) *baud = rate;
  }
  return value == *baud;
}

// One option and its value; false with the reason when either is wrong.
bool ReadOption(std::string_view name, std::string_view value, DecodeOptions* options,
                std::string* problem) {
  bool good = true;
  if (name == "--mark") {
    options->mark = std::string(value);
  } else if (name == "--shift") {
    options->shift = std::string(value);
  } else if (name == "--reverse") {
    options->reverse = std::string(value);
  } else if (name == "--unshift") {
    good = ReadSwitch(value, &options->unshift);
  } else if (name == "--baud") {
    if (!ReadRate(value, &options->baud)) {
      *problem = "--baud " + std::string(value) + ": not 45 (45.45), 50, 75, 100, 300 or 1200";
      return false;
    }
  } else {
    *problem = "unknown option " + std::string(name);
    return false;
  }
  if (!good) *problem = std::string(name) + " " + std::string(value) + ": not a value it takes";
  return good;
}

}  // namespace

std::optional<DecodeOptions> ParseDecodeOptions(std::span<const std::string_view> arguments,
                                                std::string* problem) {
  if (arguments.empty() || arguments.front().starts_with("--")) {
    *problem = "--decode needs the file to decode";
    return std::nullopt;
  }
  DecodeOptions options;
  options.file = std::string(arguments.front());
  for (std::size_t i = 1; i < arguments.size(); i += 2) {
    if (!arguments[i].starts_with("--")) {
      *problem = std::string(arguments[i]) + ": one recording at a time";
      return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
      *problem = std::string(arguments[i]) + " needs a value";
      return std::nullopt;
    }
    if (!ReadOption(arguments[i], arguments[i + 1], &options, problem)) return std::nullopt;
  }
  return options;
}

}  // namespace stentor
