#include "tmux_program.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace stentor::bench {
namespace {

// A command's standard output; throws when it cannot be run or fails.
std::string Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::string out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    out.append(buffer.data(), n);
  }
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

// Single quotes for the shell.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

constexpr auto kPollInterval = std::chrono::milliseconds(5);

}  // namespace

TmuxProgram::TmuxProgram(const std::string& binary, const std::filesystem::path& dir, int cols,
                         int rows)
    : socket_("stentor-bench-" + std::to_string(getpid()) + "-" + dir.filename().string()) {
  Tmux("-f /dev/null new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
       " -e LANG=C.UTF-8 -c " + Quoted(dir.string()) + " " + Quoted(binary));
  Tmux("set -g status off");
  programPid_ = std::stoi(Tmux("display -p '#{pane_pid}'"));
  serverPid_ = std::stoi(Tmux("display -p '#{pid}'"));
}

TmuxProgram::~TmuxProgram() {
  try {
    Tmux("kill-server");
  } catch (const std::exception&) {
    // The server has gone already.
  }
}

std::string TmuxProgram::Tmux(const std::string& arguments) const {
  return Output("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

std::string TmuxProgram::Screen() const {
  return Tmux("capture-pane -p");
}

std::string TmuxProgram::Row(int row) const {
  std::istringstream lines(Screen());
  std::string line;
  for (int i = 1; i <= row && std::getline(lines, line); ++i) {
  }
  return line;
}

void TmuxProgram::SendKeys(const std::string& keys) const {
  Tmux("send-keys " + keys);
}

bool TmuxProgram::WaitForText(int row, const std::string& text,
                              std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (Row(row).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

}  // namespace stentor::bench
