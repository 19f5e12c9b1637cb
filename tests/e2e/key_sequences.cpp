#include "key_sequences.h"

#include <array>

namespace stentor::e2e::keys {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kSs3 = "\x1bO";
// F5..F12 numbers of `CSI n~`.
constexpr std::array<int, 8> kTildeNumbers = {15, 17, 18, 19, 20, 21, 23, 24};
constexpr int kFirstTildeKey = 5;
constexpr int kLastFunctionKey = 12;

std::string Csi(std::string_view body) {
  return std::string(kCsi) + std::string(body);
}
std::string ModParam(unsigned mods) {
  return std::to_string(1 + mods);
}

}  // namespace

std::string F(int number, unsigned mods) {
  if (number < 1 || number > kLastFunctionKey) return {};
  if (number < kFirstTildeKey) {
    const char final = static_cast<char>('P' + number - 1);
    if (mods == kNoMod) return std::string(kSs3) + final;
    return Csi("1;" + ModParam(mods) + final);
  }
  const std::string code = std::to_string(kTildeNumbers[number - kFirstTildeKey]);
  if (mods == kNoMod) return Csi(code + "~");
  return Csi(code + ";" + ModParam(mods) + "~");
}

std::string Cursor(char final, unsigned mods) {
  if (mods == kNoMod) return Csi(std::string(1, final));
  return Csi("1;" + ModParam(mods) + final);
}

std::string Alt(char key) {
  return std::string("\x1b") + key;
}

std::string Ctrl(char letter) {
  return std::string(1, static_cast<char>(letter & 0x1F));
}

std::string Kitty(unsigned code, unsigned mods, KittyEvent event) {
  std::string body = std::to_string(code);
  if (mods != kNoMod || event != KittyEvent::kPress) body += ";" + ModParam(mods);
  if (event != KittyEvent::kPress) body += ":" + std::to_string(static_cast<int>(event));
  return Csi(body + "u");
}

std::string MousePress(int row, int col) {
  return Csi("<0;" + std::to_string(col) + ";" + std::to_string(row) + "M");
}

std::string MouseRelease(int row, int col) {
  return Csi("<0;" + std::to_string(col) + ";" + std::to_string(row) + "m");
}

std::string Click(int row, int col) {
  return MousePress(row, col) + MouseRelease(row, col);
}

}  // namespace stentor::e2e::keys
