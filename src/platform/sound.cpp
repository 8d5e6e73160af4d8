/*
 * Turns WAV files into 16-bit mono samples, builds two tones by arithmetic, and decides which of
 * them is heard. load_wav_file checks the file and hands its bytes to decode_wav, which lets SDL
 * parse and convert them; a refused file comes back as a WavProblem. SoundSink passes the finished
 * samples to its device or calls the front end's own beep, and play_warning_sound strings those
 * calls together.
 */
#include "platform/sound.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace sestava {

namespace {

constexpr double pi = 3.14159265358979323846;

// The simple beep: a square tone as the PC speaker gave it, then silence.
constexpr int beep_frequency = 880;
constexpr int beep_tone_ms = 110;
constexpr int beep_gap_ms = 70;
constexpr int beep_amplitude = 5000;
// The asterisk chime: two sine notes, each fading out.
constexpr int chime_first_frequency = 1319;   // E6
constexpr int chime_second_frequency = 988;   // B5
constexpr int chime_note_ms = 180;
constexpr int chime_amplitude = 9000;

// Whole samples only: 110 ms gives 2425, as the half sample of 2425.5 is cut off. The product is
// formed in 64 bits so that it cannot overflow.
size_t samples_for_ms(int ms) { return size_t(int64_t(ms) * sound_sample_rate / 1000); }

void append_square(PcmSound& s, int frequency, int ms, int amplitude) {
  const size_t n = samples_for_ms(ms);
  // Whole samples again, so the pitch is approximate: 880 Hz gives 22050 / 1760 = 12 samples a
  // half wave, which sounds at about 919 Hz. The frequency must lie between 1 and 11025, or one of
  // the divisions is by zero.
  const size_t half_period = size_t(sound_sample_rate / (2 * frequency));
  for (size_t i = 0; i < n; ++i) s.samples.push_back(int16_t((i / half_period) % 2 ? -amplitude : amplitude));
}

void append_fading_sine(PcmSound& s, int frequency, int ms, int amplitude) {
  const size_t n = samples_for_ms(ms);
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / sound_sample_rate;
    // Falls from 1 towards 0 and is squared below, so halfway through a note a quarter of the
    // amplitude is left, 2250 of 9000.
    const double fade = 1.0 - double(i) / double(n);
    s.samples.push_back(int16_t(amplitude * fade * fade * std::sin(2 * pi * frequency * t)));
  }
}

void append_silence(PcmSound& s, int ms) { s.samples.insert(s.samples.end(), samples_for_ms(ms), 0); }

struct WavBuffer {
  Uint8* data = nullptr;
  ~WavBuffer() {
    if (data) SDL_FreeWAV(data);
  }
};

WavResult damaged(std::string why) {
  WavResult r;
  r.problem = WavProblem::damaged;
  r.detail = std::move(why);
  return r;
}

}  // namespace

WavResult decode_wav(const std::vector<uint8_t>& bytes) {
  WavResult result;
  // Tested first, because the size is cast to int for SDL below.
  if (bytes.size() > sound_file_bytes_max) {
    result.problem = WavProblem::too_large;
    return result;
  }
  // SDL checks every chunk length of the file against the bytes it has.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return damaged(SDL_GetError());
  SDL_AudioSpec spec{};
  WavBuffer buffer;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer.data, &length)) return damaged(SDL_GetError());
  const int frame_bytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  if (frame_bytes <= 0 || spec.freq <= 0) return damaged("no sample format");
  // An incomplete last frame is dropped by the division: 10 bytes of 16-bit stereo are 2 frames of
  // 4 bytes.
  const int64_t frames = int64_t(length) / frame_bytes;
  if (frames * 1000 / spec.freq > sound_duration_ms_max) {
    result.problem = WavProblem::too_long;
    return result;
  }
  // Conversion to the program's form happens in one buffer that SDL sizes
  // from the lengths above (len_mult), so the output length is exact.
  SDL_AudioCVT cvt{};
  const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, sound_sample_rate);
  if (built < 0) return damaged(SDL_GetError());
  const int64_t in_bytes = frames * frame_bytes;
  if (in_bytes * cvt.len_mult > int64_t(INT32_MAX)) {
    result.problem = WavProblem::too_long;
    return result;
  }
  // SDL converts in place, so the buffer needs room for the largest stage: 8-bit mono at 11025 Hz
  // grows to four times its size.
  std::vector<uint8_t> work(size_t(in_bytes * std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), buffer.data, size_t(in_bytes));
  cvt.buf = work.data();
  cvt.len = int(in_bytes);
  if (built > 0 && SDL_ConvertAudio(&cvt) != 0) return damaged(SDL_GetError());
  // len_cvt is set only by a conversion; when none was needed the input bytes are already the
  // result.
  const size_t out_bytes = built > 0 ? size_t(cvt.len_cvt) : size_t(in_bytes);
  PcmSound sound;
  sound.samples.resize(out_bytes / sizeof(int16_t));
  std::memcpy(sound.samples.data(), work.data(), sound.samples.size() * sizeof(int16_t));
  result.sound = std::move(sound);
  return result;
}

WavResult load_wav_file(const std::string& path) {
  WavResult result;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    result.problem = WavProblem::missing;
    return result;
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    result.problem = WavProblem::missing;
    return result;
  }
  if (size > sound_file_bytes_max) {
    result.problem = WavProblem::too_large;
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.problem = WavProblem::missing;
    return result;
  }
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
  // The file may have shrunk since its size was taken, so only the bytes really read are decoded.
  bytes.resize(size_t(in.gcount()));
  return decode_wav(bytes);
}

const PcmSound& simple_beep_sound() {
  // Built on the first call and kept to the end of the program, so the returned reference stays
  // valid.
  static const PcmSound sound = [] {
    PcmSound s;
    append_square(s, beep_frequency, beep_tone_ms, beep_amplitude);
    append_silence(s, beep_gap_ms);
    return s;
  }();
  return sound;
}

const PcmSound& asterisk_sound() {
  static const PcmSound sound = [] {
    PcmSound s;
    append_fading_sine(s, chime_first_frequency, chime_note_ms, chime_amplitude);
    append_fading_sine(s, chime_second_frequency, chime_note_ms * 2, chime_amplitude);
    return s;
  }();
  return sound;
}

bool SoundSink::play_file(const std::string& path, SoundOutput::Queue how, int* wait_ms) {
  if (wait_ms) *wait_ms = 0;
  WavResult wav = load_wav_file(path);
  if (!wav.sound || !device_) return false;
  if (!device_->play(*wav.sound, how)) return false;
  if (wait_ms) *wait_ms = wav.sound->duration_ms();
  return true;
}

// The front end's beep goes first here; asterisk below tries the device first and falls back to
// that beep.
void SoundSink::simple_beep() {
  if (plain_beep_) plain_beep_();
  else if (device_) device_->play(simple_beep_sound(), SoundOutput::Queue::append);
}

void SoundSink::asterisk() {
  if (!device_ || !device_->play(asterisk_sound(), SoundOutput::Queue::append)) {
    if (plain_beep_) plain_beep_();
  }
}

void play_warning_sound(SoundSink& sink, const std::optional<std::string>& beep_wav, bool quiet_beep) {
  if (beep_wav && sink.play_file(*beep_wav, SoundOutput::Queue::append)) return;
  sink.simple_beep();
  if (quiet_beep) return;
  sink.simple_beep();
  sink.simple_beep();
  sink.asterisk();
}

}  // namespace sestava
