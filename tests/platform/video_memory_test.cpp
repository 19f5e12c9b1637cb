#include "platform/video_memory.h"

#include <gtest/gtest.h>

namespace stentor {
namespace {

TEST(VideoMemoryTest, StartsBlankInLightGreyOnBlack) {
  const VideoMemory video;
  for (std::size_t i = 0; i < VideoMemory::kBytes; i += 2) {
    ASSERT_EQ(video.Byte(i), 0x20) << i;
    ASSERT_EQ(video.Byte(i + 1), 0x07) << i;
  }
}

TEST(VideoMemoryTest, CellsAreCharacterThenAttributeRowByRow) {
  VideoMemory video;
  video.SetCell(1, 1, 'A', 0x1F);
  video.SetCell(2, 3, 'B', 0x40);
  video.SetCell(25, 80, 'Z', 0x70);
  EXPECT_EQ(video.Byte(0), 'A');
  EXPECT_EQ(video.Byte(1), 0x1F);
  EXPECT_EQ(video.Byte(2 * (80 + 2)), 'B');
  EXPECT_EQ(video.Byte(2 * (80 + 2) + 1), 0x40);
  EXPECT_EQ(video.Byte(3998), 'Z');
  EXPECT_EQ(video.Byte(3999), 0x70);
  EXPECT_EQ(video.Char(2, 3), 'B');
  EXPECT_EQ(video.Attr(25, 80), 0x70);
}

TEST(VideoMemoryTest, OutsideTheScreenReadsZeroAndIgnoresWrites) {
  VideoMemory video;
  const auto before = video.Bytes();
  video.SetByte(VideoMemory::kBytes, 1);
  video.SetCell(26, 1, 'x', 0x07);
  video.SetCell(0, 0, 'x', 0x07);
  EXPECT_EQ(video.Bytes(), before);
  EXPECT_EQ(video.Byte(VideoMemory::kBytes), 0);
  EXPECT_EQ(video.Char(0, 1), 0);
}

}  // namespace
}  // namespace stentor
