#include "shell/key_commands.h"

#include <array>
#include <string>

#include "config/macros.h"
#include "shell/screen_layout.h"

namespace stentor {
namespace {

struct SpeedEntry {
  int speed;
  std::uint8_t baudIndex;
};
// Ctrl-F1 to Ctrl-F6, in scan-code order.
constexpr std::array<SpeedEntry, 6> kSpeeds{
    {{45, 0}, {50, 1}, {75, 2}, {100, 3}, {300, 6}, {1200, 8}}};

constexpr std::uint8_t kRow1Attr = 0x70;
constexpr std::uint8_t kCallAttr = 0x0C;
constexpr std::uint8_t kPromptAttr = 0x0E;
constexpr std::uint8_t kFieldAttr = 0x1F;
constexpr int kCallEntryRow = 11;
constexpr int kCallEntryColumn = 21;
constexpr int kUnkeyPauseMs = 500;

}  // namespace

KeyCommands::KeyCommands(const Parts& parts, KeyCommandHooks hooks)
    : state_(parts.state),
      windows_(parts.windows),
      receiver_(parts.receiver),
      console_(parts.console),
      dos_(parts.dos),
      serial_(parts.serial),
      transmitter_(parts.transmitter),
      hooks_(std::move(hooks)) {}

void KeyCommands::DispatchKey() {
  if (console_.ActiveWindow() != windows_.TxWindow) console_.FocusWindow(windows_.TxWindow);
  if (state_.KeyChar != 0) {
    transmitter_.AcceptTypedChar(state_.KeyChar);
    return;
  }
  RunCommand(state_.KeyScan);
}

void KeyCommands::RunCommand(std::uint8_t scanCode) {
  switch (scanCode) {
    case scan::kF1:
      EnterDxCall();
      return;
    case scan::kF2:
      EnterMyCall();
      return;
    case scan::kF3:
      ToggleRus();
      return;
    case scan::kF4:
      ToggleAscii();
      return;
    case scan::kF5:
      if (hooks_.logContact) hooks_.logContact();
      return;
    case scan::kF9:
      if (hooks_.ToggleLog) hooks_.ToggleLog();
      return;
    case scan::kF10:
      TogglePtt();
      return;
    case scan::kAltU:
      ToggleUnshift();
      return;
    case scan::kDel:
      ClearTransmit();
      return;
    default:
      break;
  }
  if (scanCode >= scan::kCtrlF1 && scanCode <= scan::kCtrlF6) {
    SetSpeed(serial_.PortIndex(), kSpeeds[scanCode - scan::kCtrlF1].speed);
  } else if (scanCode >= scan::kAltF1 && scanCode <= scan::kAltF5) {
    SendMacro(scanCode - scan::kAltF1 + 1);
  }
}

void KeyCommands::SendMacro(int number) {
  const Station& station = state_.config;
  const MacroQueue queued =
      AppendMacro(transmitter_.TxState().TxBuffer,
                  {state_.DxCall, state_.MyCall, station.MyName, station.MyQth},
                  station.MacroTexts[static_cast<std::size_t>(number)],
                  hooks_.exchange ? hooks_.exchange() : ExchangeValues{});
  transmitter_.ReplaceQueue(queued.queue, queued.cut);
}

void KeyCommands::ClearTransmit() {
  console_.RaiseWindow(windows_.TxWindow);
  transmitter_.ClearQueue();
}

void KeyCommands::TogglePtt() {
  transmitter_.TxState().PttOn = !transmitter_.TxState().PttOn;
  if (!transmitter_.TxState().PttOn) {
    serial_.AwaitTxReady();
    console_.PauseMs(kUnkeyPauseMs);
    ClearTransmit();
  } else {
    transmitter_.KeyUp();
  }
  serial_.SetPtt(transmitter_.TxState().PttOn);
  ShowPttLabel(console_, transmitter_.TxState().PttOn);
}

void ShowUnshift(Console& console, bool on) {
  PokeField(console, on ? "USOS" : "", 1, status_cells::kUnshiftColumn, status_cells::kUnshiftLast,
            kRow1Attr);
}

void KeyCommands::ToggleUnshift() {
  receiver_.unshiftOnSpace = !receiver_.unshiftOnSpace;
  ShowUnshift(console_, receiver_.unshiftOnSpace);
}

void KeyCommands::ToggleRus() {
  receiver_.RusEnabled = !receiver_.RusEnabled;
  ShowRusLabel(console_, receiver_.RusEnabled);
}

// The port opened afresh in the framing at BaudIndex. A keyed transmitter stays keyed: RTS
// goes up again and the far end is told the shift before the queue or the idle goes on.
void KeyCommands::ReopenPort(std::uint8_t portIndex, Framing framing) {
  serial_.SerialClose();
  serial_.SerialOpen(portIndex, state_.BaudIndex, framing.parity, framing.wordLength, framing.stop);
  const bool keyed = transmitter_.TxState().PttOn;
  serial_.SetPtt(keyed);
  if (keyed) transmitter_.KeyUp();
}

// Baudot or ASCII on the line: the framing, what the receiver decodes, what the transmitter
// sends and the word after "F4-" (the format the next F4 selects) always change together.
void KeyCommands::SetLineFormat(std::uint8_t portIndex, bool ascii) {
  receiver_.AsciiMode = ascii;
  transmitter_.TxState().AsciiMode = ascii;
  ReopenPort(portIndex, ascii ? kAsciiFraming : kBaudotFraming);
  console_.PokeText(ascii ? "BAUDO" : "ASCII", 1, status_cells::kAsciiWordColumn, kRow1Attr);
}

void KeyCommands::ToggleAscii() {
  SetLineFormat(serial_.PortIndex(), !receiver_.AsciiMode);
}

void KeyCommands::SetSpeed(std::uint8_t portIndex, int speed) {
  for (const SpeedEntry& entry : kSpeeds) {
    if (entry.speed == speed) state_.BaudIndex = entry.baudIndex;
  }
  SetLineFormat(portIndex, false);
  const std::string field = hooks_.portField
                                ? hooks_.portField(speed)
                                : PortSpeedText(PortName(state_.config.PortNumber), speed, "");
  PokeFieldChars(console_, field, 2, status_cells::kPortColumn, status_cells::kPortLast);
}

int KeyCommands::Speed() const {
  for (const SpeedEntry& entry : kSpeeds) {
    if (entry.baudIndex == state_.BaudIndex) return entry.speed;
  }
  return kSpeeds[0].speed;
}

void KeyCommands::EnterCall(std::string_view prompt, int maxLen, CountedString& call, int column,
                            int lastColumn) {
  console_.PresentWindow(windows_.CallWindow);
  console_.RaiseWindow(windows_.CallWindow);
  bool escaped = false;
  console_.EditField(prompt, kCallEntryRow, kCallEntryColumn, maxLen, kPromptAttr, kFieldAttr,
                     kFieldAttr, escaped, call);
  PokeField(console_, call.View(), 2, column, lastColumn, kCallAttr);
  console_.RaiseWindow(windows_.RxWindow);
}

void KeyCommands::EnterDxCall() {
  EnterCall("To Radio : ", 27, state_.DxCall, status_cells::kDxCallColumn,
            status_cells::kDxCallLast);
}

void KeyCommands::EnterMyCall() {
  EnterCall("From Radio : ", 25, state_.MyCall, status_cells::kMyCallColumn, 80);
}

}  // namespace stentor
