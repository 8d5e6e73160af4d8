// Sounds the program makes: WAV files decoded into one sample form, the two
// generated tones (the simple beep and the "asterisk" chime), and the choice
// of what the warning sound plays. Playback itself is behind SoundOutput, so
// that the choice can be tested without a sound card.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sestava {

// Every sound is held as signed 16-bit mono samples at this rate: the device
// is opened in this form, and WAV files are converted to it when read.
constexpr int sound_sample_rate = 22050;
// A WAV file larger than this is refused before it is read: the whole file is
// decoded into memory.
constexpr uint64_t sound_file_bytes_max = uint64_t(64) << 20;
// A sound longer than this is refused (ten minutes at the sample rate above
// are about 26 MB of samples).
constexpr int sound_duration_ms_max = 10 * 60 * 1000;

struct PcmSound {
  std::vector<int16_t> samples;  // mono, sound_sample_rate per second
  int duration_ms() const { return int(int64_t(samples.size()) * 1000 / sound_sample_rate); }
};

// Why a WAV file gave no sound.
enum class WavProblem { none, missing, too_large, damaged, too_long };

struct WavResult {
  std::optional<PcmSound> sound;
  WavProblem problem = WavProblem::none;
  std::string detail;  // SDL's reason for a damaged file
};

// Reads and decodes a WAV file (any format SDL can read: PCM, IEEE float,
// ADPCM, A-law, mu-law) into the program's sample form. Needs no sound device.
WavResult load_wav_file(const std::string& path);
// The same for a file already in memory.
WavResult decode_wav(const std::vector<uint8_t>& bytes);

// The system's simple beep: a short square tone and a pause after it, so
// that beeps queued one after another are heard apart.
const PcmSound& simple_beep_sound();
// The "asterisk" sound: two falling sine notes that fade out.
const PcmSound& asterisk_sound();

// Where sounds are played. The window front end has a real device; an
// output that cannot sound says so and nothing is queued.
class SoundOutput {
 public:
  enum class Queue {
    append,   // behind what is playing; dropped when the queue is already long
    replace,  // what is playing stops first
  };
  virtual ~SoundOutput() = default;
  // Starts the sound without waiting for it; false when nothing can sound.
  virtual bool play(const PcmSound& sound, Queue how) = 0;
  // Milliseconds of sound still waiting to be heard (0: silent).
  virtual int pending_ms() = 0;
  // Silences what is playing and drops what is queued.
  virtual void stop() = 0;
};

// The sounds the runtime asks for, made from what the front end has: the
// device when there is one, and the front end's own beep (the window's
// tone, the terminal bell, nothing headless) for the simple beep.
class SoundSink {
 public:
  SoundSink(SoundOutput* device, std::function<void()> plain_beep)
      : device_(device), plain_beep_(std::move(plain_beep)) {}
  virtual ~SoundSink() = default;
  // Plays a WAV file; false when it is missing, damaged or cannot sound here.
  // With `wait_ms`, the time the sound takes is told (0 when nothing plays).
  virtual bool play_file(const std::string& path, SoundOutput::Queue how, int* wait_ms = nullptr);
  virtual void simple_beep();
  virtual void asterisk();
  SoundOutput* device() const { return device_; }

 private:
  SoundOutput* device_;
  std::function<void()> plain_beep_;
};

// The warning sound: `beep_wav` (the "beep.wav" found on the system path)
// when it plays, else the simple beep, and unless `quiet_beep` two more
// simple beeps and the asterisk sound.
void play_warning_sound(SoundSink& sink, const std::optional<std::string>& beep_wav, bool quiet_beep);

}  // namespace sestava
