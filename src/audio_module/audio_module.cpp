// The sound-card modem's module: MakeModemLine and DecodeRecording behind the entry points the
// program looks up when it opens the module.

#include "audio_module.h"

#include "audio/make_modem_line.h"
#include "decode/decode_recording.h"

extern "C" __attribute__((visibility("default"))) stentor::Line* stentor_make_modem_line(
    std::string_view wiring, const stentor::ModemSettings& settings, std::string* error) {
  return stentor::MakeModemLine(wiring, settings, error).release();
}

extern "C" __attribute__((visibility("default"))) bool stentor_decode_recording(
    const stentor::DecodeOptions& options, const std::filesystem::path& directory,
    const std::function<void(std::string_view)>& text, std::string* problem) {
  return stentor::DecodeRecording(options, directory, text, problem);
}

// The entries' types are the ones the program calls them through.
[[maybe_unused]] constexpr stentor::MakeModemLineEntry kLineEntry = &stentor_make_modem_line;
[[maybe_unused]] constexpr stentor::DecodeRecordingEntry kDecodeEntry = &stentor_decode_recording;
