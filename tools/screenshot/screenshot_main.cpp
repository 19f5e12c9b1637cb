// Runs the real program in a pseudo-terminal with COM1 on a pseudo-terminal line, plays a
// short contact on it and writes the program's screen as an SVG picture with the PC's colours.
//
//   stentor_screenshot [--binary PATH] [--ini PATH] [--text] OUTPUT.svg
//
// --text also prints the screen's rows. Exit code 0 when the picture was written, 1 when the
// program or the contact failed (the screen is shown), 2 for bad arguments.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "contact_steps.h"
#include "key_sequences.h"
#include "line_pty.h"
#include "pty_session.h"
#include "screen_capture.h"
#include "screen_svg.h"
#include "screenshot_contact.h"
#include "temp_dir.h"

namespace stentor::screenshot {
namespace {

constexpr const char* kUsage =
    "usage: stentor_screenshot [--binary PATH] [--ini PATH] [--text] OUTPUT.svg\n";
constexpr const char* kTitle = "Stentor's screen during a contact";
constexpr const char* kDescription =
    "Made by tools/screenshot.sh from a real run of the program with examples/stentor.INI, "
    "COM1 on a pseudo-terminal that plays the far station. A pseudo-terminal always holds 8 "
    "data bits, so row 2 notes 8N2! where a serial port that does 5N1.5 shows BAUD.";

struct Settings {
  std::string binary = STENTOR_BINARY;
  std::filesystem::path ini = STENTOR_EXAMPLE_INI;
  std::filesystem::path output;
  bool printText = false;
};

[[noreturn]] void Usage(std::string_view problem) {
  std::cerr << "stentor_screenshot: " << problem << "\n" << kUsage;
  std::exit(2);
}

Settings Parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--text") {
      settings.printText = true;
    } else if (arg == "--binary" && i + 1 < argc) {
      settings.binary = argv[++i];
    } else if (arg == "--ini" && i + 1 < argc) {
      settings.ini = argv[++i];
    } else if (arg.starts_with("--")) {
      Usage("unknown option or missing value: " + std::string(arg));
    } else if (settings.output.empty()) {
      settings.output = arg;
    } else {
      Usage("one output file only");
    }
  }
  if (settings.output.empty()) Usage("no output file named");
  return settings;
}

// The whole first screen is drawn: both status rows and the cursor in the transmit window.
bool ScreenUp(e2e::PtySession& session) {
  return session.WaitForText(1, "Alt-X eXit") && session.WaitForText(25, "F1-DXcall") &&
         session.WaitUntil([&] {
           return session.Cursor() == e2e::Position{21, 2};
         });
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The configuration with its "com1=" line (the first) naming the device; throws when there
// is none.
std::string WithCom1(std::string ini, const std::string& device) {
  const std::size_t at = ini.starts_with("com1=") ? 0 : ini.find("\ncom1=");
  if (at == std::string::npos) throw std::runtime_error("the configuration has no com1= line");
  const std::size_t valueStart = ini.find('=', at) + 1;
  const std::size_t valueEnd = ini.find_first_of("\r\n", valueStart);
  return ini.replace(valueStart,
                     valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart,
                     device);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScreenImage TakePicture(const Settings& settings) {
  e2e::TempDir dir("stentor-screenshot");
  e2e::LinePty line;
  dir.WriteIni(WithCom1(ReadFile(settings.ini), line.SlavePath()));
  e2e::PtyOptions options;
  options.binary = settings.binary;
  options.workingDir = dir.Path();
  e2e::PtySession session(options);
  session.Attach(line);
  if (!ScreenUp(session)) throw std::runtime_error("no first screen\n" + session.Dump());
  PlayContact(session, line, kScreenshotContact);
  ScreenImage image = Capture(session);
  if (settings.printText) {
    for (int row = 1; row <= session.Rows(); ++row) std::cout << session.RowText(row) << "\n";
  }
  session.Send(e2e::keys::Alt('x'));
  session.WaitForExit();
  return image;
}

int Run(const Settings& settings) {
  try {
    const ScreenImage image = TakePicture(settings);
    SvgStyle style;
    style.title = kTitle;
    style.description = kDescription;
    WriteFile(settings.output, ScreenSvg(image, style));
  } catch (const std::exception& error) {
    std::cerr << "stentor_screenshot: " << error.what() << "\n";
    return 1;
  }
  std::cout << "stentor_screenshot: wrote " << settings.output.string() << "\n";
  return 0;
}

}  // namespace
}  // namespace stentor::screenshot

int main(int argc, char** argv) {
  return stentor::screenshot::Run(stentor::screenshot::Parse(argc, argv));
}
