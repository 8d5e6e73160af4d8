// The sound card through SDL's audio queue: sounds are handed to SDL's
// audio thread and this side never waits for them. The device is opened on
// the first sound; when there is none (no sound card, no sound server) every
// sound is refused at once and nothing is retried for a while.
#pragma once
#include <chrono>
#include <mutex>

#include "platform/sound.h"

namespace sestava {

// Appended sounds are dropped while more than this is queued, so that a
// burst of warnings never builds up minutes of beeping.
constexpr int sound_queue_ms_max = 3000;
// After a failed open the device is tried again at most this often.
constexpr std::chrono::seconds sound_reopen_interval{30};

class SdlSoundDevice : public SoundOutput {
 public:
  SdlSoundDevice() = default;
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  bool play(const PcmSound& sound, Queue how) override;
  int pending_ms() override;
  void stop() override;
  // True once a device has been opened.
  bool is_open();
  // Closes the device (it is opened again by the next sound).
  void close();

 private:
  bool open_locked();
  void close_locked();

  std::mutex mutex_;
  uint32_t device_ = 0;                               // SDL device id, 0 when closed
  bool subsystem_ = false;                            // SDL's audio subsystem is ours to quit
  std::chrono::steady_clock::time_point failed_at_{};  // last failed open
  bool failed_ = false;
};

}  // namespace sestava
