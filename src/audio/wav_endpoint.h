#pragma once

#include <optional>
#include <string>

#include "audio/audio_endpoint.h"
#include "audio/wav_file.h"

namespace stentor {

// Sound files as a modem's audio: a recording received at its own pace on the monotonic
// clock, from the moment the line is first caught up after the first opening (once; then the
// line is quiet; a reopening of the port goes on where it was, and the samples due meanwhile
// come with the next catching up), and what is sent written to a file (at the recording's rate,
// else 8000 Hz), while the transmitter is keyed and until the last character has gone out.
//
// One recording per run: it is created at the first transmission and holds every
// transmission of the run back to back, across reopenings of the port, until the endpoint
// goes (at exit); its header is brought up to date with every write, so the file is whole
// whenever it is read. Between two transmissions it holds a second of silence, as the air
// carries no tone while PTT is off: a receiver playing the recording loses the signal there
// and takes the next one as new, instead of the tail of one and the start of the next running
// into each other. An output that already exists is kept: the recording takes the first free
// name NAME-1.wav, NAME-2.wav, ... instead. An output that is the input is refused.
class WavEndpoint final : public AudioEndpoint {
 public:
  // input or output may be empty for none.
  WavEndpoint(std::string input, std::string output);

  bool Usable(std::string* problem) override;
  bool Open(std::string* problem) override;
  void Close() override;
  double SampleRate() const override { return sampleRate_; }
  Micros WakePeriod() const override { return kWakePeriod; }
  Micros SendingWakePeriod() const override { return kSendingWakePeriod; }
  Micros Step() const override { return kStep; }
  bool Receiving() const override { return open_ && reader_.IsOpen(); }

  bool Receive(Micros now, std::vector<float>& samples, std::string* problem) override;
  std::size_t PlayWanted(Micros now) override;
  bool Play(std::span<const float> samples, std::string* problem) override;
  bool Played(Micros) override { return true; }
  void PlayStopped() override;

  // The file the transmissions go to: "" until the first.
  const std::string& RecordingPath() const { return recording_; }

 private:
  static constexpr double kDefaultRate = 8000.0;
  // A recording waits: it is taken along ten steps at a time (a character at 45 baud lasts
  // 165 ms, so a wake-up finds one or two), the file read ahead in pieces of a second. What
  // is sent is written every 100 ms, under a character's time.
  static constexpr Micros kStep = 20'000;
  static constexpr Micros kWakePeriod = 10 * kStep;
  static constexpr Micros kSendingWakePeriod = 5 * kStep;
  static constexpr double kReadAheadSeconds = 1.0;
  static constexpr double kBetweenSeconds = 1.0;  // silence between two transmissions

  bool StartRecording(std::string* problem);
  // Appends as many samples as wanted from the file, read ahead; fewer only at its end.
  std::size_t Read(std::size_t wanted, std::vector<float>& samples);

  std::string input_;
  std::string output_;
  WavReader reader_;
  std::vector<float> ahead_;  // read from the file, not handed over yet from aheadAt_ on
  std::size_t aheadAt_ = 0;
  WavWriter writer_;
  std::string recording_;
  double sampleRate_ = kDefaultRate;
  std::optional<Micros> receivingSince_;
  std::int64_t received_ = 0;
  std::optional<Micros> playingSince_;
  std::int64_t played_ = 0;
  bool started_ = false;  // the recording received has been opened (once a run)
  bool open_ = false;
  bool betweenDue_ = false;  // a transmission has ended since the recording was last written
};

}  // namespace stentor
