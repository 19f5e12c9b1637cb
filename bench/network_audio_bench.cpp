// The delay a station's sound server over the network adds to the sound-card modem: the
// program's own sound device endpoint on "pulse" (ALSA's device for the PulseAudio client),
// PULSE_SERVER naming a PulseAudio server on 127.0.0.1 (tests/e2e/pulse_server.h) whose null
// sink's monitor is its source. A click handed to the endpoint's output comes back in its
// input; the time between is the round trip: what the path adds to the start of a
// transmission (the output kept ahead, the server's playback buffer) plus what it adds to
// reception (the server's record buffer, the input's). Over loopback TCP, so the network's own
// round trip comes on top. It measures; it checks nothing.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_device_endpoint.h"
#include "pulse_server.h"

namespace stentor::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kClicks = 40;
constexpr float kClickLevel = 0.8f;
constexpr float kHeardLevel = 0.3f;
constexpr auto kPoll = 2ms;  // how often the endpoint is served, as the modem line's wake timer
constexpr auto kGiveUp = 3s;
constexpr auto kBetweenClicks = 300ms;

Micros Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

// Serves the endpoint (silence out, input read) until the predicate on the input holds.
template <typename Heard>
bool Serve(SoundDeviceEndpoint& audio, Clock::duration length, Heard heard) {
  std::vector<float> input;
  std::string problem;
  const auto until = Clock::now() + length;
  while (Clock::now() < until) {
    input.clear();
    if (!audio.Receive(Now(), input, &problem)) return false;
    if (heard(input)) return true;
    const std::vector<float> silence(audio.PlayWanted(Now()), 0.0f);
    if (!audio.Play(silence, &problem)) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

int Run() {
  e2e::PulseServer pulse;
  if (!pulse.Start()) {
    std::printf("network audio: not measured: %s\n", pulse.Why().c_str());
    return 0;
  }
  setenv("PULSE_SERVER", pulse.ServerString().c_str(), 1);
  setenv("HOME", pulse.Home().c_str(), 1);
  SoundDeviceEndpoint audio("pulse");
  std::string problem;
  if (!audio.Open(&problem)) {
    std::printf("network audio: not measured: %s\n", problem.c_str());
    return 1;
  }
  const auto loud = [](const std::vector<float>& input) {
    return std::any_of(input.begin(), input.end(),
                       [](float s) { return std::fabs(s) > kHeardLevel; });
  };
  std::vector<double> trips;
  Serve(audio, 1s, [](const std::vector<float>&) { return false; });  // settle
  for (int i = 0; i < kClicks; ++i) {
    const std::vector<float> click(static_cast<std::size_t>(audio.SampleRate() / 1000),
                                   kClickLevel);
    if (!audio.Play(click, &problem)) break;
    const auto start = Clock::now();
    if (Serve(audio, kGiveUp, loud)) {
      trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Serve(audio, kBetweenClicks, [](const std::vector<float>&) { return false; });
  }
  audio.Close();
  if (trips.empty()) {
    std::printf("network audio: no click came back\n");
    return 1;
  }
  std::printf(
      "network audio round trip (output to input through %s, %.0f Hz): median %.1f ms, "
      "99th percentile %.1f ms, min %.1f ms (%zu of %d clicks)\n",
      pulse.ServerString().c_str(), audio.SampleRate(), Percentile(trips, 0.5),
      Percentile(trips, 0.99), Percentile(trips, 0.0), trips.size(), kClicks);
  std::printf("figure audio_round_trip_median_ms %.4g\nfigure audio_round_trip_p99_ms %.4g\n",
              Percentile(trips, 0.5), Percentile(trips, 0.99));
  return 0;
}

}  // namespace
}  // namespace stentor::bench

int main() {
  return stentor::bench::Run();
}
