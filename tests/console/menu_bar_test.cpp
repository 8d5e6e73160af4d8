#include "console/menu_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/console_host.h"
#include "base/key_codes.h"
#include "console/menu_bar_layout.h"
#include "console/menu_bar_paint.h"
#include "console/screen_dump.h"
#include "base/koi8.h"

namespace sestava::console {
namespace {

// The strip of the window's 8 x 14 screen font, 640 pixels wide.
MenuStripLayout window_strip() { return MenuStripLayout(640, 8, 14); }

size_t index_of(const char* bitmap) {
  for (size_t i = 0; i < toolbar_items.size(); ++i)
    if (std::string(toolbar_items[i].bitmap) == bitmap) return i;
  ADD_FAILURE() << bitmap;
  return 0;
}

struct RecordingSink : KeySink {
  std::vector<KeyCode> keys;
  bool push(KeyCode k) override {
    keys.push_back(k);
    return true;
  }
  void raise_break() override {}
};

TEST(MenuStripLayout, PlacesCaptionAndButtonsInTableOrder) {
  MenuStripLayout l = window_strip();
  EXPECT_EQ(l.height(), 24);  // glyph + 2 x 3 padding + 2 x 2 margin
  // The window peer test clicks these positions.
  struct Case {
    const char* bitmap;
    int x, w;
  } cases[] = {{"HELP", 78, 22}, {"HELPA", 102, 30}, {"F2", 178, 22}, {"COPY", 234, 30},
               {"PASTE", 266, 38}, {"UNIK", 534, 30}};
  EXPECT_EQ(l.caption().x, 2);
  EXPECT_EQ(l.caption().w, 62);
  for (const Case& c : cases) {
    const StripRect& r = l.items()[index_of(c.bitmap)];
    EXPECT_EQ(r.x, c.x) << c.bitmap;
    EXPECT_EQ(r.w, c.w) << c.bitmap;
    EXPECT_EQ(r.y, 2) << c.bitmap;
    EXPECT_EQ(r.h, 20) << c.bitmap;
  }
  // Left to right without overlaps, spacers included.
  int right = l.caption().right();
  for (const StripRect& r : l.items()) {
    EXPECT_GT(r.x, right - 1);
    right = r.right();
  }
  EXPECT_EQ(l.items()[0].w, strip_measure::spacer_width);
}

TEST(MenuStripLayout, ButtonsThatDoNotFitAreNotThereToHit) {
  MenuStripLayout narrow(300, 8, 14);
  EXPECT_GT(narrow.items()[index_of("CUT")].w, 0);  // [202, 232)
  EXPECT_EQ(narrow.items()[index_of("PASTE")].w, 0);  // would end at 304
  EXPECT_EQ(narrow.items()[index_of("UNIK")].w, 0);
  EXPECT_EQ(narrow.hit(290, 10).kind, StripHit::none);
  MenuStripLayout none(40, 8, 14);
  EXPECT_EQ(none.caption().w, 0);
  EXPECT_EQ(none.hit(10, 10).kind, StripHit::none);
}

TEST(MenuStripLayout, HitTesting) {
  MenuStripLayout l = window_strip();
  struct Case {
    int x, y;
    StripHit want;
  } cases[] = {
      {2, 2, {StripHit::caption, 0}},       {63, 21, {StripHit::caption, 0}},
      {64, 10, {}},                          // the gap after the caption
      {70, 10, {StripHit::item, 0}},         // a spacer is hit (its tooltip is empty)
      {189, 12, {StripHit::item, index_of("F2")}},
      {199, 12, {StripHit::item, index_of("F2")}},
      {200, 12, {}},                         // gap
      {549, 12, {StripHit::item, index_of("UNIK")}},
      {189, 1, {}},                          // the margin above
      {189, 22, {}},                         // the margin below
      {189, 30, {}},                         // the cells
      {600, 12, {}},                         // right of the last button
      {-1, 12, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(l.hit(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(MenuStripLayout, MenuRowsBelowTheCaption) {
  MenuStripLayout l = window_strip();
  ASSERT_EQ(l.menu_rows().size(), popup_menu_items.size());
  EXPECT_EQ(l.menu_box().y, l.height());
  EXPECT_EQ(l.menu_box().x, l.caption().x);
  // The peer test's rows: "O aplikaci Bexol" at y 102, "Konec" at 149.
  EXPECT_EQ(l.menu_row_at(40, 102), std::optional<size_t>(4));
  EXPECT_EQ(l.menu_row_at(40, 149), std::optional<size_t>(7));
  EXPECT_EQ(l.menu_row_at(40, 30), std::optional<size_t>(0));
  EXPECT_EQ(l.menu_row_at(40, 88), std::nullopt);  // the separator
  EXPECT_EQ(l.menu_row_at(40, 10), std::nullopt);  // the strip
  EXPECT_EQ(l.menu_row_at(l.menu_box().right() + 1, 102), std::nullopt);
  const StripRect last = l.menu_rows().back();
  EXPECT_LE(last.bottom(), l.menu_box().bottom());
}

TEST(MenuLabel, TheAmpersandMarksALetter) {
  MenuLabel a = menu_label("&Konec");
  EXPECT_EQ(a.text, "Konec");
  EXPECT_EQ(a.marked, std::optional<size_t>(0));
  MenuLabel b = menu_label("Tisk && &Verze");
  EXPECT_EQ(b.text, "Tisk & Verze");
  EXPECT_EQ(b.marked, std::optional<size_t>(7));
  EXPECT_EQ(menu_label("&Nastavení tisku").text, koi8::from_utf8("Nastavení tisku"));
  EXPECT_FALSE(menu_label("bez").marked);
}

TEST(MenuBarState, EachItemsClickWithAllFlagsSet) {
  struct Case {
    const char* bitmap;
    KeyCode key;           // with the editor not running
    KeyCode editor_key;    // with it running
    int print_screen;
    bool help;
  } cases[] = {
      {"HELP", key::f1, key::f1, 0, true},          {"HELPA", key::alt_f1, key::alt_f1, 0, true},
      {"HELPC", key::ctrl_f1, key::ctrl_f1, 0, true}, {"F2", key::f2, key::f2, 0, false},
      {"CUT", key::ctrl_x, key::ctrl_x, 0, false},  {"COPY", key::ctrl_o, key::ctrl_o, 0, false},
      {"PASTE", key::ctrl_v, key::ctrl_v, 0, false}, {"TPSCR", 0, 0, 1, false},
      {"GPSCR", 0, 0, 6, false},                    {"KALK", key::f10, key::f10, 0, false},
      {"HLEDEJ", 0, 0x120, 0, false},               {"DALSI", 0, key::alt_l, 0, false},
      {"ZPET", 0, 0x0C, 0, false},                  {"UNIK", key::escape, key::escape, 0, false},
      {"SPACE", 0, 0, 0, false},
  };
  for (bool editor : {false, true}) {
    MenuBarState s;
    s.set_editor_running(editor);
    for (const Case& c : cases) {
      ToolbarAction a = s.action_of(index_of(c.bitmap));
      EXPECT_EQ(a.key, editor ? c.editor_key : c.key) << c.bitmap << " editor " << editor;
      EXPECT_EQ(a.print_screen, c.print_screen) << c.bitmap;
      EXPECT_EQ(a.help_key, c.help) << c.bitmap;
      EXPECT_EQ(a.editor_search, editor && std::string(c.bitmap) == "HLEDEJ") << c.bitmap;
    }
  }
  EXPECT_EQ(MenuBarState().action_of(toolbar_items.size()).key, 0u);
}

TEST(MenuBarState, EnableFlagsGovernTheirItems) {
  // Which items each cleared flag silences (editor running, so that the
  // search items count).
  struct Case {
    int flag;
    std::vector<const char*> silenced;
  } cases[] = {
      {1, {"HELP"}},  {4, {"F2"}},  {8, {"TPSCR"}},  {9, {"TPSCR", "GPSCR"}},
      {10, {"KALK", "HLEDEJ"}},   {13, {"UNIK"}},    {14, {}},
  };
  for (const Case& c : cases) {
    MenuBarState s;
    s.set_editor_running(true);
    s.apply_menu_state(30 + c.flag);
    EXPECT_FALSE(s.flag(c.flag));
    for (size_t i = 0; i < toolbar_items.size(); ++i) {
      if (toolbar_items[i].effect == ToolbarEffect::spacer) continue;
      bool silenced = false;
      for (const char* b : c.silenced) silenced |= std::string(b) == toolbar_items[i].bitmap;
      ToolbarAction a = s.action_of(i);
      EXPECT_EQ(a.key == 0 && a.print_screen == 0, silenced) << "flag " << c.flag << " " << toolbar_items[i].bitmap;
    }
    s.apply_menu_state(10 + c.flag);
    EXPECT_TRUE(s.flag(c.flag));
  }
}

TEST(MenuBarState, MenuStateNumbers) {
  MenuBarState s;
  s.apply_menu_state(51);
  for (int n = 1; n <= toolbar_flag_count; ++n) EXPECT_FALSE(s.flag(n));
  s.apply_menu_state(50);
  for (int n = 1; n <= toolbar_flag_count; ++n) EXPECT_TRUE(s.flag(n));
  EXPECT_FALSE(s.flag(0));
  EXPECT_FALSE(s.flag(15));
  // Out-of-range flag numbers touch nothing.
  s.apply_menu_state(30);
  s.apply_menu_state(45);
  for (int n = 1; n <= toolbar_flag_count; ++n) EXPECT_TRUE(s.flag(n));

  // Printer items 1..3: 5..7 grey, 2..4 enable.
  s.apply_menu_state(6);
  EXPECT_TRUE(s.menu_item_enabled(menu_command::print_setup));
  EXPECT_FALSE(s.menu_item_enabled(menu_command::print_parameters));
  s.apply_menu_state(3);
  EXPECT_TRUE(s.menu_item_enabled(menu_command::print_parameters));

  // The end item greys only inside a section with immediate close on.
  s.apply_menu_state(1);
  EXPECT_TRUE(s.menu_item_enabled(menu_command::end));
  s.apply_menu_state(98);
  EXPECT_FALSE(s.menu_item_enabled(menu_command::end));
  s.apply_menu_state(1);
  s.apply_menu_state(0);
  EXPECT_FALSE(s.menu_item_enabled(menu_command::end));  // still nested once
  s.apply_menu_state(0);
  s.apply_menu_state(0);  // one leave too many stays at zero
  EXPECT_TRUE(s.menu_item_enabled(menu_command::end));
  s.apply_menu_state(1);
  s.apply_menu_state(99);
  EXPECT_TRUE(s.menu_item_enabled(menu_command::end));

  s.apply_menu_state(51);
  s.apply_menu_state(7);
  s.apply_menu_state(-1);
  EXPECT_TRUE(s.flag(7));
  EXPECT_TRUE(s.menu_item_enabled(menu_command::print_test));
  EXPECT_TRUE(s.menu_item_enabled(menu_command::about));
  EXPECT_FALSE(s.menu_item_enabled(0));
}

TEST(MenuBarState, ClickPutsTheKeyAndRaisesTheRequests) {
  MenuBarState s;
  RecordingSink sink;
  EXPECT_TRUE(s.click(index_of("HELP"), sink));
  EXPECT_TRUE(s.click(index_of("HELPC"), sink));
  EXPECT_TRUE(s.click(index_of("UNIK"), sink));
  EXPECT_EQ(sink.keys, (std::vector<KeyCode>{key::f1, key::ctrl_f1, key::escape}));
  EXPECT_EQ(s.take_menu_keys(), 2);
  EXPECT_EQ(s.take_menu_keys(), 0);

  // Print screen sets its request and puts no key.
  EXPECT_TRUE(s.click(index_of("GPSCR"), sink));
  EXPECT_EQ(sink.keys.size(), 3u);
  EXPECT_EQ(s.take_print_screen(), print_screen_graphic);
  EXPECT_EQ(s.take_print_screen(), 0);

  // Disabled, spacer, or a search item without the editor: nothing.
  s.set_flag(4, false);
  EXPECT_FALSE(s.click(index_of("F2"), sink));
  EXPECT_FALSE(s.click(0, sink));
  EXPECT_FALSE(s.click(index_of("HLEDEJ"), sink));
  EXPECT_EQ(sink.keys.size(), 3u);
  EXPECT_FALSE(s.take_editor_search());

  s.set_editor_running(true);
  EXPECT_TRUE(s.click(index_of("HLEDEJ"), sink));
  EXPECT_EQ(sink.keys.back(), 0x120u);
  EXPECT_TRUE(s.take_editor_search());
}

TEST(Tooltips, TextOfEachPartOfTheStrip) {
  EXPECT_EQ(tooltip_text({StripHit::caption, 0}), koi8::from_utf8("Informace o programu a tiskárnách"));
  EXPECT_EQ(tooltip_text({StripHit::item, index_of("UNIK")}), " <Esc>");
  EXPECT_EQ(tooltip_text({StripHit::item, 0}), "");
  EXPECT_EQ(tooltip_text({}), "");
  EXPECT_EQ(tooltip_text({StripHit::item, 99}), "");
  auto lines = tooltip_lines(tooltip_text({StripHit::item, index_of("HELP")}));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], koi8::from_utf8(" <F1> nápověda"));
  EXPECT_EQ(lines[3], koi8::from_utf8(" - uživatelská"));
}

TEST(Tooltips, TheBoxHangsBelowItsItemInsideTheWindow) {
  MenuStripLayout l = window_strip();
  const StripRect esc = l.items()[index_of("UNIK")];
  const std::vector<std::string> one{" <Esc>"};
  StripRect b = tooltip_box(esc, one, 8, 14, 640, 424);
  EXPECT_EQ(b.x, esc.x);
  EXPECT_EQ(b.y, esc.bottom() + strip_measure::tooltip_offset);
  EXPECT_EQ(b.w, 6 * 8 + 8);
  EXPECT_EQ(b.h, 14 + 8);
  // Too wide for the rest of the window: moved left; wider than the window: cut.
  const std::vector<std::string> wide{std::string(20, 'x')};
  b = tooltip_box(esc, wide, 8, 14, 640, 424);
  EXPECT_EQ(b.right(), 640);
  b = tooltip_box(esc, {std::string(100, 'x')}, 8, 14, 640, 424);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.w, 640);
  b = tooltip_box(esc, std::vector<std::string>(40, "x"), 8, 14, 640, 424);
  EXPECT_EQ(b.bottom(), 424);
}

TEST(MenuBarPaint, GreyedAndLiveLabelsAndTheTooltipFrame) {
  // A font whose glyphs are solid blocks shows where text is inked.
  BitmapFont solid;
  solid.width = 8;
  solid.height = 14;
  solid.baseline = 11;
  solid.data.assign(font_file_size(14, 8), 0xFF);
  MenuStripLayout l = window_strip();
  MenuBarState s;
  s.set_flag(4, false);
  StripCanvas c = paint_strip(l, s, solid, {});
  ASSERT_EQ(c.width(), 640);
  ASSERT_EQ(c.height(), 24);
  auto label_ink = [&](const char* bitmap) {
    const StripRect r = l.items()[index_of(bitmap)];
    return c.at(r.x + r.w / 2, r.y + r.h / 2);
  };
  auto same = [](StripColour a, StripColour b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  EXPECT_TRUE(same(label_ink("UNIK"), strip_colour::text));
  EXPECT_TRUE(same(label_ink("F2"), strip_colour::shadow));      // its flag is clear
  EXPECT_TRUE(same(label_ink("HLEDEJ"), strip_colour::shadow));  // no editor
  EXPECT_TRUE(same(c.at(l.items()[0].x + 4, 12), strip_colour::face));  // a spacer is bare

  StripRect box{0, 0, 40, 22};
  StripCanvas t = paint_tooltip(box, {"ab"}, solid);
  EXPECT_TRUE(same(t.at(0, 0), strip_colour::tooltip_frame));
  EXPECT_TRUE(same(t.at(39, 21), strip_colour::tooltip_frame));
  EXPECT_TRUE(same(t.at(6, 6), strip_colour::text));
  EXPECT_TRUE(same(t.at(30, 6), strip_colour::tooltip));

  // The menu greys a greyed printer item and marks the chosen row.
  s.apply_menu_state(5);
  StripCanvas m = paint_menu(l, s, solid, 4);
  const StripRect first = l.menu_rows()[0], about = l.menu_rows()[4];
  const StripRect box_at = l.menu_box();
  EXPECT_TRUE(same(m.at(first.x - box_at.x + 12, first.y - box_at.y + 6), strip_colour::shadow));
  EXPECT_TRUE(same(m.at(about.x - box_at.x + 12, about.y - box_at.y + 6), strip_colour::selected_text));
  EXPECT_TRUE(same(m.at(about.right() - box_at.x - 2, about.y - box_at.y + 2), strip_colour::selected));
}

// Answers Enter, but only after one wait each time, so that every box's key
// wait runs the idle hooks once while the box is up (a box flushes the keys
// typed ahead when it closes, so none are queued up front).
struct SlowEnter : KeySource {
  bool ready = false;
  std::optional<KeyCode> pop() override {
    if (!ready) return std::nullopt;
    ready = false;
    return key::enter;
  }
  bool take_break() override { return false; }
  void clear() override { ready = false; }
  void wait(int) override { ready = true; }
};

TEST(MenuCommands, TheInterpreterShowsOneBoxAtATime) {
  SlowEnter keys;
  ConsoleHost console(ConsoleOptions{}, &keys);
  MenuBarState& s = console.menu_bar();
  std::vector<std::string> seen;  // the screen while each box waits
  bool nested = false;
  console.add_idle_hook([&] {
    seen.push_back(screen_text_utf8(console.screen()));
    // A choice made while the box is up waits for it to close.
    if (seen.size() == 1) {
      s.post_command(menu_command::print_test);
      nested = serve_menu_command(console, s);
    }
  });
  EXPECT_FALSE(serve_menu_command(console, s));  // nothing pending
  s.post_command(menu_command::about);
  EXPECT_TRUE(serve_menu_command(console, s));
  EXPECT_FALSE(nested);
  EXPECT_EQ(s.pending_command(), menu_command::print_test);
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen[0].find("O aplikaci Bexol"), std::string::npos);

  const size_t before = seen.size();
  EXPECT_TRUE(serve_menu_command(console, s));
  EXPECT_EQ(s.pending_command(), 0);
  ASSERT_GT(seen.size(), before);
  EXPECT_NE(seen[before].find("Tisk zatím není k dispozici."), std::string::npos);
  EXPECT_NE(seen[before].find("Zkouška tisku"), std::string::npos);
  // The box is gone again: the screen is as before.
  EXPECT_EQ(screen_text_utf8(console.screen()).find("Zkouška"), std::string::npos);

  // The end is the window's own; an unknown id is dropped.
  s.post_command(42);
  EXPECT_FALSE(serve_menu_command(console, s));
  EXPECT_EQ(s.pending_command(), 0);
}

TEST(MenuCommands, ThePrintingServiceAnswersThePrinterItems) {
  SlowEnter keys;
  ConsoleHost console(ConsoleOptions{}, &keys);
  MenuBarState& s = console.menu_bar();
  std::vector<std::string> seen;
  console.add_idle_hook([&] { seen.push_back(screen_text_utf8(console.screen())); });
  std::vector<int> asked;
  s.set_printing_service([&](int id) -> std::optional<MenuBarState::Box> {
    asked.push_back(id);
    if (id == menu_command::print_setup) return std::nullopt;  // no answer: the plain box
    return MenuBarState::Box{koi8::from_utf8("na kanál: 0 - LPT1"), koi8::from_utf8("Parametry tisku -")};
  });
  s.post_command(menu_command::print_parameters);
  EXPECT_TRUE(serve_menu_command(console, s));
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(seen.back().find("na kanál: 0 - LPT1"), std::string::npos);
  s.post_command(menu_command::print_setup);
  EXPECT_TRUE(serve_menu_command(console, s));
  EXPECT_NE(seen.back().find("Tisk zatím není k dispozici."), std::string::npos);
  EXPECT_EQ(asked, (std::vector<int>{menu_command::print_parameters, menu_command::print_setup}));
}

}  // namespace
}  // namespace sestava::console
