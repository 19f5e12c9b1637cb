#include "platform/lines/network/rfc2217_line.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace stentor {
namespace {

std::string Named(std::string_view wiring, std::string_view reason) {
  return std::string(wiring) + ": " + std::string(reason);
}

}  // namespace

Rfc2217Line::Rfc2217Line(std::string wiring)
    : wiring_(std::move(wiring)), address_(ParseNetworkAddress(wiring_)) {}

Rfc2217Line::~Rfc2217Line() {
  Close();
  TearDown();
}

bool Rfc2217Line::Usable() {
  if (address_) return true;
  problem_ = {"absent", Named(wiring_, "not a network port (rfc2217://HOST:PORT)")};
  return false;
}

bool Rfc2217Line::Open(const LineSettings& settings, ModemWires wires) {
  if (IsOpen()) return true;
  if (!Usable()) return false;
  problem_ = {};
  settings_ = settings;
  wires_ = wires;
  open_ = true;
  pacer_.Start(now_, CharacterTime(settings));
  if (KeptConnectionUp()) {
    session_->Resume(settings, wires);
    Flush();
    return IsOpen();
  }
  TearDown();
  deadline_ = 0;
  session_ = std::make_unique<ComPortSession>();
  session_->Start(settings, wires);
  lookup_.Start(*address_);
  Advance(0);  // a numeric address starts connecting now
  return IsOpen();
}

bool Rfc2217Line::KeptConnectionUp() {
  if (session_ == nullptr || !Connected()) return false;
  std::array<std::uint8_t, 512> buffer{};
  while (true) {
    const ssize_t got = stream_.Read(buffer);
    if (got > 0) {
      session_->FromServer(std::span(buffer).first(static_cast<std::size_t>(got)));
      session_->Received().clear();
      continue;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR) && session_->ProtocolError().empty();
  }
}

void Rfc2217Line::Close() {
  if (!IsOpen()) return;
  open_ = false;
  if (!Connected()) return TearDown();
  session_->Finish();
  if (session_->HasOutput()) stream_.Write(session_->TakeOutput());
  if (!stream_.Flush()) TearDown();
}

void Rfc2217Line::TearDown() {
  lookup_.Cancel();
  stream_.Close();
  session_.reset();
}

void Rfc2217Line::Fail(std::string note, std::string_view reason) {
  problem_ = {std::move(note), Named(wiring_, reason)};
  open_ = false;
  stream_.Fail(0);
  TearDown();
}

void Rfc2217Line::FailWithError(int error, bool connected) {
  if (connected) {
    const char* reason = error == 0 ? "connection closed by the server" : std::strerror(error);
    return Fail("lost", std::string("lost: ") + reason);
  }
  if (error == ECONNREFUSED) {
    return Fail("refused", "connection refused (is the serial port server running there?)");
  }
  Fail("absent", std::strerror(error));
}

void Rfc2217Line::Configure(const LineSettings& settings) {
  settings_ = settings;
  pacer_.SetCharacterTime(CharacterTime(settings));
  if (!IsOpen()) return;
  session_->Configure(settings);
  Flush();
}

void Rfc2217Line::SetWires(ModemWires wires) {
  wires_ = wires;
  if (!IsOpen()) return;
  session_->SetWires(wires);
  Flush();
}

ModemInputs Rfc2217Line::Inputs() {
  return IsOpen() ? session_->Inputs() : ModemInputs{};
}

void Rfc2217Line::CatchUp(Micros now) {
  now_ = now;
  pacer_.Advance(now);
  if (!IsOpen()) return;
  if (deadline_ == 0) deadline_ = now + kConnectTimeout;
  Advance(now);
  if (!IsOpen() || !Connected()) return;
  Flush();
  if (IsOpen()) ReadInput();
}

void Rfc2217Line::Advance(Micros now) {
  switch (lookup_.Poll()) {
    case HostLookup::State::Pending:
      if (TimedOut(now)) Fail("absent", "no answer from the name lookup");
      return;
    case HostLookup::State::Failed:
      return Fail("absent", lookup_.Error());
    case HostLookup::State::Found:
      stream_.Connect(lookup_.Addresses());
      lookup_.Cancel();
      break;
    case HostLookup::State::Idle:
      break;
  }
  switch (stream_.Poll()) {
    case TcpStream::State::Connecting:
      if (TimedOut(now)) Fail("absent", "no answer (timed out connecting)");
      return;
    case TcpStream::State::Failed:
      return FailWithError(stream_.Error(), false);
    default:
      return;
  }
}

void Rfc2217Line::ReadInput() {
  std::array<std::uint8_t, 512> buffer{};
  while (IsOpen() && session_->Received().size() < kInputLimit) {
    const ssize_t got = stream_.Read(buffer);
    if (got > 0) {
      session_->FromServer(std::span(buffer).first(static_cast<std::size_t>(got)));
      if (!session_->ProtocolError().empty()) {
        return Fail("lost", "lost: " + session_->ProtocolError());
      }
      Flush();  // the session may have answered a negotiation
      continue;
    }
    if (got == 0) return FailWithError(0, true);
    if (errno != EAGAIN && errno != EINTR) return FailWithError(errno, true);
    return;
  }
}

void Rfc2217Line::Flush() {
  if (!IsOpen()) return;
  if (session_->HasOutput()) stream_.Write(session_->TakeOutput());
  if (!stream_.Flush()) FailWithError(stream_.Error(), true);
}

void Rfc2217Line::Send(std::uint8_t byte) {
  if (!IsOpen()) return;
  session_->SendData(byte);
  Flush();
}

std::optional<std::uint8_t> Rfc2217Line::Receive() {
  if (!InputPending()) return std::nullopt;
  const std::uint8_t byte = session_->Received().front();
  session_->Received().pop_front();
  pacer_.Took();
  return byte;
}

bool Rfc2217Line::InputPending() const {
  return IsOpen() && !session_->Received().empty() && pacer_.Allowed();
}

Micros Rfc2217Line::NextInputAt() const {
  return IsOpen() && !session_->Received().empty() ? pacer_.NextAllowed() : kNoDeadline;
}

int Rfc2217Line::WaitFd() const {
  if (!IsOpen() || session_->Received().size() >= kInputLimit) return -1;
  return stream_.WaitFd();
}

std::size_t Rfc2217Line::OutputBacklog() {
  if (!IsOpen()) return 0;
  return stream_.Unsent() + session_->HeldData();
}

std::optional<LineProblem> Rfc2217Line::Held() const {
  if (!IsOpen() || !Connected()) return std::nullopt;
  if (session_->ControlRefused()) {
    return LineProblem{"refused",
                       Named(wiring_, "the server takes no serial port control (RFC 2217)")};
  }
  LineProblem held = HeldProblem(wiring_, session_->Asked(), session_->Held());
  if (held.note.empty()) return std::nullopt;
  return held;
}

std::string Rfc2217Line::StatusNote() const {
  if (const auto held = Held()) return held->note;
  return problem_.note;
}

std::string Rfc2217Line::Problem() const {
  if (const auto held = Held()) return held->text;
  return problem_.text;
}

}  // namespace stentor
