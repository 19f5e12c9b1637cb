// stentor --decode on recordings as operators have them: the formats, sample sizes, rates and
// channel layouts a web receiver, an SDR or a sound editor saves, written by libsndfile.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baudot_codes.h"
#include "modem/afsk_modulator.h"
#include "modem/character_frame.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

// Each table row drives one round trip. The same Baudot bytes are modulated at the row's rate,
// laid out over its channels and saved through libsndfile in a temporary directory, then the real
// binary decodes the file in a shell and its output is compared to the character. A row that fails
// is reported by name and the rest still run.
struct Format {
  const char* name;
  int format;  // libsndfile's major format and sample encoding
  int rate;
  int channels;
  int signalChannel;  // the one that carries the signal, -1 for all of them
};

// Length of the mark both before and after the characters; at 8000 Hz that is 8000 samples each.
constexpr double kMarkSeconds = 1.0;

// Our modulator's signal at the rate: a far station's text at 45.45 baud, shifts locking.
std::vector<float> Signal(int rate, const std::string& bytes) {
  AfskModulator modulator(rate, AfskTones{2125.0, 2295.0}, 0.5);
  modulator.SetFrame(CharacterFrame{45.45, 5, FrameParity::None, 3});
  std::vector<float> samples(static_cast<std::size_t>(kMarkSeconds * rate));
  modulator.Generate(samples, true);
  for (const char byte : bytes) modulator.Queue(static_cast<std::uint8_t>(byte));
  // The backlog is looked at only between blocks of a tenth of a second, so the text part is a
  // whole number of blocks, 1102 samples each at 11025 Hz.
  std::vector<float> block(static_cast<std::size_t>(rate / 10));
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, true);
    samples.insert(samples.end(), block.begin(), block.end());
  }
  block.resize(static_cast<std::size_t>(kMarkSeconds * rate));
  modulator.Generate(block, true);
  samples.insert(samples.end(), block.begin(), block.end());
  return samples;
}

// The mono signal is spread over interleaved frames. False means the file could not be opened,
// took too few frames or failed to close.
bool Write(const std::string& path, const Format& format, const std::vector<float>& signal) {
  SF_INFO info{};
  info.samplerate = format.rate;
  info.channels = format.channels;
  info.format = format.format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  // Zeros leave silence in a channel that doesn't carry the signal.
  std::vector<float> frames(signal.size() * static_cast<std::size_t>(format.channels), 0.0F);
  for (std::size_t n = 0; n < signal.size(); ++n) {
    for (int c = 0; c < format.channels; ++c) {
      if (format.signalChannel < 0 || format.signalChannel == c) {
        frames[n * static_cast<std::size_t>(format.channels) + static_cast<std::size_t>(c)] =
            signal[n];
      }
    }
  }
  // The count is in frames, not floats; passing frames.size() would read past the buffer with two
  // channels.
  const auto written = sf_writef_float(file, frames.data(), static_cast<sf_count_t>(signal.size()));
  // The close comes first in the condition so that it also happens after a short write.
  return sf_close(file) == 0 && written == static_cast<sf_count_t>(signal.size());
}

TEST(DecodeFormatsTest, RecordingsInTheFormatsOperatorsSaveDecodeExactly) {
  constexpr int kWav = SF_FORMAT_WAV;
  const std::vector<Format> formats{
      {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, -1},
      {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, -1},
      {"u8.wav", kWav | SF_FORMAT_PCM_U8, 11025, 1, -1},
      {"s24.wav", kWav | SF_FORMAT_PCM_24, 96000, 1, -1},
      {"float.wav", kWav | SF_FORMAT_FLOAT, 44100, 1, -1},
      {"ulaw.wav", kWav | SF_FORMAT_ULAW, 8000, 1, -1},
      {"kiwi.wav", kWav | SF_FORMAT_PCM_16, 12000, 1, -1},
      {"both.wav", kWav | SF_FORMAT_PCM_16, 22050, 2, -1},
      {"left.wav", kWav | SF_FORMAT_PCM_16, 48000, 2, 0},
      {"right.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 2, 1},
  };
  // The sender starts out assuming LTRS, so the LTRS code goes out first to put the receiver in
  // that shift.
  baudot::Sender far(baudot::kLtrs);
  const std::string bytes =
      std::string(1, static_cast<char>(baudot::kLtrs)) + far.AsFarStation(U"CQ DE QZ1ABC 599 73");
  TempDir dir;
  for (const Format& format : formats) {
    const std::string path = (dir.Path() / format.name).string();
    if (!Write(path, format, Signal(format.rate, bytes))) {
      ADD_FAILURE() << "libsndfile did not write " << format.name;
      continue;
    }
    // Unshift is off because the shifts lock: 73 follows a space with no new FIGS, and would
    // otherwise print as UE.
    const std::string command = "cd '" + dir.Path().string() + "' && '" + kStentorBinary.string() +
                                "' --decode " + format.name + " --unshift off >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << format.name << ": " << dir.Read("err.txt").value_or("");
    EXPECT_EQ(dir.Read("out.txt").value_or(""), "CQ DE QZ1ABC 599 73") << format.name;
  }
}

}  // namespace
}  // namespace stentor::e2e
