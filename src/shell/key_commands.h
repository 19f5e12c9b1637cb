#pragma once

#include <cstdint>
#include <functional>

#include "config/macros.h"
#include "console/console.h"
#include "console/screen_windows.h"
#include "serial/serial_driver.h"
#include "shell/program_state.h"
#include "teleprinter/baudot_decode.h"
#include "teleprinter/transmitter.h"

namespace stentor {

// Scan codes of the keys the program answers to.
namespace scan {
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kCtrlF6 = 0x63;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kAltF5 = 0x6C;
inline constexpr std::uint8_t kAltX = 0x2D;
inline constexpr std::uint8_t kAltU = 0x16;
}  // namespace scan

// The serial line's framing as the driver's table indexes give it.
struct Framing {
  std::uint8_t parity;
  std::uint8_t wordLength;
  std::uint8_t stop;
};
inline constexpr Framing kBaudotFraming{4, 0, 1};  // 5 data bits, no parity, 1.5 stop bits
inline constexpr Framing kAsciiFraming{4, 3, 0};   // 8 data bits, no parity, 1 stop bit

// What the key commands need beyond the state, the console and the driver.
struct KeyCommandHooks {
  std::function<void()> ToggleLog;                  // F9
  std::function<std::string(int speed)> portField;  // row 2's port field (PortSpeedText)
  std::function<void()> logContact;                 // F5
  std::function<ExchangeValues()> exchange;         // @RST, @NR, @UTC for the macros
};

// Row 1's mark that a received space returns to letters: "USOS" while it does, blank while not.
void ShowUnshift(Console& console, bool on);

// Every key but Alt-X: typed text to the transmit path, extended keys to the command table.
class KeyCommands {
 public:
  // What the commands act on.
  struct Parts {
    ProgramState& state;
    const ScreenWindows& windows;
    BaudotReceiver& receiver;
    Console& console;
    Dos& dos;
    SerialDriver& serial;
    Transmitter& transmitter;
  };

  KeyCommands(const Parts& parts, KeyCommandHooks hooks);

  void DispatchKey();
  void ClearTransmit();
  void TogglePtt();
  void ToggleRus();
  void ToggleAscii();
  // Alt-U: a received space returns to letters, or no longer does.
  void ToggleUnshift();
  void SetSpeed(std::uint8_t portIndex, int speed);
  // The speed in baud that BaudIndex stands for.
  int Speed() const;
  void EnterDxCall();
  void EnterMyCall();

 private:
  void RunCommand(std::uint8_t scanCode);
  // Alt-F1 to Alt-F5: the macro text of key textN queued.
  void SendMacro(int number);
  void ReopenPort(std::uint8_t portIndex, Framing framing);
  void SetLineFormat(std::uint8_t portIndex, bool ascii);
  void EnterCall(std::string_view prompt, int maxLen, CountedString& call, int column,
                 int lastColumn);

  ProgramState& state_;
  const ScreenWindows& windows_;
  BaudotReceiver& receiver_;
  Console& console_;
  Dos& dos_;
  SerialDriver& serial_;
  Transmitter& transmitter_;
  KeyCommandHooks hooks_;
};

}  // namespace stentor
