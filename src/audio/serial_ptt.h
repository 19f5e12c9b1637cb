#pragma once

#include <string>

#include "audio/ptt.h"
#include "platform/lines/port_lock.h"

namespace stentor {

// PTT on the RTS or the DTR line of a serial device (a keying interface, another USB serial
// adapter). The terminal the program runs on is refused. Opened after the UUCP lock file is
// taken, with an exclusive flock and TIOCEXCL (a device another program holds is busy), both
// lines dropped at once (Linux raises them on open) and HUPCL set, so the transmitter is
// unkeyed even if the program is killed. Closed with the lines dropped, the speed set to 0
// (so that the next open does not raise them) and TIOCNXCL.
class SerialPtt final : public Ptt {
 public:
  SerialPtt(std::string device, bool onRts);
  ~SerialPtt() override;
  SerialPtt(const SerialPtt&) = delete;
  SerialPtt& operator=(const SerialPtt&) = delete;

  bool Usable(std::string* problem) override;
  bool Open(std::string* problem) override;
  void Close() override;
  bool Set(bool keyed, std::string* problem) override;

 private:
  bool Fail(int fd, int error, std::string* problem);

  std::string device_;
  bool onRts_;
  PortLock lock_;
  int fd_ = -1;
};

}  // namespace stentor
