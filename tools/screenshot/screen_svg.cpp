#include "screen_svg.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "cell_graphics.h"
#include "vga_palette.h"

namespace stentor::screenshot {
namespace {

constexpr std::uint8_t kForegroundBits = 0x0F;
constexpr std::uint8_t kBackgroundBits = 0x70;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr int kBackgroundShift = 4;
constexpr int kBlack = 0;

constexpr double kLineWidth = 1.5;
constexpr double kDoubleLineGap = 2;  // from the centre line to each of a double line's lines
constexpr double kCursorHeight = 2;

constexpr const char* kFontFamily =
    "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, 'Courier New', monospace";
// Blinking as the PC blinks: on and off, about twice a second.
constexpr const char* kBlink =
    "<animate attributeName=\"visibility\" values=\"visible;hidden\" dur=\"0.53s\" "
    "calcMode=\"discrete\" repeatCount=\"indefinite\"/>";

int Foreground(const ImageCell& cell) {
  return cell.attribute & kForegroundBits;
}
int Background(const ImageCell& cell) {
  return (cell.attribute & kBackgroundBits) >> kBackgroundShift;
}
bool Blinks(const ImageCell& cell) {
  return (cell.attribute & kBlinkBit) != 0;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

bool XmlCarries(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-8 text with the five XML specials as entities and control bytes dropped.
std::string EscapeUtf8(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      out.push_back(c);
    }
  }
  return out;
}

// Draws the screen layer by layer: backgrounds, lines, blocks, text, cursor.
class SvgWriter {
 public:
  SvgWriter(const ScreenImage& image, const SvgStyle& style) : image_(image), style_(style) {}

  std::string Write() {
    Header();
    Backgrounds();
    BoxLines();
    Blocks();
    Texts();
    CursorMark();
    out_ << "</svg>\n";
    return out_.str();
  }

 private:
  double X(int col) const { return (col - 1) * style_.cellWidth; }
  double Y(int row) const { return (row - 1) * style_.cellHeight; }
  static bool Drawn(char32_t c) { return BoxArmsOf(c) || BlockOf(c); }
  static bool Blank(char32_t c) { return c == U' ' || c == 0 || c == 0xA0; }

  void Header() {
    const std::string width = Number(image_.cols * style_.cellWidth);
    const std::string height = Number(image_.rows * style_.cellHeight);
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
         << height << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    if (!style_.title.empty()) {
      out_ << "<title>" << EscapeUtf8(style_.title) << "</title>\n";
    }
    if (!style_.description.empty()) {
      out_ << "<desc>" << EscapeUtf8(style_.description) << "</desc>\n";
    }
    out_ << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\""
         << HexColour(kBlack) << "\"/>\n";
  }

  // One rectangle for each run of cells of the same background along a row.
  void Backgrounds() {
    out_ << "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 1; row <= image_.rows; ++row) {
      int col = 1;
      while (col <= image_.cols) {
        const int colour = Background(image_.At(row, col));
        int end = col;
        while (end < image_.cols && Background(image_.At(row, end + 1)) == colour) ++end;
        if (colour != kBlack) {
          out_ << "<rect x=\"" << Number(X(col)) << "\" y=\"" << Number(Y(row)) << "\" width=\""
               << Number((end - col + 1) * style_.cellWidth) << "\" height=\""
               << Number(style_.cellHeight) << "\" fill=\"" << HexColour(colour) << "\"/>\n";
        }
        col = end + 1;
      }
    }
    out_ << "</g>\n";
  }

  // The box-drawing characters as one path per colour.
  void BoxLines() {
    std::map<int, std::string> paths;
    for (int row = 1; row <= image_.rows; ++row) {
      for (int col = 1; col <= image_.cols; ++col) {
        const ImageCell& cell = image_.At(row, col);
        const std::optional<BoxArms> arms = BoxArmsOf(cell.character);
        if (!arms) continue;
        const double centreX = X(col) + style_.cellWidth / 2;
        const double centreY = Y(row) + style_.cellHeight / 2;
        std::string& path = paths[Foreground(cell)];
        for (const Segment& s :
             BoxSegments(*arms, style_.cellWidth, style_.cellHeight, kDoubleLineGap)) {
          path += "M" + Number(centreX + s.x1) + " " + Number(centreY + s.y1) + "L" +
                  Number(centreX + s.x2) + " " + Number(centreY + s.y2);
        }
      }
    }
    if (paths.empty()) return;
    out_ << "<g fill=\"none\" stroke-width=\"" << Number(kLineWidth)
         << "\" stroke-linecap=\"square\">\n";
    for (const auto& [colour, path] : paths) {
      out_ << "<path stroke=\"" << HexColour(colour) << "\" d=\"" << path << "\"/>\n";
    }
    out_ << "</g>\n";
  }

