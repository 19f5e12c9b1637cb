#pragma once

#include <signal.h>
#include <sys/resource.h>

// Limits the size of every file the process writes, for the life of the object, with SIGXFSZ
// ignored as the program ignores it: a write that would pass the limit writes what fits and
// the next one fails with EFBIG, as on a disk that fills. A limit of 0 is a disk that is full
// from the first byte.
namespace stentor {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void Lift() {
    if (lifted_) return;
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
    lifted_ = true;
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
  bool lifted_ = false;
};

}  // namespace stentor
