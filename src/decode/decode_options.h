#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace stentor {

// What `stentor --decode FILE [options]` is asked for. An option not given takes the
// configuration's value ([modem], [rtty] of a stentor.INI in the current directory), else the
// default.
struct DecodeOptions {
  std::string file;
  // As written, read as the [modem] keys of the same names are.
  std::optional<std::string> mark;
  std::optional<std::string> shift;
  std::optional<std::string> reverse;
  std::optional<bool> unshift;
  int baud = 45;  // a rate the UART's speed keys set: 45, 50, 75, 100, 300, 1200
};

// The arguments after --decode: the file, then --mark HZ, --shift HZ, --reverse on|off,
// --unshift on|off, --baud N in any order. Nothing, with a one-line reason, when they are not
// that.
std::optional<DecodeOptions> ParseDecodeOptions(std::span<const std::string_view> arguments,
                                                std::string* problem);

// The usage line of --decode.
inline constexpr std::string_view kDecodeUsage =
    "stentor --decode FILE [--mark HZ] [--shift HZ] [--reverse on|off] [--baud N] "
    "[--unshift on|off]";

}  // namespace stentor
