#include "config/section_keys.h"

#include <gtest/gtest.h>

#include "config/configuration_file.h"
#include "platform/dos.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

TEST(SectionKeysTest, KeysTheProgramDoesNotReadInItsSectionsAreNoticed) {
  testing::ScratchDir dir;
  dir.Write("stentor.INI",
            "[Personal]\r\n  MyCall =QZ7XT\r\nmycal=QZ7XT\r\n; mycal in a comment\r\n"
            "myqth LAKEVIEW\r\n[text]\r\ntext1=CQ\r\ntext11=x\r\n[comport]\r\nport=1\r\n"
            "com1=loopback\r\ncom5=/dev/ttyS4\r\n[modem]\r\nanything=1\r\n[text]\r\nsecond=1\r\n");
  Dos dos(dir.Path());
  const ConfigurationFile file(dos);
  ASSERT_TRUE(file.Read());
  const std::vector<std::string> expected = {
      "stentor.INI [text]: \"text11\" is not a key the program reads.",
      "stentor.INI [personal]: \"mycal\" is not a key the program reads.",
      "stentor.INI [personal]: \"myqth LAKEVIEW\" has no \"=\" and is no key line.",
      "stentor.INI [comport]: \"com5\" is not a key the program reads.",
  };
  EXPECT_EQ(UnknownKeys(file.Ini()), expected);
  EXPECT_EQ(file.Notices(), expected) << "a DOS file: nothing else to say";
}

TEST(SectionKeysTest, TheExampleConfigurationHasNothingToNotice) {
  testing::ScratchDir dir;
  std::filesystem::copy_file(
      std::filesystem::path(__FILE__).parent_path() / "../../examples/stentor.INI",
      dir.Path() / "stentor.INI");
  Dos dos(dir.Path());
  const ConfigurationFile file(dos);
  ASSERT_TRUE(file.Read());
  EXPECT_EQ(file.Notices(), std::vector<std::string>());
}

}  // namespace
}  // namespace stentor
