/*
 * Shows the console in an SDL window that belongs to a thread of its own, and feeds keys and mouse
 * events back to the console. start() launches the thread, waits until run() reports success or
 * failure, and only then attaches the front end to the console; stop() detaches it before it ends
 * the thread. Window requests from other threads are queued as tasks by call_on_window_thread,
 * while invalidate() leaves a dirty rectangle under mutex_ and wakes the loop. The loop handles
 * events, copies the dirty part of the raster into a texture and draws the picture.
 */
#include "frontends/sdl_frontend.h"

#include "console/icon_file.h"

#include <SDL.h>

#include "console/layout_keyboard.h"
#include "console/shared_key_ring.h"
#include "console/menu_bar.h"
#include "platform/lazy/lazy_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

namespace sestava {

using namespace console;

// Keys are found by position, not by the character on them. The ranges work because SDL numbers
// letters, F1 to F12 and the digits 1 to 9 without gaps; 0 comes after 9 there, so both zeros are
// in the table instead. SDL_SCANCODE_3 gives digit0 + 1 + 2. A result of 0 means no key here, and
// run() then passes nothing on.
uint8_t virtual_key_of_scancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return uint8_t(vk::letter_a + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return uint8_t(vk::digit0 + 1 + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return uint8_t(vk::f1 + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return uint8_t(vk::pad0 + 1 + (sc - SDL_SCANCODE_KP_1));
  struct Pair {
    int sc;
    uint8_t vk;
  };
  static constexpr Pair pairs[] = {
      {SDL_SCANCODE_0, vk::digit0},          {SDL_SCANCODE_RETURN, vk::enter},
      {SDL_SCANCODE_ESCAPE, vk::escape},     {SDL_SCANCODE_BACKSPACE, vk::backspace},
      {SDL_SCANCODE_TAB, vk::tab},           {SDL_SCANCODE_SPACE, vk::space},
      {SDL_SCANCODE_MINUS, vk::minus},       {SDL_SCANCODE_EQUALS, vk::equals},
      {SDL_SCANCODE_LEFTBRACKET, vk::lbracket}, {SDL_SCANCODE_RIGHTBRACKET, vk::rbracket},
      {SDL_SCANCODE_BACKSLASH, vk::backslash}, {SDL_SCANCODE_NONUSBACKSLASH, vk::backslash},
      {SDL_SCANCODE_SEMICOLON, vk::semicolon}, {SDL_SCANCODE_APOSTROPHE, vk::quote},
      {SDL_SCANCODE_GRAVE, vk::grave},       {SDL_SCANCODE_COMMA, vk::comma},
      {SDL_SCANCODE_PERIOD, vk::period},     {SDL_SCANCODE_SLASH, vk::slash},
      {SDL_SCANCODE_PAUSE, vk::pause},       {SDL_SCANCODE_INSERT, vk::insert},
      {SDL_SCANCODE_HOME, vk::home},         {SDL_SCANCODE_PAGEUP, vk::page_up},
      {SDL_SCANCODE_DELETE, vk::del},        {SDL_SCANCODE_END, vk::end},
      {SDL_SCANCODE_PAGEDOWN, vk::page_down}, {SDL_SCANCODE_RIGHT, vk::right},
      {SDL_SCANCODE_LEFT, vk::left},         {SDL_SCANCODE_DOWN, vk::down},
      {SDL_SCANCODE_UP, vk::up},             {SDL_SCANCODE_KP_DIVIDE, vk::pad_slash},
      {SDL_SCANCODE_KP_MULTIPLY, vk::pad_star}, {SDL_SCANCODE_KP_MINUS, vk::pad_minus},
      {SDL_SCANCODE_KP_PLUS, vk::pad_plus},  {SDL_SCANCODE_KP_ENTER, vk::enter},
      {SDL_SCANCODE_KP_0, vk::pad0},         {SDL_SCANCODE_KP_PERIOD, vk::pad_dot},
  };
  for (const Pair& p : pairs)
    if (p.sc == sc) return p.vk;
  return 0;
}

namespace {
uint32_t modifiers_of(SDL_Keymod m) {
  uint32_t mods = 0;
  if (m & KMOD_SHIFT) mods |= modifier::shift;
  if (m & KMOD_CTRL) mods |= modifier::ctrl;
  if (m & KMOD_ALT) mods |= modifier::alt;
  if (m & KMOD_NUM) mods |= modifier::num_lock;
  if (m & KMOD_CAPS) mods |= modifier::caps_lock;
  return mods;
}
}  // namespace

// The desktop clipboard belongs to the window thread: requests from the
// interpreter thread are carried out there.
class WindowFrontEnd::SdlClipboard : public Clipboard {
 public:
  explicit SdlClipboard(WindowFrontEnd& w) : w_(w) {}
  std::string text_utf8() override {
    // The string is shared with the task because the caller stops waiting after a time limit; a
    // task that runs later must still have somewhere to write. Without an answer the text is
    // empty.
    auto out = std::make_shared<std::string>();
    w_.call_on_window_thread([out] {
      if (char* t = SDL_GetClipboardText()) {
        *out = t;
        SDL_free(t);
      }
    });
    return *out;
  }
  void set_text_utf8(std::string text) override {
    w_.call_on_window_thread([text = std::move(text)] { SDL_SetClipboardText(text.c_str()); });
  }

 private:
  WindowFrontEnd& w_;
};

namespace {
// The system cursor that stands for each entry of the cursor table (ORDER
// MOUSE CURSORS); the empty cursor hides the pointer instead.
constexpr SDL_SystemCursor system_cursor_of[mouse_cursor::count] = {
    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_WAIT,      SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_SIZEWE,    SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_SIZENESW,
    SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEALL,
    SDL_SYSTEM_CURSOR_SIZENS,
};
constexpr size_t window_title_bytes_max = 1024;
}  // namespace

// The interpreter's window requests, each carried out on the window thread
// while the interpreter waits (the synchronous requests of the console).
class WindowFrontEnd::SdlWindowControl : public WindowControl {
 public:
  explicit SdlWindowControl(WindowFrontEnd& w) : w_(w) {}
  // Frees the cursors made so far; on the window thread, before the window goes.
  void release_cursors() {
    for (SDL_Cursor*& c : cursors_) {
      if (c) SDL_FreeCursor(c);
      c = nullptr;
    }
  }
  void set_title(const std::string& utf8) override {
    std::string t = utf8.substr(0, window_title_bytes_max);
    on_window([t](SDL_Window* win) { SDL_SetWindowTitle(win, t.c_str()); });
  }
  std::string title() override {
    auto out = std::make_shared<std::string>();
    on_window([out](SDL_Window* win) { *out = SDL_GetWindowTitle(win); });
    return *out;
  }
  void show(WindowShow how) override {
    // The window holds the menu bar strip above the raster.
    const int raster_w = w_.host_.screen().raster_width();
    const int raster_h = w_.host_.screen().raster_height() + w_.menu_bar_height();
    on_window([how, raster_w, raster_h](SDL_Window* win) {
      switch (how) {
        case WindowShow::minimised:
        case WindowShow::hidden: SDL_MinimizeWindow(win); break;
        case WindowShow::maximised: SDL_MaximizeWindow(win); break;
        case WindowShow::normal: SDL_RestoreWindow(win); break;
        // Restoring comes first because the size is meant for the normal window. The rectangle
        // starts as the raster and strip, so if the display cannot be asked, the minimum below
        // leaves that size. A picture 1280 by 1000 on a usable area of 1920 by 900 gives 1280 by
        // 900.
        case WindowShow::fit: {
          SDL_RestoreWindow(win);
          SDL_Rect usable{0, 0, raster_w, raster_h};
          SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(win), 0), &usable);
          SDL_SetWindowSize(win, std::min(raster_w, usable.w), std::min(raster_h, usable.h));
          break;
        }
      }
    });
  }
  void move_to(int x, int y) override {
    on_window([x, y](SDL_Window* win) {
      SDL_Rect usable{0, 0, 0, 0};
      if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(win), 0), &usable) != 0) return;
      int w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
      SDL_GetWindowSize(win, &w, &h);
      SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right);
      // -1 centres the window, -2 puts it at the far edge, and other values are taken as they are.
      // The frame is counted in: with a span of 1920 from 0, a size of 800 and frame edges of 4,
      // -1 gives 556 + 4 = 560 and -2 gives 1920 - 800 - 4 = 1116.
      auto place = [](int v, int start, int span, int size, int before, int after) {
        if (v == -1) return start + (span - size - before - after) / 2 + before;
        if (v == -2) return start + span - size - after;
        return v;
      };
      SDL_SetWindowPosition(win, place(x, usable.x, usable.w, w, left, right),
                            place(y, usable.y, usable.h, h, top, bottom));
    });
  }
  void set_cursor(int index) override {
    if (index < 0 || index >= mouse_cursor::count) return;
    on_window([this, index](SDL_Window*) {
      if (index == mouse_cursor::empty) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
      }
      // Made on first use and kept, since SDL goes on using a cursor after it is set;
      // release_cursors frees them. If SDL cannot make one, the previous shape stays.
      SDL_Cursor*& c = cursors_[size_t(index)];
      if (!c) c = SDL_CreateSystemCursor(system_cursor_of[index]);
      if (c) SDL_SetCursor(c);
      SDL_ShowCursor(SDL_ENABLE);
    });
  }
  void set_icon(int width, int height, const std::vector<uint8_t>& rgba) override {
    // Four bytes a pixel are required: 32 by 32 needs exactly 4096. Any other amount is ignored;
    // with fewer, the surface below would read past the end of the data.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return;
    // The surface only points at these pixels, so the task holds its own copy until the surface is
    // freed.
    auto pixels = std::make_shared<std::vector<uint8_t>>(rgba);
    on_window([pixels, width, height](SDL_Window* win) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels->data(), width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_RGBA32);
      if (!s) return;
      SDL_SetWindowIcon(win, s);  // the window keeps its own copy
      SDL_FreeSurface(s);
    });
  }
  void activate() override {
    on_window([](SDL_Window* win) {
      if (SDL_GetWindowFlags(win) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(win);
      SDL_RaiseWindow(win);
    });
  }
  void desktop(int& width, int& height, int& bits) override {
    auto out = std::make_shared<std::array<int, 3>>(std::array<int, 3>{0, 0, 24});
    on_window([out](SDL_Window* win) {
      SDL_DisplayMode mode{};
      if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(win), 0), &mode) != 0) return;
      (*out)[0] = mode.w;
      (*out)[1] = mode.h;
      if (SDL_BITSPERPIXEL(mode.format) > 0) (*out)[2] = int(SDL_BITSPERPIXEL(mode.format));
    });
    width = (*out)[0];
    height = (*out)[1];
    bits = (*out)[2];
  }

 private:
  // The cursors are made and freed on the window thread; this object
  // outlives the thread (the front end stops the thread first).
  void on_window(std::function<void(SDL_Window*)> f) {
    WindowFrontEnd* w = &w_;
    w_.call_on_window_thread([w, f = std::move(f)] {
      // window_ is null before the window is complete and once run() has left its loop; the
      // request is then skipped and results keep their starting values.
      if (w->window_) f(w->window_);
    });
  }
  WindowFrontEnd& w_;
  std::array<SDL_Cursor*, mouse_cursor::count> cursors_{};
};

