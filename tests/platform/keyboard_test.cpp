#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace stentor {
namespace {

TEST(BiosKeyboardTest, BufferHoldsFifteenKeysInOrder) {
  BiosKeyboard keyboard;
  for (std::uint8_t i = 0; i < BiosKeyboard::kBufferKeys; ++i) {
    EXPECT_TRUE(keyboard.Push({static_cast<std::uint8_t>('a' + i), i}));
  }
  EXPECT_FALSE(keyboard.Push({'!', 0x02}));
  EXPECT_EQ(keyboard.Size(), 15u);
  EXPECT_EQ(keyboard.Pop(), (BiosKey{'a', 0}));
  EXPECT_TRUE(keyboard.Push({'!', 0x02}));
  while (keyboard.Size() > 1) keyboard.Pop();
  EXPECT_EQ(keyboard.Pop(), (BiosKey{'!', 0x02}));
  EXPECT_FALSE(keyboard.Available());
  EXPECT_EQ(keyboard.Pop(), BiosKey{});
}

TEST(BiosKeyboardTest, BreakIsTakenOnce) {
  BiosKeyboard keyboard;
  EXPECT_FALSE(keyboard.TakeBreak());
  keyboard.NoteBreak();
  keyboard.NoteBreak();
  EXPECT_TRUE(keyboard.TakeBreak());
  EXPECT_FALSE(keyboard.TakeBreak());
}

}  // namespace
}  // namespace stentor
