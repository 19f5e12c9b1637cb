#include "rxdisplay/word_highlighter.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "rxdisplay/recolour_before_cursor.h"

namespace stentor {
namespace {

constexpr std::uint8_t kQCodeAttr = 0x1F;  // white on blue
constexpr std::uint8_t kGreenAttr = 0x1A;  // light green on blue
constexpr std::uint8_t kRedAttr = 0x1C;    // light red on blue
constexpr std::uint8_t kCyanAttr = 0x1B;   // light cyan on blue
constexpr std::size_t kQCodeLength = 3;

constexpr std::array<std::string_view, 8> kGreenWords{"CQ", "SK", "GL", "GA",
                                                      "73", "DX", "TU", "DE"};
constexpr std::array<std::string_view, 2> kRedWords{"88", "DX"};
constexpr std::array<std::string_view, 9> kCyanWords{"KHZ", "TNX", "PSE", "VIA", "RST",
                                                     "BTU", "UTC", "GMT", "RGR"};

// A list of words that all have the same length: the number of cells a match recolours.
struct WordList {
  std::span<const std::string_view> words;
  int cells;
  std::uint8_t attr;
};

constexpr std::array<WordList, 3> kLists{{
    {kGreenWords, 2, kGreenAttr},
    {kRedWords, 2, kRedAttr},
    {kCyanWords, 3, kCyanAttr},
}};

bool InList(std::string_view word, std::span<const std::string_view> words) {
  for (const std::string_view candidate : words) {
    if (word == candidate) return true;
  }
  return false;
}

}  // namespace

void HighlightWord(const CountedString& rxWord, Console& console) {
  const std::string_view word = rxWord.View();
  if (word.size() == kQCodeLength && word.front() == 'Q') {
    RecolourBeforeCursor(console, static_cast<int>(kQCodeLength), kQCodeAttr);
  }
  for (const WordList& list : kLists) {
    if (InList(word, list.words)) RecolourBeforeCursor(console, list.cells, list.attr);
  }
}

}  // namespace stentor
