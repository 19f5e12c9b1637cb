#include "shell/program.h"

#include "config/load_configuration.h"

namespace stentor {
namespace {

// The platform's note on a line names why it cannot be used ("absent", "lost", ...), or ends
// in "!" for a framing or rate the device holds instead of the one asked for, which still
// carries characters.
bool LineUsable(std::string_view note) {
  return note.empty() || note.back() == '!';
}

// The receive window's text area and the row of its bottom border (as the layout builds it).
constexpr ScreenRect kRxTextArea{2, 4, 79, 14};
constexpr int kRxBottomBorder = 15;
constexpr std::uint8_t kPageUpScan = 0x49;
constexpr std::uint8_t kPageDownScan = 0x51;

}  // namespace

Program::Program(Pc& pc, PortNoteSource portNotes, const ConfigurationFile* configuration,
                 FrequencySource frequency)
    : pc_(pc),
      portNotes_(std::move(portNotes)),
      configuration_(configuration),
      console_(pc),
      serial_(pc),
      layout_(state_, console_, pc.ClockServices()),
      transmitter_(layout_.Windows(), console_, serial_, pc.DosServices()),
      log_(console_, pc.DosServices(), pc.ClockServices()),
      pipeline_(
          {receiver_, layout_.Windows(), layout_, console_, pc.DosServices(), serial_, &log_}),
      history_(pc.Video(), kRxTextArea, kRxBottomBorder),
      contacts_(state_, layout_.Windows(), console_, pc.DosServices(), pc.ClockServices(),
                std::move(frequency)),
      keys_(
          {state_, layout_.Windows(), receiver_, console_, pc.DosServices(), serial_, transmitter_},
          KeyCommandHooks{
              [this] { log_.ToggleLog(); }, [this](int speed) { return PortField(speed); },
              [this] { contacts_.LogContact(); }, [this] { return contacts_.Exchange(); }}) {
  serial_.SerialInit();
  log_.InstallExitHook();
  if (portNotes_) {
    transmitter_.SetLineCheck([this] { return LineUsable(portNotes_(serial_.PortIndex())); });
  }
}

std::string Program::PortField(int speed) {
  shownNote_ = portNotes_ ? portNotes_(serial_.PortIndex()) : std::string();
  return PortSpeedText(PortName(serial_.PortIndex() + 1), speed, shownNote_);
}

void Program::RefreshPortNote() {
  if (!portNotes_ || portNotes_(serial_.PortIndex()) == shownNote_) return;
  PokeFieldChars(console_, PortField(keys_.Speed()), 2, status_cells::kPortColumn,
                 status_cells::kPortLast);
}

void Program::StartUp() {
  console_.ConsolePut("Stentor for dos");
  console_.ConsoleNewLine();
  pc_.DosServices().IoCheck("StartUp");
  SaveScreen();
  state_.config = configuration_ != nullptr
                      ? LoadConfiguration(console_, pc_.DosServices(), *configuration_)
                      : LoadConfiguration(console_, pc_.DosServices());
  keyBindings_ = configuration_ != nullptr ? ReadKeyBindings(configuration_->Ini())
                                           : ReadKeyBindings(IniFile(pc_.DosServices()));
  state_.DxCall = state_.config.DxCall;
  state_.MyCall = state_.config.MyCall;
  receiver_.RxShift = kLtrs;
  transmitter_.TxState().PttOn = false;
  receiver_.RusEnabled = false;
  receiver_.AsciiMode = false;
  receiver_.rxLetters = kLtrs;
  receiver_.unshiftOnSpace = state_.config.unshiftOnSpace;
  portUsed_ = true;
  serial_.SerialOpen(serial_.SelectPortIndex(state_.config.PortNumber), 0, kBaudotFraming.parity,
                     kBaudotFraming.wordLength, kBaudotFraming.stop);
  serial_.SetPtt(false);
  layout_.BuildScreen(PortField(45));
  console_.SetScrollHook(layout_.Windows().RxWindow, [this] { history_.RowScrolledOff(); });
  contacts_.Start();
  ShowUnshift(console_, receiver_.unshiftOnSpace);
  console_.MouseStart();
  console_.MousePointerOn();
}

void Program::Run() {
  StartUp();
  for (;;) {
    if (!MainLoopPass()) pc_.ReleaseTimeSlice();
  }
}

bool Program::MainLoopPass() {
  if (layout_.UpdateClock()) RefreshPortNote();
  layout_.UpdateHelpLine();
  bool worked = transmitter_.TxPace();
  if (serial_.RxAvailable()) {
    history_.BeforeLiveOutput();
    pipeline_.ReceiveCharacter();
    history_.AfterLiveOutput();
    worked = true;
  }
  worked = transmitter_.SendIdle() || worked;
  worked = ServeKey() || worked;
  worked = ServeMouse() || worked;
  contacts_.Watch(transmitter_.TxState().PttOn);
  log_.UpdateStatus();
  return worked;
}

bool Program::ServeKey() {
  if (!console_.KeyReady()) return false;
  state_.KeyChar = console_.NextKey();
  if (state_.KeyChar == 0) state_.KeyScan = console_.NextKey();
  // An alternative key is its command's own key from here on.
  if (const auto command = keyBindings_.CommandFor(state_.KeyChar, state_.KeyScan)) {
    state_.KeyChar = 0;
    state_.KeyScan = *command;
  }
  if (PageHistory()) return true;
  if (state_.KeyChar == 0 && state_.KeyScan == scan::kAltX) ShutDown();
  keys_.DispatchKey();
  if (state_.KeyChar == 0 && state_.KeyScan == scan::kF1) contacts_.CallEntered();
  return true;
}

bool Program::PageHistory() {
  if (state_.KeyChar == 0 && state_.KeyScan == kPageUpScan) {
    history_.PageBack();
    return true;
  }
  if (state_.KeyChar == 0 && state_.KeyScan == kPageDownScan) {
    history_.PageForward();
    return true;
  }
  history_.Live();
  return false;
}

bool Program::ServeMouse() {
  std::uint16_t count = 0;
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  if (!console_.LeftClicks(count, column, row)) return false;
  if (row == 1 && column == status_cells::kExitMarkColumn) ShutDown();
  return true;
}

void Program::SaveScreen() {
  savedCursorColumn_ = console_.CursorColumn();
  savedCursorRow_ = console_.CursorRow();
  savedScreen_ =
      std::make_unique<std::array<std::uint8_t, VideoMemory::kBytes>>(pc_.Video().Bytes());
}

void Program::RestoreScreen() {
  if (savedScreen_) pc_.Video().Load(*savedScreen_);
  savedScreen_.reset();
  console_.SetTextArea(1, 1, 80, 25);
  console_.PlaceCursor(savedCursorColumn_, savedCursorRow_);
}

void Program::ShutDown() {
  serial_.SerialClose();
  console_.DropWindow(layout_.Windows().RxWindow);
  console_.DropWindow(layout_.Windows().CallWindow);
  console_.DropWindow(layout_.Windows().TxWindow);
  console_.DropWindow(layout_.Windows().OnlineTxWindow);
  RestoreScreen();
  pc_.DosServices().Halt(0);
}

}  // namespace stentor
