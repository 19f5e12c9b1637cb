#include "cell_graphics.h"

#include <array>

namespace stentor::screenshot {
namespace {

// Short names for the table below: no line, a single line, a double line.
constexpr Stroke kN = Stroke::kNone;
constexpr Stroke kS = Stroke::kSingle;
constexpr Stroke kD = Stroke::kDouble;

struct BoxEntry {
  char32_t character;
  BoxArms arms;  // up, down, left, right
};

// Every box-drawing character of code page 866, 0xB3 to 0xDA.
constexpr std::array<BoxEntry, 40> kBoxCharacters = {{
    {U'│', {kS, kS, kN, kN}}, {U'┤', {kS, kS, kS, kN}}, {U'╡', {kS, kS, kD, kN}},
    {U'╢', {kD, kD, kS, kN}}, {U'╖', {kN, kD, kS, kN}}, {U'╕', {kN, kS, kD, kN}},
    {U'╣', {kD, kD, kD, kN}}, {U'║', {kD, kD, kN, kN}}, {U'╗', {kN, kD, kD, kN}},
    {U'╝', {kD, kN, kD, kN}}, {U'╜', {kD, kN, kS, kN}}, {U'╛', {kS, kN, kD, kN}},
    {U'┐', {kN, kS, kS, kN}}, {U'└', {kS, kN, kN, kS}}, {U'┴', {kS, kN, kS, kS}},
    {U'┬', {kN, kS, kS, kS}}, {U'├', {kS, kS, kN, kS}}, {U'─', {kN, kN, kS, kS}},
    {U'┼', {kS, kS, kS, kS}}, {U'╞', {kS, kS, kN, kD}}, {U'╟', {kD, kD, kN, kS}},
    {U'╚', {kD, kN, kN, kD}}, {U'╔', {kN, kD, kN, kD}}, {U'╩', {kD, kN, kD, kD}},
    {U'╦', {kN, kD, kD, kD}}, {U'╠', {kD, kD, kN, kD}}, {U'═', {kN, kN, kD, kD}},
    {U'╬', {kD, kD, kD, kD}}, {U'╧', {kS, kN, kD, kD}}, {U'╨', {kD, kN, kS, kS}},
    {U'╤', {kN, kS, kD, kD}}, {U'╥', {kN, kD, kS, kS}}, {U'╙', {kD, kN, kN, kS}},
    {U'╘', {kS, kN, kN, kD}}, {U'╒', {kN, kS, kN, kD}}, {U'╓', {kN, kD, kN, kS}},
    {U'╫', {kD, kD, kS, kS}}, {U'╪', {kS, kS, kD, kD}}, {U'┘', {kS, kN, kS, kN}},
    {U'┌', {kN, kS, kN, kS}},
}};

struct BlockEntry {
  char32_t character;
  Block block;
};

constexpr std::array<BlockEntry, 8> kBlockCharacters = {{
    {U'█', {0, 0, 1, 1, 1}},
    {U'▄', {0, 0.5, 1, 0.5, 1}},
    {U'▌', {0, 0, 0.5, 1, 1}},
    {U'▐', {0.5, 0, 0.5, 1, 1}},
    {U'▀', {0, 0, 1, 0.5, 1}},
    {U'░', {0, 0, 1, 1, 0.25}},
    {U'▒', {0, 0, 1, 1, 0.5}},
    {U'▓', {0, 0, 1, 1, 0.75}},
}};

// The arms by direction, in the order up, down, left, right.
enum Arm { kUp, kDown, kLeft, kRight };
constexpr std::array<double, 4> kDirX = {0, 0, -1, 1};
constexpr std::array<double, 4> kDirY = {-1, 1, 0, 0};
constexpr std::array<Arm, 4> kOpposite = {kDown, kUp, kRight, kLeft};

struct Sides {
  Arm first;
  Arm second;
};
constexpr Sides SidesOf(Arm arm) {
  return arm == kUp || arm == kDown ? Sides{kLeft, kRight} : Sides{kUp, kDown};
}

class ArmGeometry {
 public:
  ArmGeometry(const BoxArms& arms, double cellWidth, double cellHeight, double gap)
      : strokes_{arms.up, arms.down, arms.left, arms.right},
        halfSize_{cellHeight / 2, cellHeight / 2, cellWidth / 2, cellWidth / 2},
        gap_(gap) {}

  void Add(Arm arm, std::vector<Segment>& out) const {
    if (strokes_[arm] == Stroke::kSingle) {
      out.push_back(Line(arm, 0, SingleStart(arm)));
    } else if (strokes_[arm] == Stroke::kDouble) {
      const Sides sides = SidesOf(arm);
      out.push_back(Line(arm, Offset(sides.first), DoubleStart(arm, sides.first, sides.second)));
      out.push_back(Line(arm, Offset(sides.second), DoubleStart(arm, sides.second, sides.first)));
    }
  }

 private:
  bool Is(Arm arm, Stroke stroke) const { return strokes_[arm] == stroke; }
  // The signed distance of a line on the given side from the arm's centre line.
  double Offset(Arm side) const { return side == kLeft || side == kUp ? -gap_ : gap_; }

  // Where a single arm starts, measured along it from the centre: at the centre when the line
  // runs on through; at the near line of a double line it meets from one side (a T); at the
  // far line of a double corner it turns into.
  double SingleStart(Arm arm) const {
    if (!Is(kOpposite[arm], Stroke::kNone)) return 0;
    const Sides sides = SidesOf(arm);
    const bool first = Is(sides.first, Stroke::kDouble);
    const bool second = Is(sides.second, Stroke::kDouble);
    if (first && second) return gap_;
    if (first || second) return -gap_;
    return 0;
  }

  // Where one of the two lines of a double arm starts: at the line of a double arm on its own
  // side (an inner corner); at the centre when it runs on into a double arm opposite; at the
  // far line of a double arm on the other side (an outer corner); else at the centre.
  double DoubleStart(Arm arm, Arm side, Arm otherSide) const {
    if (Is(side, Stroke::kDouble)) return gap_;
    if (Is(kOpposite[arm], Stroke::kDouble)) return 0;
    if (Is(otherSide, Stroke::kDouble)) return -gap_;
    return 0;
  }

  // A line along the arm, `offset` across it, from `start` to the cell's edge.
  Segment Line(Arm arm, double offset, double start) const {
    const double acrossX = kDirY[arm] != 0 ? offset : 0;
    const double acrossY = kDirX[arm] != 0 ? offset : 0;
    return Segment{acrossX + kDirX[arm] * start, acrossY + kDirY[arm] * start,
                   acrossX + kDirX[arm] * halfSize_[arm], acrossY + kDirY[arm] * halfSize_[arm]};
  }

  std::array<Stroke, 4> strokes_;
  std::array<double, 4> halfSize_;
  double gap_;
};

}  // namespace

std::optional<BoxArms> BoxArmsOf(char32_t character) {
  for (const BoxEntry& entry : kBoxCharacters) {
    if (entry.character == character) return entry.arms;
  }
  return std::nullopt;
}

std::vector<Segment> BoxSegments(const BoxArms& arms, double cellWidth, double cellHeight,
                                 double gap) {
  const ArmGeometry geometry(arms, cellWidth, cellHeight, gap);
  std::vector<Segment> segments;
  for (const Arm arm : {kUp, kDown, kLeft, kRight}) geometry.Add(arm, segments);
  return segments;
}

std::optional<Block> BlockOf(char32_t character) {
  for (const BlockEntry& entry : kBlockCharacters) {
    if (entry.character == character) return entry.block;
  }
  return std::nullopt;
}

}  // namespace stentor::screenshot
