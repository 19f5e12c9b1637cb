// Runs the real program in a pseudo-terminal with COM1 on a pseudo-terminal line, plays a
// short contact on it and writes the program's screen as an SVG picture with the PC's colours.
//
//   stentor_screenshot [--binary PATH] [--ini PATH] [--text] OUTPUT.svg
//
// --text also prints the screen's rows. Exit code 0 when the picture was written, 1 when the
// program or the contact failed (the screen is shown), 2 for bad arguments.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "contact_steps.h"
#include "example_config.h"
#include "key_sequences.h"
#include "program_on_line.h"
#include "screen_capture.h"
#include "screen_svg.h"
#include "screenshot_contact.h"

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

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScreenImage TakePicture(const Settings& settings) {
  e2e::ProgramOnLine run(settings.binary, e2e::ReadBytes(settings.ini));
  e2e::PtySession& session = run.Session();
  if (!run.FirstScreen()) throw std::runtime_error("no first screen\n" + session.Dump());
  PlayContact(run, kScreenshotContact);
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
