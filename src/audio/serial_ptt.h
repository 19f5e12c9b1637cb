#pragma once

#include <string>

#include "audio/ptt.h"

namespace stentor {

// PTT on the RTS or the DTR line of a serial device (a keying interface, another USB serial
// adapter). Opened exclusive with both lines dropped at once (Linux raises them on open) and
// HUPCL set, so the transmitter is unkeyed even if the program is killed.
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
  std::string device_;
  bool onRts_;
  int fd_ = -1;
};

}  // namespace stentor
