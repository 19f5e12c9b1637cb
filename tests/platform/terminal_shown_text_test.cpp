#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/shown_text.h"

namespace stentor {
namespace {

struct ShownCase {
  std::string text;
  std::string shown;
};

TEST(ShownTextTest, ControlCharactersAndBrokenUtf8AreEscaped) {
  const ShownCase cases[] = {
      {"/dev/ttyUSB0: no such device", "/dev/ttyUSB0: no such device"},
      {"/dev/x\x1b]2;TITLE\x07", "/dev/x\\x1b]2;TITLE\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tline\r\n\x7f", "tab\\x09line\\x0d\\x0a\\x7f"},
      {"Ж ДА ёлка", "Ж ДА ёлка"},  // valid UTF-8 stays
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // C1 CSI as UTF-8
      {"\x9b"
       "31m",
       "\\x9b31m"},                              // C1 CSI as a raw byte
      {"\xd0", "\\xd0"},                         // a cut sequence
      {"\xe0\x80\x80", "\\xe0\\x80\\x80"},       // an overlong one
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
      {"\xf0\x9f\x93\xbb", "\xf0\x9f\x93\xbb"},  // four bytes
      {"back\\slash", "back\\slash"},
  };
  for (const ShownCase& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace stentor
