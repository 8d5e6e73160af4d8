#include "platform/sound_device.h"

#include <SDL.h>

#include "platform/lazy/lazy_loader.h"

namespace sestava {

namespace {
constexpr int device_buffer_samples = 1024;  // about 46 ms: short beeps start at once
constexpr int64_t bytes_per_second = int64_t(sound_sample_rate) * int64_t(sizeof(int16_t));
// Queued bytes as milliseconds, rounded up: anything queued is audible.
int queued_ms(Uint32 bytes) { return int((int64_t(bytes) * 1000 + bytes_per_second - 1) / bytes_per_second); }
}  // namespace

SdlSoundDevice::~SdlSoundDevice() { close(); }

bool SdlSoundDevice::open_locked() {
  if (device_) return true;
  if (failed_ && std::chrono::steady_clock::now() - failed_at_ < sound_reopen_interval) return false;
  if (!subsystem_) {
    // The sound library is loaded now, at the first sound; without it there is none.
    if (!platform::load_library_on_demand("sdl2") || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failed_ = true;
      failed_at_ = std::chrono::steady_clock::now();
      return false;
    }
    subsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = sound_sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = device_buffer_samples;
  want.callback = nullptr;  // queued: SDL's audio thread takes what we queue
  // SDL converts to whatever the card wants, so the queue keeps our form.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) {
    failed_ = true;
    failed_at_ = std::chrono::steady_clock::now();
    return false;
  }
  failed_ = false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SdlSoundDevice::play(const PcmSound& sound, Queue how) {
  std::lock_guard lock(mutex_);
  if (!open_locked()) return false;
  // The limit is tested before adding, so the queue may pass 3000 ms by one sound. A dropped sound
  // still returns true, which keeps SoundSink::asterisk from adding its fallback beep.
  if (how == Queue::replace) SDL_ClearQueuedAudio(device_);
  else if (queued_ms(SDL_GetQueuedAudioSize(device_)) > sound_queue_ms_max) return true;
  if (sound.samples.empty()) return true;
  return SDL_QueueAudio(device_, sound.samples.data(), Uint32(sound.samples.size() * sizeof(int16_t))) == 0;
}

int SdlSoundDevice::pending_ms() {
  std::lock_guard lock(mutex_);
  if (!device_) return 0;
  return queued_ms(SDL_GetQueuedAudioSize(device_));
}

void SdlSoundDevice::stop() {
  std::lock_guard lock(mutex_);
  if (device_) SDL_ClearQueuedAudio(device_);
}

bool SdlSoundDevice::is_open() {
  std::lock_guard lock(mutex_);
  return device_ != 0;
}

void SdlSoundDevice::close() {
  std::lock_guard lock(mutex_);
  close_locked();
}

void SdlSoundDevice::close_locked() {
  // The device goes before the subsystem it lives in; the cleared fields make a second call do
  // nothing.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

}  // namespace sestava
