#include "platform/lines/network/com_port_session.h"

#include <cstddef>
// after cstddef, which it needs
#include <libtelnet.h>

#include <array>

#include "platform/lines/network/rfc2217_codes.h"

namespace stentor {
namespace {

using rfc2217::Command;

constexpr std::array<telnet_telopt_t, 4> kOptions{{
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {rfc2217::kComPortOption, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
}};

// Data held during a pause beyond this is dropped, as a full UART buffer would.
constexpr std::size_t kHeldLimit = 4096;

std::uint8_t Code(Command command) {
  return static_cast<std::uint8_t>(command);
}

std::uint8_t ParityValue(LineParity parity) {
  switch (parity) {
    case LineParity::Odd:
      return rfc2217::kParityOdd;
    case LineParity::Even:
      return rfc2217::kParityEven;
    case LineParity::Mark:
      return rfc2217::kParityMark;
    case LineParity::Space:
      return rfc2217::kParitySpace;
    case LineParity::None:
      break;
  }
  return rfc2217::kParityNone;
}

std::optional<LineParity> ParityOf(std::uint8_t value) {
  switch (value) {
    case rfc2217::kParityNone:
      return LineParity::None;
    case rfc2217::kParityOdd:
      return LineParity::Odd;
    case rfc2217::kParityEven:
      return LineParity::Even;
    case rfc2217::kParityMark:
      return LineParity::Mark;
    case rfc2217::kParitySpace:
      return LineParity::Space;
    default:
      return std::nullopt;
  }
}

}  // namespace

ComPortSession::ComPortSession()
    : telnet_(telnet_init(kOptions.data(), &ComPortSession::OnEvent, 0, this)) {}

ComPortSession::~ComPortSession() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void ComPortSession::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<ComPortSession*>(self)->Handle(*event);
}

void ComPortSession::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA: {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(event.data.buffer);
      received_.insert(received_.end(), bytes, bytes + event.data.size);
      break;
    }
    case TELNET_EV_SEND: {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(event.data.buffer);
      output_.insert(output_.end(), bytes, bytes + event.data.size);
      break;
    }
    case TELNET_EV_DO:
      if (event.neg.telopt == rfc2217::kComPortOption) ControlGranted();
      break;
    case TELNET_EV_DONT:
      if (event.neg.telopt == rfc2217::kComPortOption) refused_ = !granted_;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == rfc2217::kComPortOption) {
        Reply({reinterpret_cast<const std::uint8_t*>(event.sub.buffer), event.sub.size});
      }
      break;
    case TELNET_EV_ERROR:
      error_ = event.error.msg != nullptr ? event.error.msg : "protocol error";
      break;
    default:
      break;
  }
}

void ComPortSession::Start(const LineSettings& settings, ModemWires wires) {
  telnet_negotiate(telnet_, TELNET_WILL, rfc2217::kComPortOption);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  // The wires first: the transmitter must not be keyed while the rest is set up.
  SetWires(wires);
  const std::array<std::uint8_t, 1> noFlow{rfc2217::kNoFlowControl};
  Command(Code(Command::SetControl), noFlow);
  Configure(settings);
}

void ComPortSession::Resume(const LineSettings& settings, ModemWires wires) {
  received_.clear();
  sent_.reset();
  sentWires_.reset();
  SetWires(wires);
  Configure(settings);
}

void ComPortSession::ControlGranted() {
  if (granted_) return;
  granted_ = true;
  refused_ = false;
  for (const auto& command : queued_) {
    SendNow(command.front(), std::span(command).subspan(1));
  }
  queued_.clear();
}

void ComPortSession::Command(std::uint8_t command, std::span<const std::uint8_t> values) {
  if (granted_) return SendNow(command, values);
  std::vector<std::uint8_t> queued{command};
  queued.insert(queued.end(), values.begin(), values.end());
  queued_.push_back(std::move(queued));
}

void ComPortSession::SendNow(std::uint8_t command, std::span<const std::uint8_t> values) {
  std::vector<std::uint8_t> payload{command};
  payload.insert(payload.end(), values.begin(), values.end());
  telnet_subnegotiation(telnet_, rfc2217::kComPortOption,
                        reinterpret_cast<const char*>(payload.data()), payload.size());
}

void ComPortSession::Configure(const LineSettings& settings) {
  asked_ = settings;
  const bool first = !sent_.has_value();
  if (first || WholeBaud(sent_.value()) != WholeBaud(settings)) SendRate(settings);
  if (first || sent_->dataBits != settings.dataBits) SendDataSize(settings.dataBits);
  if (first || sent_->parity != settings.parity) SendParity(settings.parity);
  if (first || sent_->longStop != settings.longStop || sent_->dataBits != settings.dataBits) {
    SendStop(settings);
  }
  sent_ = settings;
}

