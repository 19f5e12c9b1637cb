#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_endpoint.h"
#include "audio/ptt.h"
#include "audio/wake_timer.h"
#include "modem/afsk_demodulator.h"
#include "modem/afsk_modulator.h"
#include "modem/modem_settings.h"
#include "platform/lines/device_problems.h"
#include "platform/lines/line.h"

namespace stentor {

// The terminal unit in software: a line whose far side is audio. Received audio goes through
// the demodulator at the UART's framing and rate; each character decoded is one received
// byte, when it is decoded (the line has timing of its own). Each byte the UART sends goes
// out as AFSK while RTS is on, the mark tone between characters; PTT follows RTS, and after
// RTS drops it holds until the last character queued has been heard. CTS follows RTS and DSR
// follows DTR, as on a unit that is switched on; DCD is on while a signal is received.
//
// A bad [modem] setting, a PTT that cannot be set up, or audio that is not there leave the
// line unusable (the port is absent); audio or a PTT that fails while open loses the line.
class ModemLine final : public Line {
 public:
  // name: the wiring as written. setupProblem: why the line cannot be used at all ("" for
  // nothing), such as a bad setting.
  ModemLine(std::string name, const ModemSettings& settings, std::unique_ptr<AudioEndpoint> audio,
            std::unique_ptr<Ptt> ptt, std::string setupProblem);
  ~ModemLine() override;
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;

  bool Usable() override;
  bool Open(const LineSettings& settings, ModemWires wires) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Configure(const LineSettings& settings) override;
  void SetWires(ModemWires wires) override;
  ModemInputs Inputs() override;

  void CatchUp(Micros now) override;
  void CatchUpBusy(Micros now) override;
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  bool InputPending() const override { return !input_.empty(); }
  bool Untimed() const override { return false; }
  int WaitFd() const override { return open_ && waking_ ? timer_.Fd() : -1; }
  std::size_t OutputBacklog() override;

  std::string StatusNote() const override { return problem_.note; }
  std::string Problem() const override { return problem_.text; }
  std::optional<double> RadioFrequencyMhz() override {
    return open_ ? ptt_->FrequencyMhz() : std::nullopt;
  }

  const std::string& Name() const { return name_; }
  // Whether the transmitter is keyed now.
  bool PttKeyed() const { return pttOn_; }

 private:
  static constexpr std::size_t kInputLimit = 4096;

  void Fail(const std::string& note, const std::string& text);
  void Lose(const std::string& text);
  void Build();
  void Key(bool keyed);
  // Takes the audio along when the wake timer went off or a period has passed since.
  void ReceiveWhenDue(Micros now, bool woken);
  void ReceiveAudio(Micros now);
  void ReceiveStep(Micros now);
  void Transmit(Micros now);
  // The wake timer runs while audio comes in or goes out, and only then.
  void UpdateWaking();

  std::string name_;
  ModemSettings settings_;
  std::unique_ptr<AudioEndpoint> audio_;
  std::unique_ptr<Ptt> ptt_;
  std::string setupProblem_;
  WakeTimer timer_;
  bool waking_ = false;
  std::optional<Micros> takenAt_;  // when the audio was last taken along
  std::optional<Micros> stepAt_;   // the moment of the last step handed over
  LineProblem problem_;
  bool open_ = false;
  LineSettings line_;
  ModemWires wires_;
  std::unique_ptr<AfskDemodulator> demodulator_;
  std::unique_ptr<AfskModulator> modulator_;
  bool pttOn_ = false;
  bool playing_ = false;
  std::deque<std::uint8_t> input_;
  std::vector<float> samples_;
};

}  // namespace stentor
