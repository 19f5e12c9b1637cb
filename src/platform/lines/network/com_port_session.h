#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/lines/line.h"
#include "platform/lines/line_settings.h"
#include "platform/lines/tty_control.h"

struct telnet_t;
union telnet_event_t;

namespace stentor {

// The client's side of a Telnet session with serial port control (COM-PORT-OPTION): the
// framing, rate and modem wires the UART is programmed to go to the server as they change,
// data goes both ways with IAC doubled. The session holds no socket: bytes from the server go
// in through FromServer, bytes for it come out of TakeOutput. It never waits for an answer: a
// setting the server does not acknowledge (a server on a pseudo-terminal never acknowledges
// DTR or RTS) is simply not confirmed.
//
// One and a half stop bits go out as the protocol's value for them, followed by a query of
// the data size; a server that answers the query without having confirmed the stop size does
// not take one and a half, and gets two instead (which a UART sends as one and a half with
// five data bits).
class ComPortSession {
 public:
  ComPortSession();
  ~ComPortSession();
  ComPortSession(const ComPortSession&) = delete;
  ComPortSession& operator=(const ComPortSession&) = delete;

  // Asks for serial port control, binary data both ways and no go-ahead, and queues the
  // wires, then the settings, for when the server takes control.
  void Start(const LineSettings& settings, ModemWires wires);
  // The port opened again on the same connection: the wires and the settings go again, data
  // received while it was closed is dropped.
  void Resume(const LineSettings& settings, ModemWires wires);
  // Sends what changed since the settings last sent.
  void Configure(const LineSettings& settings);
  void SetWires(ModemWires wires);
  void SendData(std::uint8_t byte);
  // Before the connection is closed: the server drops what it still has to send on the port,
  // then RTS and DTR.
  void Finish();

  void FromServer(std::span<const std::uint8_t> bytes);
  // Bytes for the server, taken.
  std::vector<std::uint8_t> TakeOutput();
  bool HasOutput() const { return !output_.empty(); }

  std::deque<std::uint8_t>& Received() { return received_; }
  // Data held back while the server asked for a pause (FLOWCONTROL-SUSPEND).
  std::size_t HeldData() const { return heldData_.size(); }
  // The modem inputs as the server last reported them.
  ModemInputs Inputs() const { return inputs_; }

  // The server refused serial port control: data passes, settings and wires do not.
  bool ControlRefused() const { return refused_; }
  // Why the server's bytes could not be understood; "" while they can.
  const std::string& ProtocolError() const { return error_; }
  // What the server confirmed, the settings asked for where it has confirmed nothing.
  TtyHeld Held() const;
  // The settings last asked for.
  const LineSettings& Asked() const { return asked_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  void ControlGranted();
  void Command(std::uint8_t command, std::span<const std::uint8_t> values);
  void SendNow(std::uint8_t command, std::span<const std::uint8_t> values);
  void Reply(std::span<const std::uint8_t> reply);
  void SendWire(bool on, std::uint8_t onValue, std::uint8_t offValue);
  void SendRate(const LineSettings& settings);
  void SendDataSize(int dataBits);
  void SendParity(LineParity parity);
  void SendStop(const LineSettings& settings);
  void StopSizeConfirmed(std::uint8_t value);
  void DataSizeConfirmed(std::uint8_t value);

  telnet_t* telnet_ = nullptr;
  std::vector<std::uint8_t> output_;
  std::deque<std::uint8_t> received_;
  std::deque<std::uint8_t> heldData_;
  std::vector<std::vector<std::uint8_t>> queued_;  // commands waiting for control
  bool granted_ = false;
  int refusalScan_ = 0;  // 1 after IAC, 2 after IAC DONT
  bool refused_ = false;
  bool suspended_ = false;
  std::string error_;
  ModemInputs inputs_;

  LineSettings asked_;
  std::optional<LineSettings> sent_;
  std::optional<ModemWires> sentWires_;
  std::optional<std::uint32_t> heldBaud_;
  std::optional<int> heldDataBits_;
  std::optional<LineParity> heldParity_;
  std::optional<bool> heldLongStop_;

  bool oneAndHalfRefused_ = false;  // learnt from this server
  bool stopProbe_ = false;          // 1.5 sent, not yet confirmed
  int dataSizeSent_ = 0;
  int dataSizeAnswered_ = 0;
  int probeAnswerAt_ = 0;  // the data size answer that ends the probe
  int stopSent_ = 0;
  int stopAnswered_ = 0;
  int probeStopAt_ = 0;  // the stop size answer that is the probe's
};

}  // namespace stentor