// Runs f on the window thread and waits for it for at most two seconds. After false the task may
// still run later, so f must own or share what it uses and not refer to the caller's locals. A
// task that run() drops also ends the wait.
bool WindowFrontEnd::call_on_window_thread(std::function<void()> f) {
  if (!running_.load()) return false;
  // Queued from the window thread itself, the task would wait for a loop that is waiting for the
  // task.
  if (std::this_thread::get_id() == thread_.get_id()) {
    f();
    return true;
  }
  // Once pushed, the event owns the task: run() deletes it after use or when it drains the queue.
  // Only a push that fails leaves it here to delete.
  auto* task = new std::packaged_task<void()>(std::move(f));
  auto done = task->get_future();
  SDL_Event e{};
  e.type = wake_event_;
  e.user.data1 = task;
  if (SDL_PushEvent(&e) != 1) {
    delete task;
    return false;
  }
  return done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

WindowFrontEnd::WindowFrontEnd(ConsoleHost& host, std::string title, bool menu_bar)
    : host_(host), title_(std::move(title)), with_menu_bar_(menu_bar) {}

void WindowFrontEnd::request_close() {
  // A close request answers the waiting prompt with Esc.
  close_requested_.store(true);
  if (close_handler_) close_handler_();
  else host_.key_sink()->push(key::escape);
}

WindowFrontEnd::~WindowFrontEnd() { stop(); }

bool WindowFrontEnd::start() {
  if (!host_.key_sink()) return false;
  if (with_menu_bar_ && !menu_bar_) {
    menu_bar_ = std::make_unique<SdlMenuBar>(host_.menu_bar(), *host_.key_sink(),
                                             load_strip_font(host_.screen().font_dir()), [this] { request_close(); },
                                             &host_.program_menu());
    menu_bar_->set_width(host_.screen().raster_width());
  }
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  started_cv_.wait(lock, [&] { return start_state_ != 0; });
  const bool failed = start_state_ < 0;
  lock.unlock();
  if (failed) {
    thread_.join();
    return false;
  }
  // Nothing is attached to the console until the window works, so a failed start leaves it without
  // pointers into this object.
  host_.screen().set_sink(this);
  clipboard_ = std::make_unique<SdlClipboard>(*this);
  host_.set_clipboard(clipboard_.get());
  // The window's sound: the warning sounds and `.play` go to the device, a
  // plain beep is the generated tone.
  host_.set_sound_output(&sound_);
  host_.set_beeper([this] { sound_.play(simple_beep_sound(), SoundOutput::Queue::append); });
  control_ = std::make_unique<SdlWindowControl>(*this);
  host_.set_window_control(control_.get());
  // The menu's boxes are the console's: the interpreter shows them when it
  // next waits (its waits run the idle hooks at least every 100 ms).
  if (menu_bar_) {
    // The hook captures the console, not this object, because stop() does not take the hook away
    // again.
    ConsoleHost* host = &host_;
    host_.add_idle_hook([host] { serve_menu_command(*host, host->menu_bar()); });
  }
  invalidate({0, 0, host_.screen().raster_height(), host_.screen().raster_width()});
  return true;
}

void WindowFrontEnd::stop() {
  // Makes a second call, or one without a running window, do nothing. The join below also means
  // stop() must not be called on the window thread.
  if (!thread_.joinable()) return;
  host_.screen().set_sink(nullptr);
  host_.set_clipboard(nullptr);
  host_.set_sound_output(nullptr);
  host_.set_beeper({});
  host_.set_window_control(nullptr);
  sound_.close();
  // The flag goes down before the wake-up event, so the loop sees it when it wakes instead of
  // waiting out its 100 ms.
  running_.store(false);
  SDL_Event e{};
  e.type = wake_event_;
  SDL_PushEvent(&e);
  thread_.join();
}

void WindowFrontEnd::invalidate(const PixelRect& r) {
  {
    // Changes that come before the loop draws are merged into one rectangle. Before running_ is
    // set no event is sent, but the rectangle stays for the first pass.
    std::lock_guard lock(mutex_);
    pending_.unite(r);
  }
  if (running_.load()) {
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  }
}

void WindowFrontEnd::geometry_changed() {
  {
    std::lock_guard lock(mutex_);
    resize_ = true;
  }
  invalidate({0, 0, host_.screen().raster_height(), host_.screen().raster_width()});
}

void WindowFrontEnd::run() {
  auto fail_start = [&] {
    std::lock_guard lock(mutex_);
    start_state_ = -1;
    started_cv_.notify_all();
  };
  // Only a real display will do: left to itself SDL falls through to its
  // offscreen driver when the display is dead, and the program would wait
  // for keys in a window nobody can see. A driver the user names in
  // SDL_VIDEODRIVER is taken as asked.
  const bool driver_named = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driver_named) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail_start();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver_named && (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail_start();
  }
  wake_event_ = SDL_RegisterEvents(1);
  const Screen& screen = host_.screen();
  int width = screen.raster_width(), height = screen.raster_height();
  // The menu bar strip sits above the raster: the window is that much higher.
  const int bar_h = menu_bar_height();
  SDL_Window* window = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height + bar_h, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  // Set only with a renderer, so that no request meets a window about to be destroyed.
  window_ = renderer ? window : nullptr;
  if (!renderer) {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail_start();
  }
  {
    // The program's own icon until `.loadicon` gives another.
    console::IconImage icon = console::program_icon();
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(window, s);
      SDL_FreeSurface(s);
    }
  }
  SDL_Texture* texture = nullptr;
  KeyTranslator translator(*host_.key_sink());
  LayoutKeyboard keyboard(translator);
  // Characters come from the desktop's text input (its layout, dead keys
  // and input methods), the other keys by their position.
  SDL_StartTextInput();
  host_.mouse().set_available(true);
  // Set before the success report: as soon as start() returns, requests and redraws from other
  // threads must be accepted.
  running_.store(true);
  {
    std::lock_guard lock(mutex_);
    start_state_ = 1;
    started_cv_.notify_all();
  }
  std::vector<uint8_t> rows;
  while (running_.load()) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100)) {
      do {
        // Tasks are run before the menu bar is offered the event. A wake event without a task has
        // no branch of its own here; its work was to end the wait.
        if (e.type == wake_event_ && e.user.data1) {
          auto* task = static_cast<std::packaged_task<void()>*>(e.user.data1);
          (*task)();
          delete task;
        } else if (menu_bar_ && menu_bar_->handle(e, SDL_GetTicks())) {
          // The strip's own: a click on it, a key while its menu is open.
        } else if (e.type == SDL_QUIT) {
          request_close();
        } else if (e.type == SDL_KEYDOWN) {
          uint8_t v = virtual_key_of_scancode(e.key.keysym.scancode);
          const SDL_Keymod mod = SDL_Keymod(e.key.keysym.mod);
          // AltGr arrives as the right Alt or the mode key. With the left Alt held as well, level3
          // is false.
          const bool level3 = (mod & (KMOD_RALT | KMOD_MODE)) && !(mod & KMOD_LALT);
          if (v) keyboard.key_down(v, modifiers_of(mod), level3);
          host_.mouse().set_modifier_word(modifiers_of(SDL_GetModState()));
        } else if (e.type == SDL_TEXTINPUT) {
          keyboard.text(e.text.text);
        } else if (e.type == SDL_KEYUP) {
          if (e.key.keysym.scancode == SDL_SCANCODE_LALT || e.key.keysym.scancode == SDL_SCANCODE_RALT)
            translator.alt_released();
          host_.mouse().set_modifier_word(modifiers_of(SDL_GetModState()));
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) {
          // Buttons and moves over the character cells go to the mouse
          // queue; a move only while somebody listens for moves or a button
          // is held.
          const bool motion = e.type == SDL_MOUSEMOTION;
          const int x = motion ? e.motion.x : e.button.x, y = (motion ? e.motion.y : e.button.y) - menu_bar_height();
          if (y >= 0 && (!motion || host_.mouse().listening_for_moves() || host_.mouse().buttons())) {
            MouseEvent m;
            // The cell size is in tenths of a pixel: with a height of 160, y = 35 gives 350 / 160
            // = row 2. The lower bound of 1 prevents a division by zero.
            m.row = y * 10 / std::max(screen.text_cell_height(), 1);
            m.column = x * 10 / std::max(screen.text_cell_width(), 1);
            m.modifiers = uint8_t(modifiers_of(SDL_GetModState()));
            if (motion) {
              m.action = MouseAction::move;
              m.button = 0;
            } else {
              m.action = e.type == SDL_MOUSEBUTTONDOWN ? MouseAction::press : MouseAction::release;
              m.button = e.button.button == SDL_BUTTON_RIGHT    ? mouse_button::right
                         : e.button.button == SDL_BUTTON_MIDDLE ? mouse_button::middle
                                                                : mouse_button::left;
            }
            // With nobody reading, the event is only noted and no key is sent. Otherwise the
            // announcement goes into the key ring only when push() returns true, so that it stands
            // for a queued event.
            if (!host_.mouse().read_by_someone()) host_.mouse().note(m);
            else if (host_.mouse().push(m)) host_.key_sink()->push(mouse_announcement);
          }
        } else if (e.type == SDL_MOUSEWHEEL) {
          uint32_t m = modifiers_of(SDL_GetModState());
          bool up = e.wheel.y > 0;
          KeyCode k = (m & modifier::ctrl)    ? (up ? key::wheel_ctrl_up : key::wheel_ctrl_down)
                      : (m & modifier::alt)   ? (up ? key::wheel_alt_up : key::wheel_alt_down)
                      : (m & modifier::shift) ? (up ? key::wheel_shift_up : key::wheel_shift_down)
                                              : (up ? key::up : key::down);
          host_.key_sink()->push(k);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          std::lock_guard lock(mutex_);
          pending_.unite({0, 0, height, width});
        }
      } while (SDL_PollEvent(&e));
      keyboard.end_of_events();
    }
    if (menu_bar_) menu_bar_->tick(SDL_GetTicks());
    PixelRect dirty;
    bool resize;
    {
      // Taken and cleared under one lock: what other threads add while this pass draws waits for
      // the next one.
      std::lock_guard lock(mutex_);
      dirty = pending_;
      pending_ = PixelRect{};
      resize = resize_;
      resize_ = false;
    }
    // The first pass comes here too, since there is no texture yet. A new texture holds no
    // picture, so the whole raster becomes dirty.
    if (resize || !texture) {
      if (texture) SDL_DestroyTexture(texture);
      width = screen.raster_width();
      height = screen.raster_height();
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
      // With a logical size SDL scales the picture to a window the user has resized and turns
      // mouse positions back into picture pixels.
      SDL_RenderSetLogicalSize(renderer, width, height + bar_h);
      SDL_SetWindowSize(window, width, height + bar_h);
      if (menu_bar_) menu_bar_->set_width(width);
      dirty = {0, 0, height, width};
    }
    const bool bar_dirty = menu_bar_ && menu_bar_->dirty();
    if ((dirty.empty() && !bar_dirty) || !texture) continue;
    if (!dirty.empty()) {
      // Copy only the dirty rectangle of the raster.
      std::lock_guard lock(screen.raster_mutex());
      // Size and pixels are read under one lock so that they belong together. mutex_ is taken
      // inside the raster's lock below; code that needs both must keep this order.
      const int rw = screen.raster_width();
      // The raster was resized after width and height were read. This pass is given up, and
      // resize_ makes the next one build a fitting texture.
      if (rw != width || screen.raster_height() != height) {
        std::lock_guard l2(mutex_);
        resize_ = true;
        continue;
      }
      dirty.bottom = std::min(dirty.bottom, height);
      dirty.right = std::min(dirty.right, width);
      if (dirty.empty() && !bar_dirty) continue;
      if (!dirty.empty()) {
        SDL_Rect r{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
        // Three bytes a pixel: with rows of 640 pixels, top 2 and left 5 start at (1280 + 5) * 3 =
        // 3855. The pitch is a full raster row even when the rectangle is narrower.
        const uint8_t* src = screen.raster().data() + (size_t(dirty.top) * rw + dirty.left) * 3;
        SDL_UpdateTexture(texture, &r, src, rw * 3);
      }
    }
    // The whole picture is drawn each time, because the caret and the menu lie over the texture
    // and are not part of it; moving them needs no repair of the cells.
    SDL_RenderClear(renderer);
    SDL_Rect cells{0, bar_h, width, height};
    SDL_RenderCopy(renderer, texture, nullptr, &cells);
    const int shape = screen.caret_shape();
    if (shape < 8) {
      // The caret is one cell high and (8 - shape) eighths of a cell wide.
      const int cw = screen.cell_width() / 10, ch = screen.cell_height() / 10;
      // Cell sizes are in tenths of a pixel, hence 80 and not 8: with a cell width of 80, shape 6
      // gives 2 * 80 / 80 = 2 pixels and shape 0 the full 8. A narrow cell still gets one pixel,
      // and from shape 8 up no caret is drawn.
      const int w = std::max(1, (8 - shape) * screen.cell_width() / 80);
      SDL_Rect c{screen.caret_column() * cw, bar_h + screen.caret_row() * ch, w, ch};
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, 220, 220, 220, 255);
      SDL_RenderFillRect(renderer, &c);
    }
    // The strip above the cells, and its menu and tooltip over them.
    if (menu_bar_) menu_bar_->draw(renderer, width, height + bar_h);
    SDL_RenderPresent(renderer);
    frames_.fetch_add(1);
  }
  // Requests that came too late are dropped: their waiters see a broken
  // promise at once instead of waiting out their time.
  for (SDL_Event e; SDL_PollEvent(&e);)
    if (e.type == wake_event_ && e.user.data1) delete static_cast<std::packaged_task<void()>*>(e.user.data1);
  SDL_StopTextInput();
  // Cursors, menu bar and texture go before the renderer, the window and SDL itself, which they
  // depend on.
  window_ = nullptr;
  if (control_) static_cast<SdlWindowControl*>(control_.get())->release_cursors();
  if (menu_bar_) menu_bar_->release();
  if (texture) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

