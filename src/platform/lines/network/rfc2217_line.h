#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/lines/device_problems.h"
#include "platform/lines/line.h"
#include "platform/lines/network/com_port_session.h"
#include "platform/lines/network/host_lookup.h"
#include "platform/lines/network/network_address.h"
#include "platform/lines/network/tcp_stream.h"
#include "platform/lines/receive_pacer.h"

namespace stentor {

// A serial port on another machine, served over TCP with Telnet serial port control (RFC 2217,
// as ser2net serves it): "rfc2217://HOST:PORT". Nothing here waits on the network. Opening
// starts the name lookup and the connection and returns at once; what the UART is programmed
// to (framing, rate, DTR, RTS) is sent as it changes and is not waited for; received data
// reaches the UART as from a tty, sent data goes out a byte at a time.
//
// A connection that cannot be made (no such host, refused, no answer within a few seconds)
// leaves the port absent or refused; one that closes, resets or stops answering is lost. The
// next open tries again. A lost connection keys nothing: the server closes the port, which
// drops its modem wires. Closing has the server drop what it still has to send, then RTS and
// DTR; the connection itself is kept for the next open (a speed key closes and reopens the
// port, and a server may still be busy with a connection just closed), and ends with the line.
class Rfc2217Line final : public Line {
 public:
  explicit Rfc2217Line(std::string wiring);
  ~Rfc2217Line() override;
  Rfc2217Line(const Rfc2217Line&) = delete;
  Rfc2217Line& operator=(const Rfc2217Line&) = delete;

  // The wiring names a host and a port; nothing is looked up or connected here.
  bool Usable() override;
  bool Open(const LineSettings& settings, ModemWires wires) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Configure(const LineSettings& settings) override;
  void SetWires(ModemWires wires) override;
  ModemInputs Inputs() override;

  void CatchUp(Micros now) override;
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  // Received bytes go on no faster than the wire at the far end brings them (ReceivePacer).
  bool InputPending() const override;
  Micros NextInputAt() const override;
  bool Untimed() const override { return false; }
  int WaitFd() const override;
  std::size_t OutputBacklog() override;

  std::string StatusNote() const override;
  std::string Problem() const override;

  // The connection is up (for tests).
  bool Connected() const { return stream_.Current() == TcpStream::State::Connected; }

 private:
  static constexpr std::size_t kInputLimit = 4096;
  // A connection not made within this time counts as no answer.
  static constexpr Micros kConnectTimeout = 5 * kMicrosPerSecond;

  void Advance(Micros now);
  bool TimedOut(Micros now) const { return deadline_ != 0 && now >= deadline_; }
  // A connection kept from the last open that is still up, its input since then dropped.
  bool KeptConnectionUp();
  void TearDown();
  void ReadInput();
  void Flush();
  void Fail(std::string note, std::string_view reason);
  void FailWithError(int error, bool connected);
  std::optional<LineProblem> Held() const;

  std::string wiring_;
  std::optional<NetworkAddress> address_;
  std::unique_ptr<ComPortSession> session_;
  HostLookup lookup_;
  TcpStream stream_;
  LineSettings settings_;
  ModemWires wires_;
  Micros deadline_ = 0;  // for the connection, from the first catch-up after opening
  ReceivePacer pacer_;
  Micros now_ = 0;
  LineProblem problem_;
  bool open_ = false;
};

}  // namespace stentor
