#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "decode/decode_options.h"

namespace stentor {

// Decodes a recording as fast as the CPU allows, through the very chain the receive window
// gets its characters from: the sound-card modem line on COM1 of a PC model on a manual
// clock, the UART at the chosen rate in Baudot framing, the driver's receive ring, and the
// teleprinter's receiver with its shifts (unshift on space as asked). Each character goes to
// `text` as UTF-8, a line end as "\n" (CR starts the line, LF shows nothing, as on screen).
// `directory` is the current directory: its stentor.INI, if any, gives the [modem] tones and
// [rtty] unshift the options do not. False with a one-line reason when the recording cannot be
// read or a setting cannot be used.
bool DecodeRecording(const DecodeOptions& options, const std::filesystem::path& directory,
                     const std::function<void(std::string_view)>& text, std::string* problem);

}  // namespace stentor