namespace {
// A base class rather than a member, because ConsoleHost is given the ring's pointer in its own
// constructor; bases are built in the order they are listed, members only after them. Without a
// ring both pointers are null.
struct RingAdapter {
  explicit RingAdapter(sestava::KeyRing* ring) : shared(ring ? std::make_unique<SharedKeyRing>(*ring) : nullptr) {}
  std::unique_ptr<SharedKeyRing> shared;
};

class WindowConsole : private RingAdapter, public ConsoleHost {
 public:
  WindowConsole(const ConsoleOptions& options, std::string title, sestava::KeyRing* ring)
      : RingAdapter(ring),
        ConsoleHost(options, shared.get(), shared.get()),
        front_(*this, std::move(title), options.menu_bar) {}
  bool start() { return front_.start(); }
  void set_close_handler(std::function<void()> h) { front_.set_close_handler(std::move(h)); }
  // The window thread uses the console, so it must end while the ConsoleHost base still stands.
  ~WindowConsole() override { front_.stop(); }

 private:
  WindowFrontEnd front_;
};
}  // namespace

std::unique_ptr<ConsoleHost> make_window_host(const ConsoleOptions& options, std::string title,
                                              sestava::KeyRing* ring, std::function<void()> on_close) {
  // The window library is loaded now; without it no window opens.
  if (!platform::load_library_on_demand("sdl2")) return nullptr;
  auto host = std::make_unique<WindowConsole>(options, std::move(title), ring);
  // Set before start(), as the window thread may call it as soon as it runs.
  if (on_close) host->set_close_handler(std::move(on_close));
  if (!host->start()) return nullptr;
  return host;
}

}  // namespace sestava
