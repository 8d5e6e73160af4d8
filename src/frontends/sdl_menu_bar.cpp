/*
 * Runs the strip of items above the window's cells, with its pop-up menu and tooltip, and turns
 * mouse and key events into commands, key pushes or a close request. Input handling and the
 * polling in tick() change only state and set dirty_; draw() then repaints the textures from that
 * state and otherwise copies the cached ones. One layout answers both hit tests and painting, so
 * it is rebuilt when the width or the program's menu changes. The layout starts at width 0, so
 * set_width() has to come before the strip can show anything.
 */
#include "frontends/sdl_menu_bar.h"

#include "console/console_host.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "console/menu_bar_paint.h"

namespace sestava {

using namespace console;

namespace {
constexpr int strip_font_height = 14, strip_font_width = 8;
constexpr const char* strip_font_file = "ega14.fnt";

// Takes over `old` and destroys it even when nothing replaces it, so the caller must overwrite its
// pointer with the result. An empty canvas gives null. The pitch is three bytes per RGB24 pixel:
// 640 pixels make rows of 1920 bytes.
SDL_Texture* upload(SDL_Renderer* r, SDL_Texture* old, const StripCanvas& c) {
  if (old) SDL_DestroyTexture(old);
  if (c.width() <= 0 || c.height() <= 0) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC, c.width(), c.height());
  if (t) SDL_UpdateTexture(t, nullptr, c.pixels().data(), c.width() * 3);
  return t;
}
}  // namespace

// Tries the given directory before the installed one. If neither has the font, the result has no
// glyph data but keeps the 8 by 14 cell and baseline 11, so the layout can still be measured.
BitmapFont load_strip_font(const std::string& font_dir) {
  std::vector<std::string> dirs;
  if (!font_dir.empty()) dirs.push_back(font_dir);
  dirs.push_back(installed_font_dir());
  for (const std::string& d : dirs)
    if (auto f = load_font_file(d + "/" + strip_font_file, strip_font_height, strip_font_width)) {
      f->baseline = strip_font_height - 3;
      return *f;
    }
  return BitmapFont{strip_font_width, strip_font_height, strip_font_height - 3, {}};
}

// The layout is measured from font_, not from the moved-out parameter, so font_ must stay declared
// before layout_ in the class.
SdlMenuBar::SdlMenuBar(MenuBarState& state, KeySink& keys, BitmapFont font, std::function<void()> on_close,
                       ProgramMenuBar* program)
    : state_(state),
      keys_(keys),
      font_(std::move(font)),
      on_close_(std::move(on_close)),
      program_(program),
      layout_(0, font_.width, font_.height) {}

SdlMenuBar::~SdlMenuBar() { release(); }

// Must run while the renderer that made the textures still exists, because SDL frees a renderer's
// textures along with it. Nulling the pointers makes a second call harmless, and the missing strip
// texture makes the next draw() rebuild.
void SdlMenuBar::release() {
  for (SDL_Texture** t : {&strip_tex_, &menu_tex_, &tip_tex_}) {
    if (*t) SDL_DestroyTexture(*t);
    *t = nullptr;
  }
}

void SdlMenuBar::set_width(int width) {
  if (width == layout_.width()) return;
  layout_ = MenuStripLayout(width, font_.width, font_.height, program_shown_.get());
  dirty_ = true;
}

// A bar item of the program menu: the interpreter carries it out (or opens
// its submenu in the text screen) at its `.waitwinmenu`, whose text menu a
// choice made here ends; an item that only delivers a key delivers it now.
void SdlMenuBar::choose_program_item(size_t index) {
  if (!program_ || !program_shown_ || index >= layout_.program_items().size()) return;
  const ProgramStripItem& p = layout_.program_items()[index];
  if (p.greyed) return;
  const ProgramMenuItem& it = program_shown_->items[size_t(p.item)];
  if (it.children.empty() && it.command.empty()) {
    if (it.key) keys_.push(it.key);
    return;
  }
  // The choice is posted before Esc is pushed, so it is already there when the key ends the
  // waiting text menu.
  program_->post_choice(p.item);
  if (program_->waiting()) keys_.push(key::escape);
}

void SdlMenuBar::open_menu() {
  menu_open_ = true;
  selected_.reset();
  hide_tooltip();
  dirty_ = true;
}

