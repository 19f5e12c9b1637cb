#include "config/key_bindings.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

TEST(KeyBindingsTest, KeyNamesAreTheBiosKeys) {
  struct Case {
    const char* name;
    std::optional<BiosKey> key;
  };
  const Case cases[] = {
      {"ctrl-t", BiosKey{0x14, 0x14}},
      {"Ctrl-Q", BiosKey{0x11, 0x10}},
      {"alt-x", BiosKey{0, 0x2D}},
      {"alt-1", BiosKey{0, 0x78}},
      {"alt-0", BiosKey{0, 0x81}},
      {"f10", BiosKey{0, 0x44}},
      {" F1 ", BiosKey{0, 0x3B}},
      {"shift-f1", BiosKey{0, 0x54}},
      {"shift-f10", BiosKey{0, 0x5D}},
      {"ctrl-f6", BiosKey{0, 0x63}},
      {"alt-f5", BiosKey{0, 0x6C}},
      {"f11", BiosKey{0, 0x85}},
      {"shift-f12", BiosKey{0, 0x88}},
      {"alt-f12", BiosKey{0, 0x8C}},
      {"alt-f", BiosKey{0, 0x21}},
      {"f13", std::nullopt},
      {"f0", std::nullopt},
      {"ctrl-1", std::nullopt},
      {"ctrl-", std::nullopt},
      {"meta-x", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseKeyName(c.name), c.key);
  }
}

class KeyBindingsFileTest : public ::testing::Test {
 protected:
  KeyBindings Read(std::string_view ini) {
    dir_.Write("stentor.INI", ini);
    EXPECT_TRUE(ini_.Open("stentor.INI"));
    return ReadKeyBindings(ini_);
  }
  testing::ScratchDir dir_;
  Dos dos_{dir_.Path()};
  IniFile ini_{dos_};
};

TEST_F(KeyBindingsFileTest, WithoutTheSectionTheDefaultsStandForTheCommandsOwnKeys) {
  const KeyBindings b = Read("[personal]\r\nmycall=QZ7XT\r\n");
  EXPECT_TRUE(b.problems.empty());
  EXPECT_EQ(b.CommandFor(0x14, 0), 0x44) << "Ctrl-T is F10";
  EXPECT_EQ(b.CommandFor(0x11, 0), 0x2D) << "Ctrl-Q is Alt-X";
  EXPECT_EQ(b.CommandFor(0, 0x54), 0x68) << "Shift-F1 is Alt-F1";
  EXPECT_EQ(b.CommandFor(0, 0x58), 0x6C) << "Shift-F5 is Alt-F5";
  EXPECT_EQ(b.CommandFor(0, 0x78), 0x5E) << "Alt-1 is Ctrl-F1";
  EXPECT_EQ(b.CommandFor(0, 0x7D), 0x63) << "Alt-6 is Ctrl-F6";
  EXPECT_FALSE(b.CommandFor('t', 0));
  EXPECT_FALSE(b.CommandFor(0, 0x14)) << "an extended key with Ctrl-T's scan code";
  EXPECT_FALSE(b.CommandFor(0, 0x44)) << "F10 itself is no alternative";
}

TEST_F(KeyBindingsFileTest, TheSectionChangesRemovesAndAddsAlternatives) {
  const KeyBindings b =
      Read("[Keys]\nPTT = ctrl-p, f12\nexit=none\ntext1=\nspeed300=ctrl-f5\nspeed45=alt-f1\n");
  EXPECT_TRUE(b.problems.empty());
  EXPECT_EQ(b.CommandFor(0x10, 0), 0x44) << "Ctrl-P";
  EXPECT_EQ(b.CommandFor(0, 0x86), 0x44) << "F12";
  EXPECT_FALSE(b.CommandFor(0x14, 0)) << "Ctrl-T no longer";
  EXPECT_FALSE(b.CommandFor(0x11, 0)) << "exit=none";
  EXPECT_EQ(b.CommandFor(0, 0x54), 0x68) << "an empty value is a missing key: the default";
  EXPECT_EQ(b.CommandFor(0, 0x55), 0x69) << "the other macros keep their defaults";
  EXPECT_EQ(b.CommandFor(0, 0x68), 0x5E) << "Alt-F1 made a speed key";
}

TEST_F(KeyBindingsFileTest, NamesItDoesNotKnowAreProblemsAndLeftOut) {
  const KeyBindings b = Read("[keys]\nptt=ctrl-t, hyper-q\nspeed=alt-1\n; comment\n[text]\nx=1\n");
  ASSERT_EQ(b.problems.size(), 2U);
  EXPECT_NE(b.problems[0].find("\"hyper-q\" is no key name"), std::string::npos) << b.problems[0];
  EXPECT_NE(b.problems[1].find("\"speed\" is no key of ours"), std::string::npos) << b.problems[1];
  EXPECT_EQ(b.CommandFor(0x14, 0), 0x44) << "the good name of the list stays";
}

}  // namespace
}  // namespace stentor
