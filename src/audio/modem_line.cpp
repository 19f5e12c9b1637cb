#include "audio/modem_line.h"

#include "audio/line_frame.h"

namespace stentor {
namespace {

constexpr std::string_view kAbsent = "absent";
constexpr std::string_view kLost = "lost";

}  // namespace

ModemLine::ModemLine(std::string name, const ModemSettings& settings,
                     std::unique_ptr<AudioEndpoint> audio, std::unique_ptr<Ptt> ptt,
                     std::string setupProblem)
    : name_(std::move(name)),
      settings_(settings),
      audio_(std::move(audio)),
      ptt_(std::move(ptt)),
      setupProblem_(std::move(setupProblem)),
      timer_(audio_->WakePeriod()) {
  if (setupProblem_.empty() && !settings_.problem.empty()) setupProblem_ = settings_.problem;
}

ModemLine::~ModemLine() {
  Close();
}

void ModemLine::Fail(const std::string& note, const std::string& text) {
  problem_ = {note, text};
}

bool ModemLine::Usable() {
  std::string why;
  if (!setupProblem_.empty()) {
    Fail(std::string(kAbsent), setupProblem_);
    return false;
  }
  if (!audio_->Usable(&why)) {
    Fail(std::string(kAbsent), why);
    return false;
  }
  if (!ptt_->Usable(&why)) {
    Fail(std::string(kAbsent), "PTT: " + why);
    return false;
  }
  problem_ = {};
  return true;
}

bool ModemLine::Open(const LineSettings& settings, ModemWires wires) {
  if (open_) return true;
  if (!setupProblem_.empty()) {
    Fail(std::string(kAbsent), setupProblem_);
    return false;
  }
  std::string why;
  if (!ptt_->Open(&why)) {
    Fail(std::string(kAbsent), "PTT: " + why);
    return false;
  }
  if (!audio_->Open(&why)) {
    ptt_->Close();
    Fail(std::string(kAbsent), why);
    return false;
  }
  problem_ = {};
  open_ = true;
  line_ = settings;
  Build();
  takenAt_.reset();
  stepAt_.reset();
  SetWires(wires);
  UpdateWaking();
  return true;
}

void ModemLine::Close() {
  if (!open_) return;
  Key(false);
  ptt_->Close();
  audio_->Close();
  timer_.Stop();
  waking_ = false;
  open_ = false;
  playing_ = false;
  wires_ = {};
  input_.clear();
  demodulator_.reset();
  modulator_.reset();
}

void ModemLine::Lose(const std::string& text) {
  Close();
  Fail(std::string(kLost), text);
}

void ModemLine::Build() {
  const CharacterFrame frame = FrameFor(line_);
  demodulator_ = std::make_unique<AfskDemodulator>(AfskDemodulator::Setup{
      .sampleRate = audio_->SampleRate(), .tones = settings_.Tones(), .frame = frame});
  if (!modulator_) {
    modulator_ =
        std::make_unique<AfskModulator>(audio_->SampleRate(), settings_.Tones(), settings_.txLevel);
  }
  modulator_->SetFrame(frame);
}

void ModemLine::Configure(const LineSettings& settings) {
  if (!open_ || settings == line_) return;
  line_ = settings;
  Build();
}

void ModemLine::SetWires(ModemWires wires) {
  wires_ = wires;
  if (open_ && wires.rts) Key(true);
  if (open_) UpdateWaking();
}

ModemInputs ModemLine::Inputs() {
  if (!open_) return {};
  return {.cts = wires_.rts,
          .dsr = wires_.dtr,
          .ri = false,
          .dcd = demodulator_ && demodulator_->SignalPresent()};
}

void ModemLine::Key(bool keyed) {
  if (keyed == pttOn_) return;
  std::string why;
  if (!ptt_->Set(keyed, &why)) {
    pttOn_ = false;
    if (open_) Lose("PTT: " + why);
    return;
  }
  pttOn_ = keyed;
}

void ModemLine::CatchUp(Micros now) {
  if (!open_) return;
  ReceiveWhenDue(now, waking_ && timer_.Drain() > 0);
  if (open_) Transmit(now);
  if (open_) UpdateWaking();
}

void ModemLine::CatchUpBusy(Micros now) {
  // The many services of a busy pass take no audio in small pieces: only once a period has
  // passed (then the timer's expiry is taken too, or the next rest would end at once).
  if (!open_) return;
  ReceiveWhenDue(now, false);
  if (open_) Transmit(now);
  if (open_) UpdateWaking();
}

void ModemLine::ReceiveWhenDue(Micros now, bool woken) {
  const bool due = !takenAt_ || now - *takenAt_ >= timer_.Period() || now < *takenAt_;
  if (!woken && !due) return;
  if (!woken && waking_) timer_.Drain();
  takenAt_ = now;
  ReceiveAudio(now);
}

void ModemLine::ReceiveAudio(Micros now) {
  const Micros step = audio_->Step();
  if (step == 0 || !stepAt_ || now < *stepAt_) {
    stepAt_ = now;
    ReceiveStep(now);
    return;
  }
  while (open_ && audio_->Receiving() && *stepAt_ + step <= now) {
    *stepAt_ += step;
    ReceiveStep(*stepAt_);
  }
}

void ModemLine::ReceiveStep(Micros now) {
  if (!audio_->Receiving()) return;
  samples_.clear();
  std::string why;
  if (!audio_->Receive(now, samples_, &why)) {
    Lose(why);
    return;
  }
  if (samples_.empty()) return;
  demodulator_->Feed(samples_);
  for (const std::uint8_t byte : demodulator_->TakeBytes()) {
    if (input_.size() < kInputLimit) input_.push_back(byte);
  }
}

void ModemLine::Transmit(Micros now) {
  const bool sending = wires_.rts || modulator_->Backlog() > 0;
  if (sending) {
    Key(true);
    if (!open_) return;
    samples_.resize(audio_->PlayWanted(now));
    modulator_->Generate(samples_, wires_.rts);
    std::string why;
    if (!audio_->Play(samples_, &why)) {
      Lose(why);
      return;
    }
    playing_ = true;
    return;
  }
  if (playing_ && audio_->Played(now)) {
    audio_->PlayStopped();
    playing_ = false;
    Key(false);
  }
  if (!playing_) Key(false);
}

void ModemLine::Send(std::uint8_t byte) {
  if (!open_ || !wires_.rts) return;
  modulator_->Queue(static_cast<std::uint8_t>(byte & ((1u << line_.dataBits) - 1)));
}

std::optional<std::uint8_t> ModemLine::Receive() {
  if (input_.empty()) return std::nullopt;
  const std::uint8_t byte = input_.front();
  input_.pop_front();
  return byte;
}

void ModemLine::UpdateWaking() {
  const bool sending = wires_.rts || playing_ || (modulator_ && modulator_->Backlog() > 0);
  const bool wanted = audio_->Receiving() || sending;
  timer_.SetPeriod(sending ? audio_->SendingWakePeriod() : audio_->WakePeriod());
  if (wanted == waking_) return;
  waking_ = wanted;
  if (wanted) {
    timer_.Start();
  } else {
    timer_.Stop();
  }
}

std::size_t ModemLine::OutputBacklog() {
  return modulator_ ? modulator_->Backlog() : 0;
}

}  // namespace stentor
