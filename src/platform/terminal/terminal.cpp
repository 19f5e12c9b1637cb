#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/terminal/linux_console.h"
#include "platform/terminal/notice_box.h"
#include "platform/terminal/terminal_signals.h"

namespace stentor {
namespace {

// Modes set on the alternate screen, and their undoing.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";  // button presses, SGR reports
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";
// xterm: Alt sends ESC before the key (else Alt-x arrives as a UTF-8 letter); its old value
// is saved and put back.
constexpr std::string_view kAltEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kAltEscapeRestore = "\x1b[?1036r";
// The kitty keyboard protocol's flags query, then the primary device attributes: a terminal
// that answers the second but not the first lacks the protocol.
constexpr std::string_view kProbe = "\x1b[?u\x1b[c";
// Flags pushed: disambiguate (1), event types (2), alternate keys (4), all keys as escape
// codes (8, which reports the modifier keys themselves), and the text of each key (16, without
// which a shifted key's character is unknown).
constexpr std::string_view kKittyPush = "\x1b[>31u";
constexpr std::string_view kKittyPop = "\x1b[<u";

constexpr std::uint8_t kHeldShiftBits =
    shift_bits::kRightShift | shift_bits::kLeftShift | shift_bits::kCtrl | shift_bits::kAlt;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kBs = 0x08;
constexpr std::size_t kReadChunk = 4096;
constexpr int kReadsPerCatchUp = 16;
constexpr int kProbeWaitMs = 100;

Micros RealMonotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Micros>(ts.tv_sec) * kMicrosPerSecond + ts.tv_nsec / 1000;
}

KeyProfile ProfileFor(const std::string& type, int inFd) {
  const bool linuxType = type.rfind("linux", 0) == 0;
  if (linuxType || ConsoleShiftBits(inFd)) return KeyProfile::LinuxConsole;
  return type.rfind("rxvt", 0) == 0 ? KeyProfile::Rxvt : KeyProfile::Standard;
}

// The keyboard in raw mode: every byte comes to us as typed, Ctrl-C and Ctrl-S included.
// Output keeps its line-end handling for the plain text.
termios RawInput(termios modes) {
  modes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

bool SameTerminal(int a, int b) {
  const char* nameA = ttyname(a);
  if (nameA == nullptr) return false;
  const std::string first = nameA;
  const char* nameB = ttyname(b);
  return nameB != nullptr && first == nameB;
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(Pc& pc, TerminalOptions options) {
  if (isatty(options.inFd) == 0 || isatty(options.outFd) == 0) {
    throw TerminalError("standard input and output must be a terminal");
  }
  if (options.type.empty()) {
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') throw TerminalError("TERM is not set");
    options.type = type;
  }
  const auto traits = CursesScreen::Lookup(options.type, options.outFd);
  if (!traits) throw TerminalError("unknown terminal type \"" + options.type + "\"");
  if (!traits->cursorAddressing) {
    throw TerminalError("terminal type \"" + options.type +
                        "\" cannot place the cursor; a full-screen program needs one that can");
  }
  std::optional<Cp866> cp866;
  try {
    cp866 = Cp866::Load();
  } catch (const std::runtime_error& error) {
    throw TerminalError(error.what());
  }
  auto terminal = std::unique_ptr<Terminal>(new Terminal(pc, std::move(options), *cp866));
  pc.MouseDriver().SetInstalled(traits->mouse);
  return terminal;
}

Terminal::Terminal(Pc& pc, TerminalOptions options, Cp866 cp866)
    : pc_(pc),
      options_(std::move(options)),
      cp866_(std::move(cp866)),
      decoder_(cp866_, ProfileFor(options_.type, options_.inFd)) {
  if (tcgetattr(options_.inFd, &inModes_) != 0 || tcgetattr(options_.outFd, &outModes_) != 0) {
    throw TerminalError("cannot read the terminal's modes");
  }
  outIsSeparateTty_ = !SameTerminal(options_.inFd, options_.outFd);
  OpenWaiting();
  console_ = ConsoleShiftBits(options_.inFd).has_value();
  terminal_signals::Setup setup;
  setup.inFd = options_.inFd;
  setup.outFd = options_.outFd;
  setup.inModes = inModes_;
  setup.outModes = outModes_;
  setup.restoreOutModes = outIsSeparateTty_;
  setup.wakeFd = wakeWrite_;
  setup.endWithin = options_.endWithinSeconds;
  terminal_signals::Install(setup);
  const termios raw = RawInput(inModes_);
  tcsetattr(options_.inFd, TCSANOW, &raw);
  pc_.AddDevice(*this);
  pc_.SetScreenHost(*this);
}

void Terminal::OpenWaiting() {
  std::array<int, 2> pipeFds{};
  if (pipe2(pipeFds.data(), O_NONBLOCK | O_CLOEXEC) != 0) throw TerminalError("cannot make a pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  waitFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (waitFd_ < 0) throw TerminalError("cannot make an epoll descriptor");
  for (const int fd : {options_.inFd, wakeRead_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(waitFd_, EPOLL_CTL_ADD, fd, &event);
  }
}

Terminal::~Terminal() {
  Restore();
  pc_.RemoveDevice(*this);
  pc_.RemoveScreenHost(*this);
  for (const int fd : {waitFd_, wakeRead_, wakeWrite_}) {
    if (fd >= 0) close(fd);
  }
}

void Terminal::WritePlain(std::string_view text) {
  if (screen_) return;  // the program's own screen shows video memory only
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kCr || byte == kLf || byte == kBs) {
      out.push_back(c);
    } else {
      cp866_.AppendGlyph(out, byte);
    }
  }
  WriteOut(out);
}

void Terminal::EnterFullScreen() {
  if (restored_ || screen_) return;
  try {
    screen_ = CursesScreen::Open(options_.type, options_.inFd, options_.outFd);
  } catch (const std::runtime_error& error) {
    throw TerminalError(error.what());
  }
  terminal_signals::FollowStops();
  Render();
  std::string modes;
  modes.append(kMouseOn).append(kAltEscapeOn).append(kProbe);
  WriteOut(modes);
  SetProbe(Probe::AwaitingFlags);
  UpdateCrashRestore();
  firstRest_ = true;
}

void Terminal::Bell() {
  if (!restored_) WriteOut("\a");
}

// The PC's full catch-ups come at the end of its rests; a rest that ended with the keyboard
// and the wake pipe quiet was a look that found nothing.
void Terminal::CatchUp(Micros now) {
  restedAt_ = now;
  const bool quiet = pc_.RestLeftQuiet(waitFd_);
  if (quiet) {
    lastLook_ = now;
    lastLookFound_ = false;
  }
  CatchUpWith(now, !quiet);
}

// A PC that has not rested for a frame is drawn from here; else the screen is drawn when the
// PC rests, after the pass that took the input that woke it.
void Terminal::CatchUpBusy(Micros now) {
  const bool look = lastLookFound_ || now - lastLook_ >= kBusyLookInterval || now < lastLook_;
  if (look || TimedWorkDue(now)) {
    CatchUpWith(now, look);
  } else if (!restored_) {
    now_ = now;
    DeliverKeys();  // the program may have made room in the key buffer since
  }
  if (now - restedAt_ >= kFrameInterval) RenderIfDue();
}

// Between looks at the keyboard, whether a catch-up has anything to do but hand on keys: a
// sequence's end waited for, the console's shift state, the notice's or the probe's time. A
// resize is taken at the next look, at most kBusyLookInterval later.
bool Terminal::TimedWorkDue(Micros now) const {
  return probe_ != Probe::None || !notice_.empty() || (console_ && now >= nextConsolePoll_) ||
         now >= decoder_.Deadline();
}

void Terminal::CatchUpWith(Micros now, bool look) {
  if (restored_) return;
  now_ = now;
  if (look) ReadInput(now);
  if (terminal_signals::TakeResize() && screen_) {
    screen_->Resize();
    Render();
  }
  PollConsole(now);
  TimeNotice(now);
  if (probe_ != Probe::None) SetProbe(probe_);
  events_.clear();
  decoder_.Decode(now, events_);
  for (const InputEvent& event : events_) Handle(event);
  DeliverKeys();
}

Micros Terminal::NextDeadline() const {
  if (restored_) return kNoDeadline;
  Micros deadline = decoder_.Deadline();
  if (console_) deadline = std::min(deadline, nextConsolePoll_);
  if (!notice_.empty()) deadline = std::min(deadline, noticeUntil_);
  if (ScreenPending()) {
    deadline = std::min(deadline, typed_ || firstRest_ ? now_ : lastRender_ + kFrameInterval);
  }
  return deadline;
}

void Terminal::BeforeRest() {
  if (restored_) return;
  EndOnSignal();
  now_ = pc_.ClockSource().Monotonic();
  // The drawing made on entering the full screen showed what video memory held then; the
  // program's screen, built since, is not held back to the end of that frame.
  if (firstRest_ && ScreenPending()) Render();
  firstRest_ = false;
  RenderIfDue();
  typed_ = false;  // what was typed has been taken and echoed by now
}

void Terminal::ReadInput(Micros now) {
  lastLook_ = now;
  lastLookFound_ = false;
  std::array<pollfd, 2> fds = {{{options_.inFd, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
  const std::size_t first = inputClosed_ ? 1 : 0;  // a closed keyboard is not asked
  if (poll(fds.data() + first, fds.size() - first, 0) <= 0) return;
  if (fds[1].revents != 0) DrainWake();
  if (inputClosed_ || fds[0].revents == 0) return;
  std::array<std::uint8_t, kReadChunk> buffer{};
  bool any = false;
  for (int i = 0; i < kReadsPerCatchUp; ++i) {
    const ssize_t n = read(options_.inFd, buffer.data(), buffer.size());
    if (n > 0) {
      decoder_.Feed(std::span(buffer).first(static_cast<std::size_t>(n)), now);
      any = true;
      if (static_cast<std::size_t>(n) < buffer.size()) break;
      pollfd more{options_.inFd, POLLIN, 0};
      if (poll(&more, 1, 0) <= 0) break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else {
      CloseInput();  // end of file or an error: the terminal has gone
      break;
    }
  }
  lastLookFound_ = any;
  typed_ = typed_ || any;
  if (any && console_) nextConsolePoll_ = now;  // the keys' modifiers are down now
}

void Terminal::CloseInput() {
  inputClosed_ = true;
  epoll_ctl(waitFd_, EPOLL_CTL_DEL, options_.inFd, nullptr);
}

void Terminal::DrainWake() {
  std::array<char, 64> bytes{};
  while (read(wakeRead_, bytes.data(), bytes.size()) > 0) {
  }
}

void Terminal::PollConsole(Micros now) {
  if (!console_ || now < nextConsolePoll_) return;
  nextConsolePoll_ = now + kConsolePollInterval;
  const auto bits = ConsoleShiftBits(options_.inFd);
  if (!bits) return;
  decoder_.SetConsoleModifiers(*bits);
  SetShiftBits(*bits);
}

void Terminal::Handle(const InputEvent& event) {
  switch (event.type) {
    case InputEvent::Type::Key:
      pendingKeys_.push_back(event.key);
      break;
    case InputEvent::Type::ShiftState:
      SetShiftBits(event.shiftBits);
      break;
    case InputEvent::Type::LeftPress:
      if (const auto cell = screen_ ? screen_->ScreenCell(event.row, event.column) : std::nullopt) {
        pc_.MouseDriver().NoteLeftPress(cell->column, cell->row);
      }
      break;
    case InputEvent::Type::Break:
      pc_.Keyboard().NoteBreak();
      break;
    case InputEvent::Type::KittyFlags:
      if (probe_ == Probe::AwaitingFlags) OnKittyFlags();
      break;
    case InputEvent::Type::DeviceAttributes:
      SetProbe(Probe::None);
      break;
  }
}

// While the probe's answers are on their way, a sequence begun waits longer for its end; a
// terminal that never answers gets kProbeReplyTime.
void Terminal::SetProbe(Probe probe) {
  if (probe_ == Probe::None && probe != Probe::None) probeSince_ = pc_.ClockSource().Monotonic();
  probe_ = probe;
  decoder_.SetAwaitingReply(probe_ != Probe::None && now_ - probeSince_ < kProbeReplyTime);
}

void Terminal::OnKittyFlags() {
  SetProbe(Probe::AwaitingAttributes);
  if (restored_) return;
  WriteOut(kKittyPush);
  kittyPushed_ = true;
  decoder_.SetModifierReports(true);
  UpdateCrashRestore();
}

void Terminal::SetShiftBits(std::uint8_t bits) {
  BiosKeyboard& keyboard = pc_.Keyboard();
  const auto kept = static_cast<std::uint8_t>(keyboard.ShiftFlags() & ~kHeldShiftBits);
  keyboard.SetShiftFlags(static_cast<std::uint8_t>(kept | (bits & kHeldShiftBits)));
}

void Terminal::DeliverKeys() {
  while (!pendingKeys_.empty() && pc_.Keyboard().Push(pendingKeys_.front())) {
    pendingKeys_.pop_front();
  }
}

void Terminal::Render() {
  if (!screen_ || restored_) return;
  const VideoMemory& video = pc_.Video();
  if (notice_.empty()) {
    screen_->Draw(video, cp866_);
  } else {
    VideoMemory shown = video;
    DrawNoticeBox(shown, notice_);
    screen_->Draw(shown, cp866_);
  }
  shown_ = video.Bytes();
  shownCursorRow_ = video.CursorRow();
  shownCursorColumn_ = video.CursorColumn();
  lastRender_ = now_;
  typed_ = false;
}

// Due a frame after the last drawing, or at once when the user typed something since: an echo
// is never held back.
void Terminal::RenderIfDue() {
  if ((typed_ || now_ - lastRender_ >= kFrameInterval) && ScreenPending()) Render();
}

// Video memory or its cursor differs from what was last drawn.
bool Terminal::ScreenPending() const {
  if (!screen_ || restored_) return false;
  const VideoMemory& video = pc_.Video();
  return video.Bytes() != shown_ || video.CursorRow() != shownCursorRow_ ||
         video.CursorColumn() != shownCursorColumn_;
}

// The notice's time runs from the first catch-up on the program's screen; at its end the
// screen is drawn without it.
void Terminal::TimeNotice(Micros now) {
  if (notice_.empty() || !screen_) return;
  if (noticeUntil_ == kNoDeadline) noticeUntil_ = now + kNoticeTime;
  if (now < noticeUntil_) return;
  notice_.clear();
  Render();
}

void Terminal::EndOnSignal() {
  int signal = terminal_signals::TakeEndSignal();
  if (signal == 0 && inputClosed_) signal = SIGHUP;
  if (signal == 0 || halted_) return;
  halted_ = true;
  pc_.DosServices().Halt(128 + signal);
}

void Terminal::WriteOut(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(options_.outFd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Terminal::UpdateCrashRestore() const {
  std::string bytes;
  if (screen_) {
    if (kittyPushed_) bytes.append(kKittyPop);
    bytes.append(kMouseOff).append(kAltEscapeRestore).append(screen_->RestoreBytes());
  }
  terminal_signals::SetCrashRestore(bytes);
}

// The terminal's answers to the probe, read before the screen goes so that they do not
// reach the shell as typed text.
void Terminal::AwaitProbeAnswers() {
  const Micros until = RealMonotonic() + kProbeWaitMs * 1000;
  while (probe_ != Probe::None && !inputClosed_) {
    const Micros left = until - RealMonotonic();
    if (left <= 0) return;
    pollfd fd{options_.inFd, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left / 1000) + 1) <= 0) return;
    ReadInput(now_);
    events_.clear();
    decoder_.Decode(now_, events_);
    for (const InputEvent& event : events_) Handle(event);
  }
}

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  if (screen_) {
    AwaitProbeAnswers();
    std::string modes;
    if (kittyPushed_) modes.append(kKittyPop);
    modes.append(kMouseOff).append(kAltEscapeRestore);
    WriteOut(modes);
    screen_->Close();
    screen_.reset();
  }
  tcsetattr(options_.inFd, TCSANOW, &inModes_);
  if (outIsSeparateTty_) tcsetattr(options_.outFd, TCSANOW, &outModes_);
  terminal_signals::Uninstall();
}

}  // namespace stentor
