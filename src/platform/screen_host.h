#pragma once

#include <string>
#include <string_view>

namespace stentor {

// Where the PC's screen is shown. Before the program draws its own screen, console output is
// plain text on the user's terminal (the DOS screen, kept in the user's scrollback); the first
// full-screen drawing switches to the program's own screen.
class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  // Console text (code page 866, with CR, LF and BS as line controls) on the plain screen.
  virtual void WritePlain(std::string_view text) = 0;
  virtual void EnterFullScreen() = 0;
  virtual bool FullScreen() const = 0;
  // A short beep: the terminal's bell.
  virtual void Bell() {}
};

// The screen of a PC with no terminal attached: keeps the plain text for tests to read.
class RecordingScreenHost final : public ScreenHost {
 public:
  void WritePlain(std::string_view text) override { plain_.append(text); }
  void EnterFullScreen() override { fullScreen_ = true; }
  bool FullScreen() const override { return fullScreen_; }
  void Bell() override { ++bells_; }
  const std::string& PlainText() const { return plain_; }
  int Bells() const { return bells_; }

 private:
  std::string plain_;
  int bells_ = 0;
  bool fullScreen_ = false;
};

}  // namespace stentor
