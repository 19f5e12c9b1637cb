#include "platform/lines/device_problems.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace stentor {
namespace {

struct ErrorText {
  int error;
  const char* note;
  const char* reason;
};

constexpr std::array<ErrorText, 9> kOpenErrors{{
    {ENOENT, "absent", "no such device"},
    {ENODEV, "absent", "no such device"},
    {ENXIO, "absent", "no such device"},
    {EIO, "absent", "input/output error (no serial port there?)"},
    {EACCES, "denied", "permission denied (is the user in the dialout group?)"},
    {EPERM, "denied", "permission denied (is the user in the dialout group?)"},
    {EBUSY, "busy", "busy (in use by another program)"},
    {ENOTTY, "absent", "not a serial device"},
    {EINVAL, "absent", "not a serial device"},
}};

std::string Named(std::string_view path, std::string_view reason) {
  std::string text(path);
  text += ": ";
  text += reason;
  return text;
}

bool SameRate(std::uint32_t asked, std::uint32_t held) {
  const std::uint32_t difference = asked > held ? asked - held : held - asked;
  return difference * 100 <= asked;
}

std::string RateText(std::uint32_t baud) {
  return std::to_string(baud) + " baud";
}

}  // namespace

LineProblem OpenProblem(std::string_view path, int error) {
  for (const ErrorText& entry : kOpenErrors) {
    if (entry.error == error) return {entry.note, Named(path, entry.reason)};
  }
  return {"error", Named(path, std::strerror(error))};
}

LineProblem SetupProblem(std::string_view path, const LineSettings& asked, int error) {
  const std::string text = "refuses " + FramingText(asked) + " at " + RateText(WholeBaud(asked)) +
                           " (" + std::strerror(error) + ")";
  return {"refused", Named(path, text)};
}

LineProblem OwnTerminalProblem(std::string_view path) {
  return {"own tty", Named(path, "the terminal this program runs on, not a serial port")};
}

LineProblem ConsoleProblem(std::string_view path) {
  return {"console", Named(path, "the system console; name it in [comport] to use it as a port")};
}

LineProblem LostProblem(std::string_view path) {
  return {"lost", Named(path, "device lost (unplugged?)")};
}

LineProblem HeldProblem(std::string_view path, const LineSettings& asked, const TtyHeld& held) {
  const std::string heldFraming = FramingText(held.dataBits, held.parity, held.longStop);
  const bool framingKept = heldFraming == FramingText(asked);
  const bool rateKept = SameRate(WholeBaud(asked), held.baud);
  if (framingKept && rateKept) return {};
  std::string note;
  if (!framingKept) note = heldFraming;
  if (!rateKept) note += (note.empty() ? "" : " ") + std::to_string(held.baud) + "bd";
  note += "!";
  const std::string text = "holds " + heldFraming + " at " + RateText(held.baud) + ", not " +
                           FramingText(asked) + " at " + RateText(WholeBaud(asked));
  return {note, Named(path, text)};
}

}  // namespace stentor
