#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lines/line.h"

namespace stentor {

// A line that a test plays: it keeps everything the UART does to it (opens, settings, modem
// wires, bytes sent) and delivers the bytes the test feeds. It has no timing of its own
// unless made timed, when it hands its bytes over as fast as the UART takes them, as a
// serial device does.
class TestLine final : public Line {
 public:
  void Feed(std::string_view bytes);
  void SetTimed(bool timed) { timed_ = timed; }
  // The line is not there: Usable is false and opens fail with this note and problem.
  void MakeAbsent(std::string note, std::string problem);
  // The line goes away while open, as an unplugged device does.
  void Lose();
  void SetBacklog(std::size_t bytes) { backlog_ = bytes; }
  void SetInputs(ModemInputs inputs) { inputs_ = inputs; }
  // The inputs cost a system call to read, as a serial device's do.
  void SetInputsCostly(bool costly) { inputsCostly_ = costly; }
  // How often the inputs were read.
  int InputReads() const { return inputReads_; }

  const std::string& Sent() const { return sent_; }
  // Every setting the line took, at opens and reconfigurations, in order.
  const std::vector<LineSettings>& Settings() const { return settings_; }
  // Every change of the modem wires, the state at each open included, in order.
  const std::vector<ModemWires>& WireChanges() const { return wireChanges_; }
  ModemWires Wires() const { return wires_; }
  int Opens() const { return opens_; }
  int Closes() const { return closes_; }

  bool Usable() override { return !absent_; }
  bool Open(const LineSettings& settings, ModemWires wires) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Configure(const LineSettings& settings) override;
  void SetWires(ModemWires wires) override;
  ModemInputs Inputs() override {
    ++inputReads_;
    return open_ ? inputs_ : ModemInputs{};
  }
  bool InputsCostly() const override { return inputsCostly_; }

  void CatchUp(Micros) override {}
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  bool InputPending() const override { return open_ && !input_.empty(); }
  bool Untimed() const override { return !timed_; }
  std::size_t OutputBacklog() override { return open_ ? backlog_ : 0; }

  std::string StatusNote() const override { return note_; }
  std::string Problem() const override { return problem_; }

 private:
  bool timed_ = false;
  bool absent_ = false;
  bool open_ = false;
  int opens_ = 0;
  int closes_ = 0;
  ModemWires wires_;
  ModemInputs inputs_;
  bool inputsCostly_ = false;
  int inputReads_ = 0;
  std::size_t backlog_ = 0;
  std::deque<std::uint8_t> input_;
  std::string sent_;
  std::vector<LineSettings> settings_;
  std::vector<ModemWires> wireChanges_;
  std::string note_;
  std::string problem_;
  std::string absentNote_;
  std::string absentProblem_;
};

}  // namespace stentor
