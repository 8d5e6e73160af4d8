// The window front end: an SDL2 window on its own thread that copies the
// dirty rectangles of the screen raster into a streaming texture, turns
// SDL scancodes into PC key presses for the key translator, and serves the
// clipboard (UTF-8 at the boundary), the window requests of the interpreter
// (title, state, place, mouse cursor) and the sound device.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/console_host.h"
#include "console/key_table.h"
#include "frontends/sdl_menu_bar.h"
#include "platform/sound_device.h"
#include "base/key_ring.h"

struct SDL_Window;

namespace sestava {

// The PC virtual key of an SDL scancode, 0 when the key has none. Keys are
// taken by their position, so the result does not depend on the keyboard
// layout of the desktop.
uint8_t virtual_key_of_scancode(int sdl_scancode);

class WindowFrontEnd : public console::DisplaySink {
 public:
  // With `menu_bar` the window shows the menu bar strip above the cells
  // and grows by its height.
  explicit WindowFrontEnd(console::ConsoleHost& host, std::string title = "Sestava", bool menu_bar = false);
  ~WindowFrontEnd() override;

  // Opens the window (on its own thread); false when no display is there.
  bool start();
  void stop();
  // True once the user asked to close the window.
  bool close_requested() const { return close_requested_.load(); }
  // Called on the window's thread when the user asks to close the window;
  // without one the request answers the waiting prompt with Esc.
  void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }
  // Frames presented so far (tests wait for the first one).
  int frames() const { return frames_.load(); }
  // The menu bar strip's height in pixels (0 without one).
  int menu_bar_height() const { return menu_bar_ ? menu_bar_->height() : 0; }

  void invalidate(const console::PixelRect& r) override;
  void geometry_changed() override;

  // Runs `f` on the window's thread and returns when it has run (false when
  // the window is not running or the request was not served within two
  // seconds). `f` must own what it touches: a request served late must
  // find nothing gone.
  bool call_on_window_thread(std::function<void()> f);

 private:
  class SdlClipboard;
  class SdlWindowControl;
  void run();
  // The user asked to close the window (its close button, "Konec").
  void request_close();

  console::ConsoleHost& host_;
  std::string title_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable started_cv_;
  int start_state_ = 0;                // 0 starting, 1 running, -1 failed
  console::PixelRect pending_;         // dirty rectangle not yet copied
  bool resize_ = true;                 // raster size changed
  std::atomic<bool> running_{false};
  std::atomic<bool> close_requested_{false};
  std::atomic<int> frames_{0};
  uint32_t wake_event_ = 0;            // SDL user event that wakes the loop
  std::unique_ptr<console::Clipboard> clipboard_;
  std::function<void()> close_handler_;
  // Window requests and sound (the window exists only on its thread).
  SDL_Window* window_ = nullptr;                   // touched on the window thread only
  std::unique_ptr<console::WindowControl> control_;
  SdlSoundDevice sound_;                           // opened on the first sound
  // The menu bar strip: made before the thread starts, used on it only.
  bool with_menu_bar_ = false;
  std::unique_ptr<SdlMenuBar> menu_bar_;
};

// The console in a window: a ConsoleHost with a window front end. Nothing
// when no window can be opened.
// Keys go into `ring` (the interpreter's key ring) when given; `on_close`
// (when given) is told of every close request of the window.
std::unique_ptr<console::ConsoleHost> make_window_host(const console::ConsoleOptions& options = {},
                                                       std::string title = "Sestava",
                                                       KeyRing* ring = nullptr,
                                                       std::function<void()> on_close = {});

}  // namespace sestava
