#include "support/test_line.h"

namespace stentor {

void TestLine::Feed(std::string_view bytes) {
  for (const char c : bytes) input_.push_back(static_cast<std::uint8_t>(c));
}

void TestLine::MakeAbsent(std::string note, std::string problem) {
  absent_ = true;
  absentNote_ = std::move(note);
  absentProblem_ = std::move(problem);
  note_ = absentNote_;
  problem_ = absentProblem_;
}

void TestLine::Lose() {
  if (!open_) return;
  open_ = false;
  input_.clear();
  note_ = "lost";
  problem_ = "test line: lost";
}

bool TestLine::Open(const LineSettings& settings, ModemWires wires) {
  if (open_) return true;
  ++opens_;
  if (absent_) {
    note_ = absentNote_;
    problem_ = absentProblem_;
    return false;
  }
  open_ = true;
  note_.clear();
  problem_.clear();
  SetWires(wires);
  Configure(settings);
  return true;
}

void TestLine::Close() {
  if (!open_) return;
  ++closes_;
  open_ = false;
}

void TestLine::Configure(const LineSettings& settings) {
  if (open_) settings_.push_back(settings);
}

void TestLine::SetWires(ModemWires wires) {
  if (!open_) return;
  wires_ = wires;
  wireChanges_.push_back(wires);
}

void TestLine::Send(std::uint8_t byte) {
  if (open_) sent_.push_back(static_cast<char>(byte));
}

std::optional<std::uint8_t> TestLine::Receive() {
  if (!open_ || input_.empty()) return std::nullopt;
  const std::uint8_t byte = input_.front();
  input_.pop_front();
  return byte;
}

}  // namespace stentor
