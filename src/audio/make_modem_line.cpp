#include "audio/make_modem_line.h"

#include "audio/modem_line.h"
#include "audio/sound_device_endpoint.h"
#include "audio/wav_endpoint.h"

namespace stentor {
namespace {

constexpr std::string_view kAudio = "audio";
constexpr std::string_view kWav = "wav:";

std::unique_ptr<AudioEndpoint> MakeEndpoint(std::string_view wiring, std::string* problem) {
  if (IsSoundDeviceWiring(wiring)) {
    const std::string_view name =
        wiring.size() > kAudio.size() ? wiring.substr(kAudio.size() + 1) : std::string_view{};
    return std::make_unique<SoundDeviceEndpoint>(std::string(name));
  }
  const std::string_view files = wiring.substr(kWav.size());
  const std::size_t comma = files.find(',');
  const std::string input(files.substr(0, comma));
  const std::string output(comma == std::string_view::npos ? "" : files.substr(comma + 1));
  if (input.empty() && output.empty()) {
    *problem = std::string(wiring) + ": names no file (wav:IN.wav or wav:IN.wav,OUT.wav)";
  }
  return std::make_unique<WavEndpoint>(input, output);
}

}  // namespace

std::unique_ptr<Line> MakeModemLine(std::string_view wiring, const ModemSettings& settings,
                                    std::string* error) {
  if (!IsModemWiring(wiring)) return nullptr;
  std::string problem = settings.problem;
  std::string wiringProblem;
  std::unique_ptr<AudioEndpoint> endpoint = MakeEndpoint(wiring, &wiringProblem);
  if (problem.empty()) problem = wiringProblem;
  if (error != nullptr) *error = problem;
  return std::make_unique<ModemLine>(std::string(wiring), settings, std::move(endpoint),
                                     MakePtt(settings.ptt), problem);
}

}  // namespace stentor
