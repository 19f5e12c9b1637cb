// The emulated terminal on its own: modes and kitty flags from output split at every byte.

#include "terminal_screen.h"

#include <gtest/gtest.h>

#include <string_view>

namespace stentor::e2e {
namespace {

void FeedByteByByte(TerminalScreen& screen, std::string_view bytes) {
  for (char byte : bytes) screen.Feed(std::string_view(&byte, 1));
}

TEST(TerminalScreenModes, FollowsPrivateModesSplitAnywhere) {
  TerminalScreen screen(80, 25, false);
  FeedByteByByte(screen, "a\x1b[?1000;1006h\x1b[?1036h\x1b[?1000lb");
  EXPECT_EQ(screen.PrivateMode(1000), false);
  EXPECT_EQ(screen.PrivateMode(1006), true);
  EXPECT_EQ(screen.PrivateMode(1036), true);
  EXPECT_EQ(screen.PrivateMode(2004), std::nullopt);
  EXPECT_EQ(screen.Text(1, 1, 2), "ab");
}

TEST(TerminalScreenModes, IgnoresLookalikesInsideStringsAndOtherSequences) {
  TerminalScreen screen(80, 25, false);
  screen.Feed("\x1b]0;title \x1b[?5h\x07");   // inside an OSC title
  screen.Feed("\x1b[5h\x1b[?1$p\x1b[>4;1m");  // no '?' leader, an intermediate, another leader
  EXPECT_EQ(screen.PrivateMode(5), std::nullopt);
  EXPECT_EQ(screen.PrivateMode(1), std::nullopt);
  EXPECT_EQ(screen.PrivateMode(4), std::nullopt);
}

TEST(TerminalScreenModes, FullResetForgetsModesAndKittyFlags) {
  TerminalScreen screen(80, 25, true);
  screen.Feed("\x1b[?1036h\x1b[>3u");
  ASSERT_EQ(screen.KittyFlags(), 3u);
  screen.Feed(
      "\x1b"
      "c");
  EXPECT_EQ(screen.PrivateMode(1036), std::nullopt);
  EXPECT_EQ(screen.KittyStackDepth(false), 0u);
}

TEST(TerminalScreenKitty, KeepsTheFlagStackAsKittyDoes) {
  struct Case {
    std::string_view output;
    unsigned flags;
    std::size_t depth;
  };
  constexpr Case kCases[] = {
      {"\x1b[>1u", 1, 1},
      {"\x1b[>1u\x1b[>15u", 15, 2},
      {"\x1b[>1u\x1b[>15u\x1b[<u", 1, 1},
      {"\x1b[>1u\x1b[>15u\x1b[<2u", 0, 0},
      {"\x1b[>1u\x1b[<9u", 0, 0},    // popping past the bottom empties it
      {"\x1b[>1u\x1b[=6u", 6, 1},    // mode 1: set all
      {"\x1b[>1u\x1b[=6;2u", 7, 1},  // mode 2: set these bits
      {"\x1b[>7u\x1b[=6;3u", 1, 1},  // mode 3: reset these bits
      {"\x1b[>u", 0, 1},             // a push without flags pushes 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.output)));
    TerminalScreen screen(80, 25, true);
    FeedByteByByte(screen, c.output);
    EXPECT_EQ(screen.KittyFlags(), c.flags);
    EXPECT_EQ(screen.KittyStackDepth(false), c.depth);
    EXPECT_EQ(screen.TakeReplies(), "");
  }
}

TEST(TerminalScreenKitty, AnswersOnlyWhenSpeakingTheProtocol) {
  TerminalScreen kitty(80, 25, true);
  kitty.Feed("\x1b[>9u\x1b[?u\x1b[c");
  EXPECT_EQ(kitty.TakeReplies(), "\x1b[?9u\x1b[?1;2c");

  TerminalScreen xterm(80, 25, false);
  xterm.Feed("\x1b[>9u\x1b[?u\x1b[c");
  EXPECT_EQ(xterm.TakeReplies(), "\x1b[?1;2c");
  EXPECT_EQ(xterm.KittyFlags(), 0u);
}

}  // namespace
}  // namespace stentor::e2e
