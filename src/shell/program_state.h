#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "platform/counted_string.h"

namespace stentor {

// Baudot shift codes; also the values of the shift states.
inline constexpr std::uint8_t kLtrs = 31;
inline constexpr std::uint8_t kFigs = 27;
inline constexpr std::uint8_t kRus = 0;

// The four windows of the screen layout.
struct ScreenWindows {
  WindowHandle RxWindow;
  WindowHandle OnlineTxWindow;
  WindowHandle TxWindow;
  WindowHandle CallWindow;
};

// The program-wide state: one instance, made by main (or a test) and living until the end.
// Each subsystem keeps its private state in its own object; what several share is here.
// Members carry the names the program's design gives them.
struct ProgramState {
  // Last key: its character (0 for an extended key) and the scan code of the last extended key.
  std::uint8_t KeyChar = 0;
  std::uint8_t KeyScan = 0;

  CountedString ClockText;     // hh:mm:ss of the last clock update; the receive side shortens it
  std::uint16_t CpsCount = 0;  // bytes taken from the ring since the last clock update

  bool PttOn = false;
  bool RusEnabled = false;
  bool AsciiMode = false;
  std::uint8_t BaudIndex = 0;  // 0 is 45 baud

  std::int16_t PortNumber = 0;  // from the configuration; 1 to 4 name a port

  std::uint8_t RxShift = kLtrs;
  std::uint8_t TxShift = kRus;
  CountedString TxBuffer;

  // Configuration: macro texts by the digit of their key (entry 0 is text0).
  std::array<CountedString, 10> MacroTexts;
  CountedString DxCall;
  CountedString MyCall;
  CountedString MyName;
  CountedString MyQth;
  CountedString MyQraloc;
  CountedString MyTrx;
  CountedString MySoft;
  CountedString MyPower;
  CountedString My1dant;
  CountedString My2dant;
  CountedString My3dant;

  CountedString RxWord;  // received characters since the last space or line end
  bool LogOn = false;

  ScreenWindows Windows;
};

}  // namespace stentor
