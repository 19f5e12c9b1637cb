#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "config/configuration_file.h"
#include "config/key_bindings.h"
#include "console/console.h"
#include "platform/pc.h"
#include "platform/video_memory.h"
#include "rxdisplay/log_file.h"
#include "rxdisplay/receive_history.h"
#include "rxdisplay/receive_pipeline.h"
#include "serial/serial_driver.h"
#include "shell/contact_entry.h"
#include "shell/key_commands.h"
#include "shell/program_state.h"
#include "shell/screen_layout.h"
#include "teleprinter/transmitter.h"

namespace stentor {

// What the program needs to know of its port beyond the DOS PC: the note the platform has on
// each line ("absent", a framing it could not set), shown on status row 2 after the port.
using PortNoteSource = std::function<std::string(int portIndex)>;

// The program: start-up, the main loop and shutdown over one PC. Every way out is a
// ProgramEnd thrown to the caller, which then runs the PC's exit chain.
class Program {
 public:
  // configuration: the configuration file as read before the program started (it must
  // outlive the program); without it start-up reads the file itself. frequency: the rig's,
  // when one is wired that can tell it.
  explicit Program(Pc& pc, PortNoteSource portNotes = {},
                   const ConfigurationFile* configuration = nullptr,
                   FrequencySource frequency = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Runs the program to its end; never returns normally.
  [[noreturn]] void Run();

  // Start-up up to the main loop, and single passes of it, for tests.
  void StartUp();
  // One pass of the main loop; true when it did something (a byte, a character, a key).
  bool MainLoopPass();

  ProgramState& State() { return state_; }
  ScreenLayout& Layout() { return layout_; }
  BaudotReceiver& Receiver() { return receiver_; }
  Transmitter& Transmit() { return transmitter_; }
  LogFile& Log() { return log_; }
  ContactEntry& Contacts() { return contacts_; }
  Console& ConsoleKit() { return console_; }
  SerialDriver& Serial() { return serial_; }
  // Whether start-up came as far as opening the port.
  bool PortUsed() const { return portUsed_; }

 private:
  void SaveScreen();
  void RestoreScreen();
  [[noreturn]] void ShutDown();
  bool ServeKey();
  // PgUp and PgDn page the receive window through its history; any other key first brings
  // back the live rows. True when the key was a paging key.
  bool PageHistory();
  bool ServeMouse();
  // Row 2's port field at the speed, with the platform's note on the port.
  std::string PortField(int speed);
  // Redraws the port field when the platform's note on the port changed (a device lost).
  void RefreshPortNote();

  Pc& pc_;
  PortNoteSource portNotes_;
  const ConfigurationFile* configuration_;
  KeyBindings keyBindings_;
  ProgramState state_;
  Console console_;
  SerialDriver serial_;
  ScreenLayout layout_;
  BaudotReceiver receiver_;
  Transmitter transmitter_;
  LogFile log_;
  ReceivePipeline pipeline_;
  ReceiveHistory history_;
  ContactEntry contacts_;
  KeyCommands keys_;
  std::unique_ptr<std::array<std::uint8_t, VideoMemory::kBytes>> savedScreen_;
  int savedCursorColumn_ = 1;
  int savedCursorRow_ = 1;
  std::string shownNote_;
  bool portUsed_ = false;
};

}  // namespace stentor
