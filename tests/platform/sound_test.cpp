/*
 * Checks WAV decoding, the built-in sounds and the choice between a warning file and plain beeps,
 * all without a sound card. A recording output stands in for the device and keeps the length of
 * each sound, while a callback counts plain beeps, so the two together show which way a sound
 * went. WAV data comes from a helper and is then cut short, spoiled at known offsets or written to
 * a directory that belongs to the running test.
 */
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/sound_wav.h"

namespace sestava {
namespace {

using testing::pcm_wav;
using testing::write_bytes;

// Records what would have been heard.
class RecordingOutput : public SoundOutput {
 public:
  // A refusal is reported by the return value alone and leaves nothing recorded. Replace forgets
  // the earlier sounds, as it would cut them off on a device.
  bool play(const PcmSound& s, Queue how) override {
    if (!works) return false;
    if (how == Queue::replace) played.clear();
    played.push_back(s.samples.size());
    return true;
  }
  // Nothing is ever pending, so code that waits for the end of a sound would not be held up.
  int pending_ms() override { return 0; }
  void stop() override { played.clear(); }
  bool works = true;
  std::vector<size_t> played;  // sample counts of the sounds, in order
};

class SoundFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("sestava-sound-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(SoundFiles, WarningSoundPlaysTheFileOrFallsBackToBeepsAndChime) {
  const auto wav = pcm_wav(8000, 8, 1, 200);
  write_bytes(path("good.wav"), wav);
  // 30 bytes end inside the header, so the file exists but cannot be decoded.
  write_bytes(path("damaged.wav"), std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
  // Counted at the program's rate and not the file's: 200 ms at 8,000 Hz are 1,600 samples in the
  // file, but the output receives the resampled sound.
  const size_t file_samples = size_t(sound_sample_rate) * 200 / 1000;
  const size_t chime = asterisk_sound().samples.size();
  // A file that plays replaces the beeps even in quiet mode. Otherwise the normal warning is three
  // beeps and the chime, and the quiet one a single beep. With no device the chime counts as a
  // beep, hence 3 + 1 = 4.
  struct Case {
    const char* file;  // nullptr: no "beep.wav" on the system path
    bool device;
    bool quiet;
    int plain_beeps;
    std::vector<size_t> played;
  } cases[] = {
      {"good.wav", true, false, 0, {file_samples}},
      {"good.wav", true, true, 0, {file_samples}},
      {nullptr, true, false, 3, {chime}},
      {nullptr, true, true, 1, {}},
      {"damaged.wav", true, false, 3, {chime}},
      {"gone.wav", true, true, 1, {}},
      // Without a device the file cannot be played, and the chime is one
      // more plain beep (the terminal's bell).
      {"good.wav", false, false, 4, {}},
      {nullptr, false, true, 1, {}},
  };
  for (const Case& c : cases) {
    RecordingOutput out;
    int beeps = 0;
    SoundSink sink(c.device ? &out : nullptr, [&] { ++beeps; });
    std::optional<std::string> file;
    if (c.file) file = path(c.file);
    play_warning_sound(sink, file, c.quiet);
    const std::string what = std::string(c.file ? c.file : "none") + (c.device ? " device" : "") +
                             (c.quiet ? " quiet" : "");
    EXPECT_EQ(beeps, c.plain_beeps) << what;
    // Resampling may give a sample more or less than the exact count.
    ASSERT_EQ(out.played.size(), c.played.size()) << what;
    for (size_t i = 0; i < c.played.size(); ++i) EXPECT_NEAR(double(out.played[i]), double(c.played[i]), 2.0) << what;
  }
}

// Here the output exists but refuses to play, unlike the null output in the table above. Both must
// end in the same four beeps, so the fallback has to go by what play returns and not just by the
// pointer.
TEST_F(SoundFiles, DeviceThatCannotSoundGivesTheFallback) {
  write_bytes(path("good.wav"), pcm_wav(8000, 8, 1, 100));
  RecordingOutput out;
  out.works = false;
  int beeps = 0;
  SoundSink sink(&out, [&] { ++beeps; });
  play_warning_sound(sink, path("good.wav"), false);
  EXPECT_EQ(beeps, 4) << "three beeps, and the chime the device refused";
}

TEST(SoundWav, EveryFormIsConvertedToMonoAtTheProgramRate) {
  struct Case {
    int rate, bits, channels;
  } cases[] = {{8000, 8, 1}, {11025, 8, 2}, {22050, 16, 1}, {44100, 16, 2}, {48000, 16, 1}};
  for (const Case& c : cases) {
    WavResult r = decode_wav(pcm_wav(c.rate, c.bits, c.channels, 500));
    ASSERT_TRUE(r.sound) << c.rate << "/" << c.bits << "/" << c.channels << ": " << r.detail;
    // The few milliseconds of tolerance allow for rounding when the rate is converted.
    EXPECT_NEAR(r.sound->duration_ms(), 500, 3) << c.rate << "/" << c.bits << "/" << c.channels;
    int16_t peak = 0;
    for (int16_t s : r.sound->samples) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
    // Eight-bit WAV samples are unsigned around 128 while 16-bit ones are signed, so each width
    // needs its own scaling. The peak shows that neither the scaling nor the mixing to mono
    // flattens the tone.
    EXPECT_GT(peak, 5000) << "the tone survives conversion";
  }
}

TEST(SoundWav, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
  const auto good = pcm_wav(8000, 16, 1, 100);
  // Writes the value with the low byte first, as WAV stores it: 300 becomes 0x2C, 0x01. The
  // channel count is a two-byte field, and only the data length takes all four bytes.
  auto spoiled = [&](size_t at, uint32_t value) {
    auto b = good;
    b[at] = uint8_t(value);
    b[at + 1] = uint8_t(value >> 8);
    if (at == testing::wav_data_length_at) {
      b[at + 2] = uint8_t(value >> 16);
      b[at + 3] = uint8_t(value >> 24);
    }
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", std::vector<uint8_t>(200, 'x')},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"no channels", spoiled(testing::wav_channels_at, 0)},
      {"300 channels", spoiled(testing::wav_channels_at, 300)},
      {"data chunk with a length of 4 GB", spoiled(testing::wav_data_length_at, 0xFFFFFFF0)},
  };
  for (const Case& c : cases) {
    WavResult r = decode_wav(c.bytes);
    // A truncated data chunk may still give the samples that are there;
    // never more than the file holds.
    if (r.sound) {
      // The undamaged file holds 800 samples in 1,600 bytes of data. The factor of 3 leaves room
      // for the samples that resampling adds, while a length believed from the 4 GB field would go
      // far beyond it.
      EXPECT_LE(r.sound->samples.size(), c.bytes.size() * 3) << c.what;
    } else {
      EXPECT_EQ(r.problem, WavProblem::damaged) << c.what;
    }
  }
  // The loop also accepts a partial sound, but these two inputs must give none at all.
  EXPECT_FALSE(decode_wav({}).sound);
  EXPECT_FALSE(decode_wav(std::vector<uint8_t>(200, 'x')).sound);
}

TEST_F(SoundFiles, MissingLongAndHugeFilesAreToldApart) {
  EXPECT_EQ(load_wav_file(path("none.wav")).problem, WavProblem::missing);
  std::filesystem::create_directories(path("dir.wav"));
  // A directory exists but is not a file that can be loaded, so it counts as missing and not as
  // damaged.
  EXPECT_EQ(load_wav_file(path("dir.wav")).problem, WavProblem::missing);
  // Eleven minutes at 8,000 one-byte samples a second: refused as too long.
  write_bytes(path("long.wav"), pcm_wav(8000, 8, 1, 11 * 60 * 1000));
  // 660 seconds at one byte a sample are 5,280,000 bytes. That has to stay under the file size
  // limit, or the answer would be too_large instead.
  EXPECT_EQ(load_wav_file(path("long.wav")).problem, WavProblem::too_long);
  // A file above the size limit is refused before it is read (sparse here).
  write_bytes(path("huge.wav"), pcm_wav(8000, 8, 1, 10));
  // One byte over the limit. The valid header written before stays in place, so the size is the
  // reason for the refusal.
  std::filesystem::resize_file(path("huge.wav"), sound_file_bytes_max + 1);
  EXPECT_EQ(load_wav_file(path("huge.wav")).problem, WavProblem::too_large);
}

TEST(SoundTones, BeepAndChimeAreShortAndAudible) {
  for (const PcmSound* s : {&simple_beep_sound(), &asterisk_sound()}) {
    // The lower bound catches an empty or clipped sound, and the upper one keeps a warning from
    // dragging on.
    EXPECT_GT(s->duration_ms(), 100);
    EXPECT_LT(s->duration_ms(), 1000);
    int16_t peak = 0;
    for (int16_t v : s->samples) peak = std::max<int16_t>(peak, int16_t(std::abs(v)));
    EXPECT_GT(peak, 3000);
  }
  // The beep ends in silence so that three of them are heard apart.
  EXPECT_EQ(simple_beep_sound().samples.back(), 0);
}

}  // namespace
}  // namespace sestava
