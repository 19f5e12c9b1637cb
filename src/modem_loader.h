#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "decode/decode_options.h"
#include "modem/modem_settings.h"
#include "platform/lines/line.h"

namespace stentor {

// The modem line for a COM port wired to the sound-card modem, from the modem's module, which
// is opened here the first time one is asked for (so that a program on a serial port or the
// loopback plug maps no sound or radio library); nullptr for any other wiring. A module that
// cannot be opened gives a line that is not usable, reported as a missing device is: "absent"
// on the status row, and the reason when the program ends. STENTOR_AUDIO_MODULE names another
// module file.
std::unique_ptr<Line> LoadModemLine(std::string_view wiring, const ModemSettings& settings,
                                    std::string* error);

// DecodeRecording, from the modem's module; false with the reason when it cannot be opened.
bool ModuleDecodeRecording(const DecodeOptions& options, const std::filesystem::path& directory,
                           const std::function<void(std::string_view)>& text, std::string* problem);

}  // namespace stentor
