#pragma once

#include <string_view>

namespace stentor {

// Where the receive pipeline records what it shows while the log is on (LogOn): text as shown, and
// the line ends (CR LF). A failed write leaves the I/O error pending for the caller's check.
class RxLog {
 public:
  virtual ~RxLog();
  // Whether the log is on: only then does the pipeline write to it.
  virtual bool LogOn() const = 0;
  virtual void Write(std::string_view text) = 0;
  virtual void WriteLineEnd() = 0;
};

}  // namespace stentor
