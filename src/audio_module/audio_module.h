#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "decode/decode_options.h"

namespace stentor {

class Line;
struct ModemSettings;

// The entry points of the sound-card modem's module (the library that wires the modem to sound
// devices, recordings and hamlib's PTT), which the program opens only for a COM port wired to
// the modem or for --decode.

// The modem line for the wiring and settings, owned by the caller; nullptr for a wiring that is
// not the modem's. As MakeModemLine.
using MakeModemLineEntry = Line* (*)(std::string_view wiring, const ModemSettings& settings,
                                     std::string* error);
inline constexpr const char* kMakeModemLineEntry = "stentor_make_modem_line";

// As DecodeRecording.
using DecodeRecordingEntry = bool (*)(const DecodeOptions& options,
                                      const std::filesystem::path& directory,
                                      const std::function<void(std::string_view)>& text,
                                      std::string* problem);
inline constexpr const char* kDecodeRecordingEntry = "stentor_decode_recording";

// The module's file: beside the binary in a build, in lib/stentor beside bin when installed.
inline constexpr const char* kModemModuleFile = "stentor-audio.so";

}  // namespace stentor
