#include "far_station_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "baudot_codes.h"

namespace stentor::bench {
namespace {

// Lines of an ordinary contact, each shorter than the receive window with its time stamp.
constexpr std::array<std::string_view, 4> kContact = {
    "CQ CQ CQ DE QZ1ABC QZ1ABC QZ1ABC PSE K\r\n",
    "QZ7XT DE QZ1ABC GM OM TNX FER CALL UR RST 599 599\r\n",
    "NAME IS BOB BOB QTH IS DENVER DENVER HW CPY? BK\r\n",
    "RYRYRYRYRYRYRYRYRY THE QUICK BROWN FOX 1234567890\r\n",
};

constexpr char kCr = 8;
constexpr char kLf = 2;

bool ShiftCode(char byte) {
  return byte == static_cast<char>(e2e::baudot::kLtrs) ||
         byte == static_cast<char>(e2e::baudot::kFigs) ||
         byte == static_cast<char>(e2e::baudot::kRus);
}

void AppendBaudot(std::string_view text, e2e::baudot::Sender& sender, std::vector<FarByte>& out) {
  std::size_t line = out.empty() ? 0 : out.back().line;
  int cells = out.empty() ? 0 : out.back().cells;
  std::uint8_t shift = sender.Shift();
  for (const char byte : sender.AsFarStation(e2e::baudot::DecodeUtf8(text))) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (ShiftCode(byte)) shift = code;
    const std::optional<char32_t> glyph = e2e::baudot::Character(shift, code);
    const char shown = glyph && *glyph >= U'!' && *glyph <= U'~' ? static_cast<char>(*glyph) : 0;
    bool shows = false;
    if (byte == kCr) {
      ++line;
      cells = 0;
      shows = true;
    } else if (byte != kLf && !ShiftCode(byte)) {
      ++cells;
      shows = true;
    }
    out.push_back({byte, shows, line, cells, shown});
  }
}

}  // namespace

std::vector<FarByte> FarStationText(std::string_view text) {
  std::vector<FarByte> out;
  e2e::baudot::Sender sender(e2e::baudot::kLtrs);
  AppendBaudot(text, sender, out);
  return out;
}

std::vector<FarByte> FarStationBytes(std::size_t count, bool ascii) {
  std::vector<FarByte> out;
  e2e::baudot::Sender sender(e2e::baudot::kLtrs);
  while (out.size() < count) {
    for (const std::string_view text : kContact) {
      if (!ascii) {
        AppendBaudot(text, sender, out);
        continue;
      }
      for (const char byte : text) out.push_back({byte, false, 0, 0, byte});
    }
  }
  out.resize(count);
  return out;
}

}  // namespace stentor::bench