  void Blocks() {
    for (int row = 1; row <= image_.rows; ++row) {
      for (int col = 1; col <= image_.cols; ++col) {
        const ImageCell& cell = image_.At(row, col);
        const std::optional<Block> block = BlockOf(cell.character);
        if (!block) continue;
        out_ << "<rect x=\"" << Number(X(col) + block->left * style_.cellWidth) << "\" y=\""
             << Number(Y(row) + block->top * style_.cellHeight) << "\" width=\""
             << Number(block->width * style_.cellWidth) << "\" height=\""
             << Number(block->height * style_.cellHeight) << "\" fill=\""
             << HexColour(Foreground(cell)) << "\"";
        if (block->opacity < 1) out_ << " fill-opacity=\"" << Number(block->opacity) << "\"";
        out_ << "/>\n";
      }
    }
  }

  // One text element for each run of visible characters of the same colour along a row, each
  // character placed at its cell so that columns stay aligned in any font.
  void Texts() {
    out_ << "<g font-family=\"" << kFontFamily << "\" font-size=\"" << Number(style_.fontSize)
         << "\">\n";
    for (int row = 1; row <= image_.rows; ++row) {
      int col = 1;
      while (col <= image_.cols) {
        const ImageCell& first = image_.At(row, col);
        if (Blank(first.character) || Drawn(first.character)) {
          ++col;
          continue;
        }
        int end = col;
        while (end < image_.cols && SameRun(first, image_.At(row, end + 1))) ++end;
        TextRun(row, col, end);
        col = end + 1;
      }
    }
    out_ << "</g>\n";
  }

  static bool SameRun(const ImageCell& first, const ImageCell& next) {
    return !Blank(next.character) && !Drawn(next.character) &&
           Foreground(next) == Foreground(first) && Blinks(next) == Blinks(first);
  }

  void TextRun(int row, int col, int end) {
    std::string xs;
    std::u32string characters;
    for (int c = col; c <= end; ++c) {
      if (!xs.empty()) xs += ' ';
      xs += Number(X(c));
      characters.push_back(image_.At(row, c).character);
    }
    const ImageCell& first = image_.At(row, col);
    out_ << "<text x=\"" << xs << "\" y=\"" << Number(Y(row) + style_.baseline) << "\" fill=\""
         << HexColour(Foreground(first)) << "\">" << XmlText(characters)
         << (Blinks(first) ? kBlink : "") << "</text>\n";
  }

  void CursorMark() {
    if (!image_.cursor) return;
    const auto [row, col] = *image_.cursor;
    if (row < 1 || row > image_.rows || col < 1 || col > image_.cols) return;
    out_ << "<rect x=\"" << Number(X(col)) << "\" y=\""
         << Number(Y(row) + style_.cellHeight - kCursorHeight - 1) << "\" width=\""
         << Number(style_.cellWidth) << "\" height=\"" << Number(kCursorHeight) << "\" fill=\""
         << HexColour(Foreground(image_.At(row, col))) << "\">" << kBlink << "</rect>\n";
  }

  const ScreenImage& image_;
  const SvgStyle& style_;
  std::ostringstream out_;
};

}  // namespace

std::string XmlText(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      case U'\'':
        out += "&apos;";
        break;
      default:
        AppendUtf8(out, XmlCarries(c) ? c : U'\uFFFD');
    }
  }
  return out;
}

std::string ScreenSvg(const ScreenImage& image, const SvgStyle& style) {
  return SvgWriter(image, style).Write();
}

}  // namespace stentor::screenshot
