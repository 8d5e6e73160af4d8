// The sound device through SDL's "dummy" driver (no sound card needed), and
// the sound and window statements on a console that has it.
#include "platform/sound_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "console/console_host.h"
#include "console/statements/sound_statements.h"
#include "base/koi8.h"
#include "platform/sound_wav.h"
#include "runtime/command_loop.h"
#include "runtime/runtime.h"
#include "shell/system.h"

namespace sestava {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The last argument makes setenv replace a value that is already set, so the driver named in the
// caller's environment does not decide the outcome.
void use_dummy_audio() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

// Waits (bounded) until the device has nothing left to play.
bool drains(SoundOutput& out, milliseconds limit) {
  // The steady clock is not moved by changes of the system time, so the limit holds. If the queue
  // is still not empty when it passes, the result is false and the test fails instead of hanging.
  const auto until = steady_clock::now() + limit;
  while (out.pending_ms() > 0) {
    if (steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

PcmSound tone_of_ms(int ms) {
  PcmSound s;
  // One value is stored for each sampling instant: 400 ms gives sound_sample_rate * 400 / 1000 of
  // them. Multiplying in size_t before dividing keeps lengths below one second from becoming zero.
  s.samples.assign(size_t(sound_sample_rate) * size_t(ms) / 1000, 1000);
  return s;
}

TEST(SdlSoundDevice, QueuesWithoutWaitingAndDrainsOnTheAudioThread) {
  use_dummy_audio();
  SdlSoundDevice device;
  ASSERT_TRUE(device.play(tone_of_ms(400), SoundOutput::Queue::append));
  EXPECT_TRUE(device.is_open());
  // play() handed the samples over and came back; they are still queued.
  EXPECT_GT(device.pending_ms(), 100);
  // 400 ms of sound gets up to five seconds, so a loaded machine does not fail the test.
  EXPECT_TRUE(drains(device, milliseconds(5000))) << "the audio thread consumes the queue";
}

TEST(SdlSoundDevice, TheQueueIsBoundedAndReplaceStartsAfresh) {
  use_dummy_audio();
  SdlSoundDevice device;
  // One sound longer than the limit is still taken whole, which is why the ceiling checked below
  // is sound_queue_ms_max + 1000 and not the limit alone.
  ASSERT_TRUE(device.play(tone_of_ms(sound_queue_ms_max + 1000), SoundOutput::Queue::append));
  // More warnings while the queue is long are dropped, not piled up.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(device.play(simple_beep_sound(), SoundOutput::Queue::append));
  // The ceiling is the length of the first sound. play() answered true for the beeps as well, so
  // its result does not tell a dropped sound from a queued one.
  EXPECT_LE(device.pending_ms(), sound_queue_ms_max + 1000);
  // With replace the long remainder goes and only the new 200 ms are left. Had they been appended,
  // the count would be far above 201.
  ASSERT_TRUE(device.play(tone_of_ms(200), SoundOutput::Queue::replace));
  EXPECT_LE(device.pending_ms(), 201) << "rounded up to whole milliseconds";
  device.stop();
  // Read straight after stop() with no wait, so the queue has to be emptied by the call itself and
  // not by playing on.
  EXPECT_EQ(device.pending_ms(), 0);
  // Closed, it opens again on the next sound.
  device.close();
  EXPECT_FALSE(device.is_open());
  EXPECT_TRUE(device.play(simple_beep_sound(), SoundOutput::Queue::append));
  EXPECT_TRUE(device.is_open());
}

TEST(SdlSoundDevice, NoDeviceRefusesAtOnce) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlSoundDevice device;
  EXPECT_FALSE(device.play(simple_beep_sound(), SoundOutput::Queue::append));
  EXPECT_FALSE(device.is_open());
  EXPECT_EQ(device.pending_ms(), 0);
  // A failed open is not retried on every sound.
  use_dummy_audio();
  // The driver name is valid by now, so it is the failure remembered in this device object that
  // makes play() refuse.
  EXPECT_FALSE(device.play(simple_beep_sound(), SoundOutput::Queue::append));
}

// A window that records the requests it gets.
class RecordingWindow : public console::WindowControl {
 public:
  void set_title(const std::string& t) override { title_ = t; }
  std::string title() override { return title_; }
  void show(console::WindowShow how) override { shown.push_back(how); }
  void move_to(int x, int y) override { moves.emplace_back(x, y); }
  void set_cursor(int index) override { cursors.push_back(index); }
  void activate() override { ++activations; }
  void desktop(int& w, int& h, int& bits) override { w = 1920, h = 1080, bits = 24; }
  std::string title_ = "Sestava - 007 a ještě delší název okna";
  std::vector<console::WindowShow> shown;
  std::vector<std::pair<int, int>> moves;
  std::vector<int> cursors;
  int activations = 0;
};

// A runtime on a console with the dummy sound device and a recorded window.
class SoundStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    use_dummy_audio();
    // The process id and the test name keep the directories of tests running at the same time
    // apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("sestava-sound-st-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "system");
    console_.set_sound_output(&device_);
    console_.set_window_control(&window_);
    Settings s;
    s.batch = true;
    s.system_path = {(dir_ / "system").string()};
    // The runtime is built last, when the system directory exists and the console already has its
    // sound device and window.
    rt_ = std::make_unique<Runtime>(console_, ring_, s);
    assemble_system(*rt_);
  }
  void TearDown() override {
    // The runtime goes first, while its directory and the console and key ring it was built with
    // still exist.
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Runs statements given as UTF-8 text, with '@' standing for the test directory, as an in-memory
  // source in KOI8. The runtime is the same for each call in a test, so variables, quiet_beep and
  // error_count carry over from one call to the next.
  void run(std::string text) {
    for (size_t p; (p = text.find('@')) != std::string::npos;) text.replace(p, 1, dir_.string());
    Source s;
    s.kind = SourceKind::memory;
    s.name = "test";
    s.data = koi8::from_utf8(text);
    rt_->input.push_back(std::move(s));
    command_loop(*rt_, EntryMode::normal);
  }
  bool logical(const std::string& name) {
    // A name that is not defined reads as false too.
    auto v = rt_->vars.find(name);
    return v && rt_->vars.logical_at(v->offset);
  }

  std::filesystem::path dir_;
  KeyRing ring_;
  console::ConsoleHost console_;
  SdlSoundDevice device_;
  RecordingWindow window_;
  std::unique_ptr<Runtime> rt_;
};

TEST_F(SoundStatements, PlayReturnsWhenTheSoundHasBeenHeard) {
  // 11025 Hz for 300 ms comes to 3307 whole frames of two 16-bit samples.
  testing::write_bytes(path("zvuk.wav"), testing::pcm_wav(11025, 16, 2, 300));
  run(".play @/zvuk.wav\n");
  EXPECT_EQ(rt_->error_count, 0);
  EXPECT_TRUE(device_.is_open());
  EXPECT_EQ(device_.pending_ms(), 0) << ".play waited for the end of the sound";
  EXPECT_EQ(console_.beeps(), 0);
}

TEST_F(SoundStatements, PlayOfAMissingFileIsError111AndADamagedOneBeeps) {
  testing::write_bytes(path("vadny.wav"), std::vector<uint8_t>(100, 'x'));
  // The state is copied into e1 and e2 straight after each .play, so the second file cannot hide
  // the outcome of the first.
  run(".onerr #\n.play @/chybi.wav\ne1 = error\n.onerr #\n.play @/vadny.wav\ne2 = error\n");
  EXPECT_TRUE(logical("e1"));
  EXPECT_FALSE(logical("e2"));
  EXPECT_EQ(console_.beeps(), 1) << "the simple beep for the damaged file";
}

TEST_F(SoundStatements, WarningSoundUsesBeepWavFromTheSystemPath) {
  run(".beep\n");
  // beeps() is a running total, so the later checks count on from here: one more for the quiet
  // beep, then none.
  EXPECT_EQ(console_.beeps(), 3) << "no beep.wav: three beeps and the chime";
  EXPECT_GT(device_.pending_ms(), 0) << "the chime went to the device";
  // Drops the chime, so that it is not still queued when pending_ms() is looked at again below.
  device_.stop();
  rt_->quiet_beep = true;
  run(".beep\n");
  EXPECT_EQ(console_.beeps(), 4);
  // The file appears after the runtime was started and is still found, so the search has to happen
  // when .beep runs.
  testing::write_bytes((dir_ / "system" / "beep.wav").string(), testing::pcm_wav(8000, 8, 1, 200));
  rt_->quiet_beep = false;
  run(".beep\n");
  EXPECT_EQ(console_.beeps(), 4) << "beep.wav plays instead of the beeps";
  EXPECT_GT(device_.pending_ms(), 0);
  run(".nosound\n.beep\n");
  EXPECT_EQ(console_.beeps(), 4);
}

TEST_F(SoundStatements, WindowRequestsReachTheWindow) {
  run(".setwtext Moje aplikace\n");
  EXPECT_EQ(window_.title_, "Moje aplikace");
  run(".setwtext Účetnictví\n");
  EXPECT_EQ(window_.title_, "Účetnictví");
  run(".setwtext \"\"\n");
  // The count is in characters: š and ě take two bytes each in UTF-8, so these 22 characters, the
  // last one a blank, are 24 bytes. Two other titles were set in between, so the first one has to
  // be remembered.
  EXPECT_EQ(window_.title_, "Sestava - 007 a ještě ") << "the first 22 characters of the first title";
  run(".gomin\n.gomax\n.gomid\n.gowin\n.gonone\n");
  using console::WindowShow;
  EXPECT_EQ(window_.shown, (std::vector<WindowShow>{WindowShow::minimised, WindowShow::maximised, WindowShow::normal,
                                                    WindowShow::fit, WindowShow::hidden}));
  run(".gopos(-1, -2)\n.gopos(10,20)\n");
  EXPECT_EQ(window_.moves, (std::vector<std::pair<int, int>>{{-1, -2}, {10, 20}}));
  run(".setmcur(0)\n.setmcur(1)\n.setmcur(5)\n.setmcur(99)\n.setmcur(-3)\n.setfocus\n");
  namespace mc = console::mouse_cursor;
  // 0, 1 and 5 choose arrow, hourglass and hand, 99 gives the empty cursor, and the negative -3
  // falls back to the arrow.
  EXPECT_EQ(window_.cursors, (std::vector<int>{mc::arrow, mc::hourglass, mc::hand, mc::empty, mc::arrow}));
  EXPECT_EQ(window_.activations, 1);
  EXPECT_EQ(rt_->error_count, 0);
}

TEST_F(SoundStatements, WindowRequestsWithoutAWindowAreAccepted) {
  // SetUp has already built the runtime with a window, so the statements must look the window up
  // when they run.
  console_.set_window_control(nullptr);
  run(".setwtext Nic\n.gomin\n.gopos(1,2)\n.setmcur(99)\n.setfocus\n.setwtext \"\"\n");
  EXPECT_EQ(rt_->error_count, 0);
}

}  // namespace
}  // namespace sestava
