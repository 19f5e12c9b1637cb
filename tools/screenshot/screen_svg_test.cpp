#include "screen_svg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace stentor::screenshot {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A small screen with text written into it in one attribute.
ScreenImage Screen(int cols, int rows) {
  return ScreenImage(cols, rows);
}
void Put(ScreenImage& image, int row, int col, std::u32string_view text, std::uint8_t attribute) {
  for (const char32_t c : text) image.At(row, col++) = ImageCell{c, attribute};
}

std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(XmlTextTest, SpecialsAsEntitiesAndUnusableCodePointsReplaced) {
  EXPECT_EQ(XmlText(U"a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&apos;");
  EXPECT_EQ(XmlText(U"ДА■"), "ДА■");
  EXPECT_EQ(XmlText(std::u32string{U'\x01', U'\x1b', U'\xFFFE', U'\xD800', char32_t{0x110000}}),
            "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(XmlText(U"\t\n"), "\t\n");
}

TEST(ScreenSvgTest, CellsInTheirVgaColoursAtTheirPlaces) {
  ScreenImage image = Screen(4, 2);
  Put(image, 2, 3, U"Q", 0x1E);  // yellow on blue
  const std::string svg = ScreenSvg(image);
  EXPECT_THAT(svg, HasSubstr("width=\"36\" height=\"36\""));
  EXPECT_THAT(svg,
              HasSubstr("<rect x=\"18\" y=\"18\" width=\"9\" height=\"18\" fill=\"#0000aa\"/>"));
  EXPECT_THAT(svg, HasSubstr("<text x=\"18\" y=\"32\" fill=\"#ffff55\">Q</text>"));
}

TEST(ScreenSvgTest, RunsShareOneRectangleAndOneTextPerColour) {
  ScreenImage image = Screen(10, 1);
  Put(image, 1, 1, U"ABCDEFGHIJ", 0x70);
  Put(image, 1, 6, U"FG", 0x74);  // red on the same grey
  const std::string svg = ScreenSvg(image);
  EXPECT_EQ(Count(svg, "fill=\"#aaaaaa\"/>"), 1u) << svg;
  EXPECT_THAT(svg, HasSubstr("width=\"90\""));
  EXPECT_THAT(svg, HasSubstr("<text x=\"0 9 18 27 36\" y=\"14\" fill=\"#000000\">ABCDE</text>"));
  EXPECT_THAT(svg, HasSubstr("<text x=\"45 54\" y=\"14\" fill=\"#aa0000\">FG</text>"));
  EXPECT_THAT(svg, HasSubstr(">HIJ</text>"));
}

TEST(ScreenSvgTest, BlanksAndBoxLinesAreNoText) {
  ScreenImage image = Screen(6, 1);
  Put(image, 1, 1, U"╒═ A ╕", 0x17);
  const std::string svg = ScreenSvg(image);
  EXPECT_EQ(Count(svg, "<text"), 1u) << svg;
  EXPECT_THAT(svg, HasSubstr(">A</text>"));
  EXPECT_THAT(svg, HasSubstr("<path stroke=\"#aaaaaa\" d=\"M"));
  EXPECT_THAT(svg, Not(HasSubstr("═")));
}

TEST(ScreenSvgTest, MarkupInCellsIsEscaped) {
  ScreenImage image = Screen(3, 1);
  Put(image, 1, 1, U"<&>", 0x07);
  EXPECT_THAT(ScreenSvg(image), HasSubstr(">&lt;&amp;&gt;</text>"));
}

TEST(ScreenSvgTest, BlinkingCellsAndTheCursorBlink) {
  ScreenImage image = Screen(4, 2);
  Put(image, 1, 1, U"AB", 0x8C);
  Put(image, 1, 3, U"CD", 0x0C);
  std::string svg = ScreenSvg(image);
  EXPECT_EQ(Count(svg, "<animate"), 1u);
  EXPECT_THAT(svg, HasSubstr(">AB<animate"));
  EXPECT_THAT(svg, HasSubstr(">CD</text>"));

  image.cursor = ScreenImage::Cursor{2, 2};
  svg = ScreenSvg(image);
  EXPECT_THAT(svg, HasSubstr("<rect x=\"9\" y=\"33\" width=\"9\" height=\"2\" fill=\"#aaaaaa\">"
                             "<animate"));
  image.cursor = ScreenImage::Cursor{3, 1};  // off the screen: not drawn
  EXPECT_EQ(Count(ScreenSvg(image), "<animate"), 1u);
}

TEST(ScreenSvgTest, TitleAndDescriptionAreEscaped) {
  SvgStyle style;
  style.title = "Tom & Jerry's <screen>";
  style.description = "\"8N2!\"\x1b";
  const std::string svg = ScreenSvg(Screen(1, 1), style);
  EXPECT_THAT(svg, HasSubstr("<title>Tom &amp; Jerry&apos;s &lt;screen&gt;</title>"));
  EXPECT_THAT(svg, HasSubstr("<desc>&quot;8N2!&quot;</desc>"));
  EXPECT_THAT(ScreenSvg(Screen(1, 1)), Not(HasSubstr("<desc>")));
}

}  // namespace
}  // namespace stentor::screenshot