void SdlMenuBar::close_menu() {
  menu_open_ = false;
  selected_.reset();
  dirty_ = true;
}

// A row without an id or with a disabled command is ignored and leaves the menu open.
void SdlMenuBar::choose(size_t row) {
  const int id = popup_menu_items[row].id;
  if (!id || !state_.menu_item_enabled(id)) return;
  close_menu();
  // The end closes the window as its close button does; the boxes are the
  // console's and are shown by the interpreter at its next wait.
  if (id == menu_command::end) {
    if (on_close_) on_close_();
  } else {
    state_.post_command(id);
  }
}

// Steps with wrap-around over rows that have no id; disabled rows can still be selected. With no
// selection, the start is chosen so that the first step lands on an end: for five rows, down goes
// from 4 to 0 and up from 0 to 4. Adding n keeps the sum right for step -1, whose size_t value
// wraps.
void SdlMenuBar::move_selection(int step) {
  const size_t n = popup_menu_items.size();
  size_t row = selected_ ? *selected_ : (step > 0 ? n - 1 : 0);
  for (size_t tries = 0; tries < n; ++tries) {
    row = (row + n + size_t(step)) % n;
    if (popup_menu_items[row].id) break;
  }
  selected_ = row;
  dirty_ = true;
}

// Also cancels a tooltip still waiting for its delay; a due time of 0 means none is pending.
void SdlMenuBar::hide_tooltip() {
  if (tip_shown_) dirty_ = true;
  tip_shown_ = false;
  tip_due_ms_ = 0;
}

// Returns true when the event is used up here and must not reach the console. An open menu takes
// all mouse motion, buttons and keys, while window events are always passed on.
bool SdlMenuBar::handle(const SDL_Event& e, uint32_t now_ms) {
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      const int x = e.motion.x, y = e.motion.y;
      const StripHit h = layout_.hit(x, y);
      if (!(h == hover_)) {
        hover_ = h;
        dirty_ = true;
      }
      // The pointer resting on another item starts the tooltip's delay.
      if (!(h == tip_item_)) {
        // Hiding comes first because it clears the due time set below. tip_item_ survives a click,
        // so a tooltip hidden by one stays away until the pointer reaches another item.
        hide_tooltip();
        tip_item_ = h;
        if (h.kind != StripHit::none && !menu_open_) tip_due_ms_ = std::max<uint32_t>(now_ms, 1) + strip_measure::tooltip_delay_ms;
      }
      if (menu_open_) {
        // Moving off the rows keeps the last selection, so Enter still has a row to choose.
        if (auto row = layout_.menu_row_at(x, y); row && row != selected_) {
          selected_ = row;
          dirty_ = true;
        }
        return true;
      }
      return y < layout_.height();
    }
    case SDL_MOUSEBUTTONDOWN: {
      const int x = e.button.x, y = e.button.y;
      hide_tooltip();
      if (menu_open_) {
        if (e.button.button == SDL_BUTTON_LEFT)
          if (auto row = layout_.menu_row_at(x, y)) {
            choose(*row);
            return true;
          }
        // A click anywhere else (its caption included) only closes the menu.
        if (!layout_.menu_box().contains(x, y)) close_menu();
        return true;
      }
      if (y >= layout_.height()) return false;
      // Other buttons over the strip are swallowed without effect.
      if (e.button.button != SDL_BUTTON_LEFT) return true;
      const StripHit h = layout_.hit(x, y);
      if (h.kind == StripHit::caption) open_menu();
      else if (h.kind == StripHit::item) state_.click(h.index, keys_);
      else if (h.kind == StripHit::program) choose_program_item(h.index);
      return true;
    }
    case SDL_MOUSEBUTTONUP: return menu_open_ || e.button.y < layout_.height();
    case SDL_KEYDOWN: {
      if (!menu_open_) return false;
      const SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_ESCAPE) close_menu();
      else if (k == SDLK_UP) move_selection(-1);
      else if (k == SDLK_DOWN) move_selection(1);
      else if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && selected_) choose(*selected_);
      else if (k >= 'a' && k <= 'z') {
        // The marked letter chooses its item.
        for (size_t i = 0; i < popup_menu_items.size(); ++i) {
          const MenuLabel l = menu_label(popup_menu_items[i].text);
          // SDL reports letter keys in lower case, so the marked letter is lowered before
          // comparing: a marked K matches the key k.
          if (l.marked && std::tolower(uint8_t(l.text[*l.marked])) == k) {
            choose(i);
            break;
          }
        }
      }
      return true;
    }
    case SDL_KEYUP: return menu_open_;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
        hide_tooltip();
        tip_item_ = {};
        if (hover_.kind != StripHit::none) dirty_ = true;
        hover_ = {};
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && menu_open_) {
        close_menu();
      }
      return false;
    default: return false;
  }
}

