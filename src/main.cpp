#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/com_wiring_reader.h"
#include "config/configuration_file.h"
#include "config/modem_settings_reader.h"
#include "decode/decode_recording.h"
#include "modem_loader.h"
#include "platform/clock.h"
#include "platform/com_ports.h"
#include "platform/pc.h"
#include "platform/terminal/shown_text.h"
#include "platform/terminal/terminal.h"
#include "shell/program.h"

namespace {

constexpr std::string_view kUsage =
    "usage: stentor [--version | --help]\n"
    "       stentor --decode FILE [--mark HZ] [--shift HZ] [--reverse on|off] [--baud N]\n"
    "               [--unshift on|off]\n";
constexpr std::string_view kHelp =
    "Stentor: a full-screen RTTY terminal.\n"
    "Run it with no arguments in the directory that holds stentor.INI.\n"
    "Keys: F1/F2 calls, F3 Cyrillic shift, F4 Baudot/ASCII, F5 log a contact,\n"
    "      F9 log the received text, F10 PTT,\n"
    "      Ctrl-F1..F6 speed, Alt-F1..F5 macros, Del clear, Alt-X exit.\n"
    "--decode FILE prints the text of an RTTY recording as the receive window would show\n"
    "it; tones from [modem] and unshift from [rtty] of stentor.INI unless given.\n"
    "See the README or stentor(1) for the configuration keys.\n";

// What the COM ports are wired to, and the [modem] settings a sound-card modem line runs with.
struct Wiring {
  stentor::ComWiring ports;
  stentor::ModemSettings modem;
};

// The wiring from the configuration; none without it.
Wiring ReadWiring(const stentor::ConfigurationFile& configuration) {
  if (!configuration.Read()) return {};
  return {stentor::ReadComWiring(configuration.Ini()),
          stentor::ReadModemSettings(configuration.Ini())};
}

// A line for the user's normal screen (or stderr): control characters from the configuration
// or a device's name must not reach the terminal.
void PrintLine(std::FILE* to, std::string_view text) {
  const std::string shown = stentor::ShownText(text) + "\n";
  std::fwrite(shown.data(), 1, shown.size(), to);
}

int RunProgram() {
  stentor::SystemClock clock;
  stentor::Pc pc(clock, std::filesystem::current_path());
  // Read once, before anything is opened; a file that cannot be read is reported by the
  // program's own start-up.
  const stentor::ConfigurationFile configuration(pc.DosServices());
  const Wiring wiring = ReadWiring(configuration);
  const auto ports = stentor::ComPorts::Wire(pc, wiring.ports, [&wiring](std::string_view line) {
    std::string error;
    return stentor::LoadModemLine(line, wiring.modem, &error);
  });
  std::unique_ptr<stentor::Terminal> terminal;
  try {
    stentor::TerminalOptions options;
    options.endWithinSeconds = 1;
    terminal = stentor::Terminal::Open(pc, options);
  } catch (const stentor::TerminalError& error) {
    PrintLine(stderr, std::string("stentor: ") + error.what());
    return 1;
  }
  terminal->ShowNotice(configuration.Notices());
  stentor::Program program(
      pc, [&ports](int index) { return ports->StatusNote(index); }, &configuration,
      [&ports, &program] { return ports->RadioFrequencyMhz(program.Serial().PortIndex()); });
  stentor::ProgramEnd end;
  try {
    program.Run();
  } catch (const stentor::ProgramEnd& e) {
    end = e;
  }
  if (const auto late = pc.DosServices().RunExitChain(); late && end.report.empty()) end = *late;
  terminal->Restore();
  if (!end.report.empty()) PrintLine(stdout, end.report);
  // Only the port the program used was ever opened; a problem with it is worth a line.
  const std::string problem =
      program.PortUsed() ? ports->Problem(program.Serial().PortIndex()) : std::string();
  if (!problem.empty()) PrintLine(stdout, problem);
  std::fflush(stdout);
  return end.code;
}

}  // namespace

// --decode: the received text on standard output; status 0 at the end of the recording, 1 with
// a one-line message when it cannot be read, 2 for arguments that are not the command's.
int Decode(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 2, argv + argc);
  std::string problem;
  const auto options = stentor::ParseDecodeOptions(arguments, &problem);
  if (!options) {
    PrintLine(stderr, "stentor: " + problem);
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const bool decoded = stentor::ModuleDecodeRecording(
      *options, std::filesystem::current_path(),
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }, &problem);
  std::fflush(stdout);
  if (!decoded) {
    PrintLine(stderr, "stentor: " + problem);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (arg == "--decode") {
      try {
        return Decode(argc, argv);
      } catch (const std::exception& error) {
        PrintLine(stderr, std::string("stentor: ") + error.what());
        return 1;
      }
    }
    if (argc == 2 && arg == "--version") {
      std::printf("stentor %s\n", STENTOR_VERSION);
      return 0;
    }
    if (argc == 2 && arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      std::fputs(kHelp.data(), stdout);
      return 0;
    }
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  // A file-size limit must not end the program: the write fails instead, and the log's own
  // failure handling takes over.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return RunProgram();
  } catch (const std::exception& error) {
    // Nothing the program does should get here (a vanished working directory can); the
    // terminal and the port have been put back by their destructors.
    PrintLine(stderr, std::string("stentor: ") + error.what());
    return 1;
  }
}
