#include "contactlog/contact_log.h"

#include <gtest/gtest.h>

#include <string>

#include "contactlog/contact_log_settings.h"
#include "platform/record_file.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

using stentor::testing::ScratchDir;

std::string Contents(const std::filesystem::path& path) {
  std::string bytes, problem;
  ReadWholeFile(path, &bytes, &problem);
  return bytes;
}

Contact ContactWith(std::string call) {
  Contact c;
  c.call = std::move(call);
  c.start = c.end = {{2026, 12, 24}, {12, 0, 0, 0}};
  return c;
}

TEST(ContactLogTest, ANewFileGetsTheHeaderOnceAndEveryContactAtOnce) {
  const ScratchDir dir;
  ContactLog log(dir.Path() / "new.adi", 1);
  std::string problem;
  ASSERT_TRUE(log.Load(&problem)) << "no file is an empty log";
  EXPECT_EQ(log.Worked().Size(), 0u);
  EXPECT_EQ(log.NextNumber(), 1);
  ASSERT_TRUE(log.Append(ContactWith("QZ1ABC"), {{2026, 12, 24}, {12, 5, 0, 0}}, &problem));
  const std::string first = Contents(dir.Path() / "new.adi");
  EXPECT_EQ(first.find("<CREATED_TIMESTAMP:15>20261224 120500 <EOH>\r\n<CALL:6>QZ1ABC "),
            first.find("<CREATED"));
  ASSERT_TRUE(log.Append(ContactWith("QZ2DEF"), {{2026, 12, 24}, {12, 9, 0, 0}}, &problem));
  const std::string second = Contents(dir.Path() / "new.adi");
  EXPECT_EQ(second.substr(0, first.size()), first);
  EXPECT_EQ(second.find("<EOH>", first.size()), std::string::npos);
  EXPECT_NE(log.WorkedBefore("qz2def"), nullptr);
  EXPECT_EQ(log.NextNumber(), 3);

  ContactLog again(dir.Path() / "new.adi", 40);
  ASSERT_TRUE(again.Load(&problem));
  EXPECT_EQ(again.Worked().Size(), 2u);
  EXPECT_EQ(again.NextNumber(), 40) << "the count starts afresh with each start";
}

TEST(ContactLogTest, AFailedAppendSaysWhyAndCountsNothing) {
  const ScratchDir dir;
  ContactLog log(dir.Path() / "missing-dir" / "log.adi", 5);
  std::string problem;
  ASSERT_TRUE(log.Load(&problem));
  EXPECT_FALSE(log.Append(ContactWith("QZ1ABC"), {}, &problem));
  EXPECT_EQ(problem, "log.adi: No such file or directory");
  EXPECT_EQ(log.NextNumber(), 5);
  EXPECT_EQ(log.WorkedBefore("QZ1ABC"), nullptr);
}

TEST(ContactLogTest, ADirectoryInPlaceOfTheFileIsRefusedBothWays) {
  const ScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "log.adi");
  ContactLog log(dir.Path() / "log.adi", 1);
  std::string problem;
  EXPECT_FALSE(log.Load(&problem));
  EXPECT_EQ(problem, "log.adi: not a regular file");
  problem.clear();
  EXPECT_FALSE(log.Append(ContactWith("QZ1ABC"), {}, &problem));
  EXPECT_FALSE(problem.empty());
}

struct SettingsCase {
  const char* name;
  std::string utc, adif, nr;
  ContactLogSettings expected;
};

class ContactLogSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ContactLogSettingsTest, ReadsTheLogSection) {
  const SettingsCase& c = GetParam();
  const auto settings = ParseContactLogSettings([&c](std::string_view key) {
    return key == "utc" ? c.utc : key == "adif" ? c.adif : key == "nr" ? c.nr : std::string();
  });
  EXPECT_EQ(settings, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ContactLogSettingsTest,
    ::testing::Values(
        SettingsCase{"Missing", "", "", "", {false, "stentor.adi", 1}},
        SettingsCase{"Set", " On", "logs/contest.adi ", "250", {true, "logs/contest.adi", 250}},
        SettingsCase{"Words", "YES", "", "0", {true, "stentor.adi", 0}},
        SettingsCase{"Off", "false", "", "", {false, "stentor.adi", 1}},
        SettingsCase{"Unusable", "maybe", "  ", "-3", {false, "stentor.adi", 1}},
        SettingsCase{"NotANumber", "", "", "12a", {false, "stentor.adi", 1}}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace stentor