// Packs what the painting depends on into one number: bit 0 for the editor, bit n for flag n, bit
// 16 + id for an enabled command. The editor running with only flag 1 set gives 1 | 2 = 3. The
// fields stay apart only while flag numbers are below 16 and ids lie in 0 to 15.
uint32_t SdlMenuBar::state_signature() const {
  uint32_t s = state_.editor_running() ? 1u : 0u;
  for (int n = 1; n <= toolbar_flag_count; ++n) s |= uint32_t(state_.flag(n)) << n;
  for (int id = menu_command::print_setup; id <= menu_command::end; ++id)
    s |= uint32_t(state_.menu_item_enabled(id)) << (16 + id);
  return s;
}

// Finds changes that arrive without an event, so it has to be called regularly, before draw().
// SDL_TICKS_PASSED keeps the comparison right when the millisecond counter wraps.
void SdlMenuBar::tick(uint32_t now_ms) {
  if (tip_due_ms_ && SDL_TICKS_PASSED(now_ms, tip_due_ms_)) {
    tip_due_ms_ = 0;
    if (tip_item_.kind != StripHit::none && !menu_open_) {
      tip_shown_ = true;
      dirty_ = true;
    }
  }
  // A program menu the interpreter built, changed or dropped.
  if (program_) {
    ProgramMenuBar::Shared now = program_->menu();
    if (now != program_shown_) {
      program_shown_ = std::move(now);
      // The layout's items index into program_shown_, so both are replaced together. Hits found
      // with the old layout could name the wrong item and are dropped.
      layout_ = MenuStripLayout(layout_.width(), font_.width, font_.height, program_shown_.get());
      hover_ = tip_item_ = {};
      hide_tooltip();
      dirty_ = true;
    }
  }
  const uint32_t s = state_signature();
  if (s != signature_) {
    signature_ = s;
    dirty_ = true;
  }
}

// The window size matters only when the tooltip is repainted; its box is kept in tip_box_ for the
// frames that reuse the texture. The menu and the tooltip are copied after the strip so that they
// lie over it.
void SdlMenuBar::draw(SDL_Renderer* r, int window_w, int window_h) {
  if (dirty_ || !strip_tex_) {
    strip_tex_ = upload(r, strip_tex_, paint_strip(layout_, state_, font_, {hover_, menu_open_}));
    if (menu_tex_) SDL_DestroyTexture(menu_tex_);
    menu_tex_ = menu_open_ ? upload(r, nullptr, paint_menu(layout_, state_, font_, selected_)) : nullptr;
    if (tip_tex_) SDL_DestroyTexture(tip_tex_);
    tip_tex_ = nullptr;
    if (tip_shown_) {
      const auto lines = tooltip_lines(layout_.tooltip_of(tip_item_));
      const StripRect box = tooltip_box(layout_.rect_of(tip_item_), lines, font_.width, font_.height, window_w, window_h);
      tip_tex_ = upload(r, nullptr, paint_tooltip(box, lines, font_));
      tip_box_ = box;
    }
    dirty_ = false;
  }
  SDL_Rect strip{0, 0, layout_.width(), layout_.height()};
  if (strip_tex_) SDL_RenderCopy(r, strip_tex_, nullptr, &strip);
  if (menu_tex_) {
    const StripRect& b = layout_.menu_box();
    SDL_Rect d{b.x, b.y, b.w, b.h};
    SDL_RenderCopy(r, menu_tex_, nullptr, &d);
  }
  if (tip_tex_) {
    SDL_Rect d{tip_box_.x, tip_box_.y, tip_box_.w, tip_box_.h};
    SDL_RenderCopy(r, tip_tex_, nullptr, &d);
  }
}

}  // namespace sestava