void ComPortSession::SendRate(const LineSettings& settings) {
  const std::uint32_t baud = WholeBaud(settings);
  const std::array<std::uint8_t, 4> value{
      static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
      static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
  Command(Code(Command::SetBaudRate), value);
}

void ComPortSession::SendDataSize(int dataBits) {
  const std::array<std::uint8_t, 1> value{static_cast<std::uint8_t>(dataBits)};
  Command(Code(Command::SetDataSize), value);
  ++dataSizeSent_;
}

void ComPortSession::SendParity(LineParity parity) {
  const std::array<std::uint8_t, 1> value{ParityValue(parity)};
  Command(Code(Command::SetParity), value);
}

void ComPortSession::SendStop(const LineSettings& settings) {
  const bool oneAndHalf = settings.longStop && settings.dataBits == 5;
  std::uint8_t stop = settings.longStop ? rfc2217::kStopTwo : rfc2217::kStopOne;
  if (oneAndHalf && !oneAndHalfRefused_) stop = rfc2217::kStopOneAndHalf;
  const std::array<std::uint8_t, 1> value{stop};
  Command(Code(Command::SetStopSize), value);
  ++stopSent_;
  stopProbe_ = stop == rfc2217::kStopOneAndHalf;
  if (!stopProbe_) return;
  probeStopAt_ = stopSent_;
  SendDataSize(rfc2217::kQuery);
  probeAnswerAt_ = dataSizeSent_;
}

void ComPortSession::SetWires(ModemWires wires) {
  const bool first = !sentWires_.has_value();
  if (first || sentWires_->rts != wires.rts) SendWire(wires.rts, rfc2217::kRtsOn, rfc2217::kRtsOff);
  if (first || sentWires_->dtr != wires.dtr) SendWire(wires.dtr, rfc2217::kDtrOn, rfc2217::kDtrOff);
  sentWires_ = wires;
}

void ComPortSession::SendWire(bool on, std::uint8_t onValue, std::uint8_t offValue) {
  const std::array<std::uint8_t, 1> value{on ? onValue : offValue};
  Command(Code(Command::SetControl), value);
}

void ComPortSession::SendData(std::uint8_t byte) {
  if (suspended_) {
    if (heldData_.size() < kHeldLimit) heldData_.push_back(byte);
    return;
  }
  telnet_send(telnet_, reinterpret_cast<const char*>(&byte), 1);
}

void ComPortSession::Finish() {
  heldData_.clear();
  if (!granted_) return;
  const std::array<std::uint8_t, 1> purge{rfc2217::kPurgeTransmit};
  SendNow(Code(Command::PurgeData), purge);
  const std::array<std::uint8_t, 1> rtsOff{rfc2217::kRtsOff};
  SendNow(Code(Command::SetControl), rtsOff);
  const std::array<std::uint8_t, 1> dtrOff{rfc2217::kDtrOff};
  SendNow(Code(Command::SetControl), dtrOff);
}

void ComPortSession::FromServer(std::span<const std::uint8_t> bytes) {
  // The parser reports no event for a refusal of what we asked for: watch for it here.
  for (const std::uint8_t byte : bytes) {
    if (refusalScan_ == 2 && byte == rfc2217::kComPortOption && !granted_) refused_ = true;
    if (refusalScan_ == 1 && byte == TELNET_DONT) {
      refusalScan_ = 2;
    } else {
      refusalScan_ = byte == TELNET_IAC && refusalScan_ != 1 ? 1 : 0;
    }
  }
  telnet_recv(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::uint8_t> ComPortSession::TakeOutput() {
  std::vector<std::uint8_t> taken;
  taken.swap(output_);
  return taken;
}

void ComPortSession::Reply(std::span<const std::uint8_t> reply) {
  if (reply.empty()) return;
  const int command = reply.front() - rfc2217::kServerOffset;
  const auto values = reply.subspan(1);
  if (command == Code(Command::FlowControlSuspend)) {
    suspended_ = true;
    return;
  }
  if (command == Code(Command::FlowControlResume)) {
    suspended_ = false;
    while (!heldData_.empty() && !suspended_) {
      SendData(heldData_.front());
      heldData_.pop_front();
    }
    return;
  }
  if (values.empty()) return;
  const std::uint8_t value = values.front();
  if (command == Code(Command::SetBaudRate) && values.size() >= 4) {
    heldBaud_ = std::uint32_t{values[0]} << 24 | std::uint32_t{values[1]} << 16 |
                std::uint32_t{values[2]} << 8 | values[3];
  } else if (command == Code(Command::SetDataSize)) {
    DataSizeConfirmed(value);
  } else if (command == Code(Command::SetParity)) {
    if (const auto parity = ParityOf(value)) heldParity_ = parity;
  } else if (command == Code(Command::SetStopSize)) {
    StopSizeConfirmed(value);
  } else if (command == Code(Command::NotifyModemState)) {
    inputs_ = {.cts = (value & rfc2217::kModemCts) != 0,
               .dsr = (value & rfc2217::kModemDsr) != 0,
               .ri = (value & rfc2217::kModemRi) != 0,
               .dcd = (value & rfc2217::kModemDcd) != 0};
  }
}

void ComPortSession::DataSizeConfirmed(std::uint8_t value) {
  if (value >= 5 && value <= 8) heldDataBits_ = value;
  ++dataSizeAnswered_;
  if (!stopProbe_ || dataSizeAnswered_ < probeAnswerAt_) return;
  // The server answered the query after the stop size without confirming one and a half.
  stopProbe_ = false;
  oneAndHalfRefused_ = true;
  SendStop(asked_);
}

void ComPortSession::StopSizeConfirmed(std::uint8_t value) {
  ++stopAnswered_;
  if (stopProbe_ && stopAnswered_ >= probeStopAt_) {
    // The answer to one and a half; a server that answers it with another value has chosen.
    if (value != rfc2217::kStopOneAndHalf) oneAndHalfRefused_ = true;
    stopProbe_ = false;
  }
  if (value == rfc2217::kStopOne) heldLongStop_ = false;
  if (value == rfc2217::kStopTwo || value == rfc2217::kStopOneAndHalf) heldLongStop_ = true;
}

TtyHeld ComPortSession::Held() const {
  return {.dataBits = heldDataBits_.value_or(asked_.dataBits),
          .parity = heldParity_.value_or(asked_.parity),
          .longStop = heldLongStop_.value_or(asked_.longStop),
          .baud = heldBaud_.value_or(WholeBaud(asked_))};
}

}  // namespace stentor
