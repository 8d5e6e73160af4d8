// The menu bar strip of the SDL window (SDL windows have no menu bar of
// their own): drawn by us above the character cells, with the pop-up menu
// and the tooltip boxes over them. Lives on the window thread only; it
// talks to the interpreter through the console's MenuBarState and key ring.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "console/font.h"
#include "console/key_table.h"
#include "console/menu_bar_layout.h"

union SDL_Event;
struct SDL_Renderer;
struct SDL_Texture;

namespace sestava {

// The strip's font: the console's 14-row screen font from `font_dir` (or
// the built-in font place); empty when neither has it.
console::BitmapFont load_strip_font(const std::string& font_dir);

class SdlMenuBar {
 public:
  // `on_close` runs when "Konec" is chosen (the window's close request).
  // `program`: the program menu of `.winmenu`, shown after the caption
  // (null: none).
  SdlMenuBar(console::MenuBarState& state, console::KeySink& keys, console::BitmapFont font,
             std::function<void()> on_close, console::ProgramMenuBar* program = nullptr);
  ~SdlMenuBar();
  SdlMenuBar(const SdlMenuBar&) = delete;
  SdlMenuBar& operator=(const SdlMenuBar&) = delete;

  // The strip is as wide as the raster; its height is what the window
  // grows by.
  void set_width(int width);
  int height() const { return layout_.height(); }
  const console::MenuStripLayout& layout() const { return layout_; }
  bool menu_open() const { return menu_open_; }

  // Mouse and key events (coordinates in the window's logical pixels).
  // True when the event was the strip's: over the strip, or any event
  // while the pop-up menu is open.
  bool handle(const SDL_Event& e, uint32_t now_ms);
  // Shows a tooltip whose delay has passed and notices flag changes of the
  // interpreter. Call at every turn of the event loop.
  void tick(uint32_t now_ms);
  // Something of the strip must be drawn again.
  bool dirty() const { return dirty_; }

  // Draws the strip at the top and the open menu and tooltip over the rest
  // of a `window_w` x `window_h` logical window. Clears dirty().
  void draw(SDL_Renderer* renderer, int window_w, int window_h);
  // Frees the textures (before the renderer goes).
  void release();

 private:
  void open_menu();
  void close_menu();
  void choose(size_t row);
  void move_selection(int step);
  void hide_tooltip();
  uint32_t state_signature() const;
  void choose_program_item(size_t index);

  console::MenuBarState& state_;
  console::KeySink& keys_;
  console::BitmapFont font_;
  std::function<void()> on_close_;
  console::ProgramMenuBar* program_;
  console::ProgramMenuBar::Shared program_shown_;  // the menu the layout was made for
  console::MenuStripLayout layout_;
  console::StripHit hover_;
  bool menu_open_ = false;
  std::optional<size_t> selected_;      // menu row
  console::StripHit tip_item_;          // where the pointer rests
  uint32_t tip_due_ms_ = 0;             // when its tooltip shows (0: not waiting)
  bool tip_shown_ = false;
  uint32_t signature_ = 0;              // the flags last drawn
  bool dirty_ = true;
  SDL_Texture* strip_tex_ = nullptr;
  SDL_Texture* menu_tex_ = nullptr;
  SDL_Texture* tip_tex_ = nullptr;
  console::StripRect tip_box_;          // where the tooltip texture goes
};

}  // namespace sestava
