#include "cell_graphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace stentor::screenshot {
namespace {

using ::testing::UnorderedElementsAreArray;

constexpr double kWidth = 10;
constexpr double kHeight = 20;
constexpr double kGap = 2;

// Every box-drawing character of code page 866 (0xB3 to 0xDA).
constexpr char32_t kBoxCharacters[] = U"│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌";

std::vector<Segment> SegmentsOf(char32_t character) {
  const std::optional<BoxArms> arms = BoxArmsOf(character);
  if (!arms) return {};
  return BoxSegments(*arms, kWidth, kHeight, kGap);
}

struct Shape {
  char32_t character;
  std::vector<Segment> segments;
};

class BoxShapeTest : public ::testing::TestWithParam<Shape> {};

TEST_P(BoxShapeTest, LinesJoinAsTheCharacterDraws) {
  EXPECT_THAT(SegmentsOf(GetParam().character), UnorderedElementsAreArray(GetParam().segments));
}

INSTANTIATE_TEST_SUITE_P(
    Corners, BoxShapeTest,
    ::testing::Values(
        // The frames' single line down and double line across.
        Shape{U'│', {{0, 0, 0, -10}, {0, 0, 0, 10}}},
        // The down line starts at the far line of the double line it turns into.
        Shape{U'╒', {{0, -2, 0, 10}, {0, -2, 5, -2}, {0, 2, 5, 2}}},
        Shape{U'╛', {{0, 2, 0, -10}, {0, -2, -5, -2}, {0, 2, -5, 2}}},
        // A double corner: the outer lines meet at (-2, -2), the inner ones at (2, 2).
        Shape{U'╔', {{-2, -2, 5, -2}, {2, 2, 5, 2}, {-2, -2, -2, 10}, {2, 2, 2, 10}}},
        // A single line hangs off the near line of a double line that runs on.
        Shape{U'╤', {{0, 2, 0, 10}, {0, -2, -5, -2}, {0, 2, -5, 2}, {0, -2, 5, -2}, {0, 2, 5, 2}}},
        // A double T: the line across runs through on the far side, stops at the arm near it.
        Shape{U'╦',
              {{-2, 2, -2, 10},
               {2, 2, 2, 10},
               {0, -2, -5, -2},
               {-2, 2, -5, 2},
               {0, -2, 5, -2},
               {2, 2, 5, 2}}},
        // Crossings run straight through.
        Shape{U'┼', {{0, 0, 0, -10}, {0, 0, 0, 10}, {0, 0, -5, 0}, {0, 0, 5, 0}}}));

bool On(double value, double edge) {
  return std::abs(value - edge) < 1e-9;
}

// Where a character's lines cross one edge of its cell: the neighbour's lines must cross the
// shared edge at the same points for a frame to join up.
std::vector<double> CrossingsAt(const std::vector<Segment>& segments, int edge) {
  std::vector<double> crossings;
  for (const Segment& s : segments) {
    for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
      if (edge == 0 && On(y, -kHeight / 2)) crossings.push_back(x);
      if (edge == 1 && On(y, kHeight / 2)) crossings.push_back(x);
      if (edge == 2 && On(x, -kWidth / 2)) crossings.push_back(y);
      if (edge == 3 && On(x, kWidth / 2)) crossings.push_back(y);
    }
  }
  return crossings;
}

TEST(BoxArmsTest, EveryArmMeetsItsNeighbourAtTheSamePoints) {
  for (const char32_t character : std::u32string_view(kBoxCharacters)) {
    const std::optional<BoxArms> arms = BoxArmsOf(character);
    ASSERT_TRUE(arms) << static_cast<unsigned>(character);
    const std::vector<Segment> segments = SegmentsOf(character);
    const Stroke strokes[] = {arms->up, arms->down, arms->left, arms->right};
    for (int edge = 0; edge < 4; ++edge) {
      const std::vector<double> expected = strokes[edge] == Stroke::kSingle ? std::vector{0.0}
                                           : strokes[edge] == Stroke::kDouble
                                               ? std::vector{-kGap, kGap}
                                               : std::vector<double>{};
      EXPECT_THAT(CrossingsAt(segments, edge), UnorderedElementsAreArray(expected))
          << "U+" << std::hex << static_cast<unsigned>(character) << " edge " << edge;
    }
  }
}

TEST(BoxArmsTest, OtherCharactersAreNoBoxes) {
  for (const char32_t character : {U' ', U'A', U'=', U'█', U'Ж', U'\u2501', U'\u256D'}) {
    EXPECT_FALSE(BoxArmsOf(character)) << static_cast<unsigned>(character);
  }
}

TEST(BlockTest, BlocksCoverTheirPartOfTheCell) {
  EXPECT_DOUBLE_EQ(BlockOf(U'▄')->top, 0.5);
  EXPECT_DOUBLE_EQ(BlockOf(U'▐')->left, 0.5);
  EXPECT_DOUBLE_EQ(BlockOf(U'▒')->opacity, 0.5);
  EXPECT_DOUBLE_EQ(BlockOf(U'█')->width * BlockOf(U'█')->height, 1);
  EXPECT_FALSE(BlockOf(U'■'));
}

}  // namespace
}  // namespace stentor::screenshot
