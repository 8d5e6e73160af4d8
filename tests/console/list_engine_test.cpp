#include "console/list_engine.h"

#include <gtest/gtest.h>

#include "base/text_codec.h"
#include "console/console_host.h"
#include "console/screen_dump.h"

namespace sestava::console {
namespace {

struct ListTest : testing::Test {
  ConsoleHost host;
  ListSettings settings;
  void SetUp() override {
    settings.descriptor[list_byte::frame] = 0x4F;
    settings.row = 2, settings.column = 10;
  }
  void keys(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) host.key_ring()->push(k);
    host.key_ring()->close();
  }
  std::string row(int r) { return screen_rows_utf8(host.screen())[size_t(r)]; }
};

TextItems five() { return TextItems({"Alfa", "Beta", "Gama", "Delta", "Epsilon"}, "Titul", "Esc - konec"); }

TEST_F(ListTest, ArrowsAndEnterChooseAndFillTheResult) {
  TextItems items = five();
  keys({key::down, key::down, key::up, key::down, key::enter});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 3);
  EXPECT_EQ(r.position, 3);
  EXPECT_EQ(r.end_key, key::enter);
  EXPECT_TRUE(r.by_enter);
  EXPECT_EQ(r.row, 5);      // inner area from row 2, third item: row 4 from 0
  EXPECT_EQ(r.column, 11);
  // The window stays with the title and label in its frame and no highlight.
  EXPECT_NE(row(1).find("Titul"), std::string::npos);
  EXPECT_NE(row(7).find("Esc - konec"), std::string::npos);
  EXPECT_EQ(row(4).substr(0, 17), "         │ Gama");
}

TEST_F(ListTest, EdgesWrapLeaveOrStay) {
  struct Case {
    int byte, value;
    KeyCode end_key;
    int chosen;
  };
  // Down on the last item: nothing without cy and do (Enter then chooses the
  // last), the first item with cy, the end with do.
  const Case cases[] = {
      {list_byte::cyclic, 0, key::enter, 5},
      {list_byte::cyclic, 1, key::enter, 1},
      {list_byte::leave_edges, list_edge::down, key::down, 5},
  };
  for (const Case& c : cases) {
    ConsoleHost h;
    ListSettings s = settings;
    s.descriptor[c.byte] = uint8_t(c.value);
    TextItems items = five();
    for (KeyCode k : {key::ctrl_page_down, key::down, key::enter}) h.key_ring()->push(k);
    h.key_ring()->close();
    ListResult r = run_list(h, s, items);
    EXPECT_EQ(r.end_key, c.end_key) << c.byte << "," << c.value;
    EXPECT_EQ(r.chosen, c.chosen) << c.byte << "," << c.value;
  }
}

TEST_F(ListTest, ExitKeySettings) {
  struct Case {
    int exit_key;
    KeyCode key;
    bool ends;
  };
  const Case cases[] = {
      {list_exit::any_key, key::f5, true},  {list_exit::any_unused, key::f5, true},
      {int(key::f5), key::f6, false},       {int(key::f5), key::f5, true},
      {int(key::f5), key::escape, false},   {list_exit::own_keys, key::f6, true},
      {list_exit::own_keys, key::f7, false}, {list_exit::not_own_keys, key::f6, false},
      {list_exit::not_own_keys, key::f7, true},
  };
  for (const Case& c : cases) {
    ConsoleHost h;
    ListSettings s = settings;
    s.colours.exit_key = c.exit_key;
    s.own_keys = {key::f6};
    TextItems items = five();
    // A key that does not end the list leaves it to the Down and Enter after it.
    for (KeyCode k : {c.key, key::down, key::enter}) h.key_ring()->push(k);
    h.key_ring()->close();
    ListResult r = run_list(h, s, items);
    EXPECT_EQ(r.end_key, c.ends ? c.key : key::enter) << c.exit_key << " " << c.key;
    EXPECT_EQ(r.chosen, c.ends ? (c.key == key::escape ? 0 : 1) : 2) << c.exit_key << " " << c.key;
  }
}

TEST_F(ListTest, EmptyListEndsWithEsc) {
  TextItems items({}, "Nic", "Esc - konec");
  keys({key::down, key::escape});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 0);
  EXPECT_EQ(r.end_key, key::escape);
}

TEST_F(ListTest, ExhaustedInputEndsAListThatIgnoresEsc) {
  // A close request closes the key source: every read is Esc, which this
  // list would ignore; it must end all the same.
  settings.colours.exit_key = int(key::f5);
  TextItems items = five();
  keys({key::down});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 0);
  EXPECT_EQ(r.end_key, key::escape);
}

TEST_F(ListTest, AnEmptyListEndsOnItsDelayWhateverItsKeys) {
  // Nothing to choose and Esc not an exit key: Enter and the marking keys
  // change nothing, and the delay still ends the list (the key source stays
  // open, so only the delay can).
  settings.colours.exit_key = int(key::f5);
  settings.descriptor[list_byte::markable] = 1;
  settings.descriptor[list_byte::letters] = 1;
  settings.delay_ms = 30;
  TextItems items({}, "Nic");
  for (KeyCode k : {key::enter, KeyCode(0x114), KeyCode(20), KeyCode('a'), key::page_down, key::enter})
    host.key_ring()->push(k);
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 0);
  EXPECT_EQ(r.marked, 0);
}

TEST_F(ListTest, MarkingWithAltTAndMarkAll) {
  settings.descriptor[list_byte::markable] = 1;
  TextItems items({" a", " b", " c"});
  // Alt+T on the last item marks it and stays there.
  keys({0x114, key::ctrl_page_down, 0x114, 0x114, key::enter});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 3);
  EXPECT_EQ(r.marked, 2);
  EXPECT_TRUE(items.marked(0));
  EXPECT_FALSE(items.marked(1));
  EXPECT_TRUE(items.marked(2));
  // The mark byte shows as its glyph on the screen.
  EXPECT_EQ(row(2).substr(0, 17), "         │ ►a");

  ConsoleHost h;
  for (KeyCode k : {KeyCode(20), KeyCode(key::enter)}) h.key_ring()->push(k);
  h.key_ring()->close();
  TextItems all({" a", "\x01", " c"});
  EXPECT_EQ(run_list(h, settings, all).marked, 2);  // the separator is never marked
}

TEST_F(ListTest, LetterSelectionChoosesAtOnce) {
  settings.descriptor[list_byte::letters] = 1;
  TextItems items = five();
  keys({'d'});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 4);
  EXPECT_EQ(r.end_key, KeyCode('d'));
}

TEST_F(ListTest, IncrementalSearch) {
  settings.descriptor[list_byte::search] = 1;
  TextItems items({"jablko", "hruska", "houska", "hrach"});
  keys({'h', 'r', 'a', key::backspace, key::backspace, 'o', key::enter});
  EXPECT_EQ(run_list(host, settings, items).chosen, 3);
}

TEST_F(ListTest, SearchTextHasALimit) {
  settings.descriptor[list_byte::search] = 1;
  TextItems items({std::string(140, 'a')});
  // The ring holds 32 keys: the idle hook feeds the rest.
  int fed = 0;
  host.keys().set_idle([&] {
    while (fed < list_search_max + 3 && host.key_ring()->push('a')) ++fed;
    if (fed == list_search_max + 3) host.key_ring()->close();
  });
  run_list(host, settings, items);
  EXPECT_EQ(host.beeps(), 3);
}

TEST_F(ListTest, ADelayWithoutKeysChoosesTheCurrentItem) {
  TextItems items = five();
  settings.delay_ms = 30;
  settings.preselect = 2;
  // The key source stays open: nothing comes, the delay runs out.
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 2);
  EXPECT_EQ(r.end_key, key::enter);
  settings.own_keys = {list_delay_key};
  TextItems again = five();
  EXPECT_EQ(run_list(host, settings, again).end_key, list_delay_key);
}

TEST_F(ListTest, SeparatorsAreSkipped) {
  TextItems items({"a", "\x01", "b"});
  keys({key::down, key::enter});
  EXPECT_EQ(run_list(host, settings, items).chosen, 3);
}

TEST_F(ListTest, ClicksMoveAndChooseTheWheelScrolls) {
  TextItems items = five();
  // Rows 2.. hold the items: a click on row 4 makes Gama current, a
  // second click there chooses it.
  host.mouse().push({MouseAction::press, mouse_button::left, 0, 4, 12});
  host.mouse().push({MouseAction::release, mouse_button::left, 0, 4, 12});
  host.mouse().push({MouseAction::wheel_down, 0, 0, 4, 12});
  host.mouse().push({MouseAction::press, mouse_button::left, 0, 5, 12});
  keys({key::mouse_pending, key::mouse_pending, key::mouse_pending, key::mouse_pending});
  // The wheel made Delta current and the click on it chooses it.
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 4);
  ConsoleHost h;
  h.mouse().push({MouseAction::press, mouse_button::left, 0, 4, 12});
  h.mouse().push({MouseAction::press, mouse_button::left, 0, 4, 12});
  h.key_ring()->push(key::mouse_pending);
  h.key_ring()->push(key::mouse_pending);
  h.key_ring()->close();
  TextItems again = five();
  EXPECT_EQ(run_list(h, settings, again).chosen, 3);
  // A click on the frame does nothing.
  ConsoleHost f;
  f.mouse().push({MouseAction::press, mouse_button::left, 0, 1, 12});
  f.mouse().push({MouseAction::wheel_down, 0, 0, 4, 12});
  f.key_ring()->push(key::mouse_pending);
  f.key_ring()->push(key::mouse_pending);
  f.key_ring()->push(key::enter);
  f.key_ring()->close();
  TextItems third = five();
  EXPECT_EQ(run_list(f, settings, third).chosen, 2);
}

// A provider over a million items counts what it is asked for.
struct CountingItems : ItemProvider {
  int asked = 0;
  int count() override { return 1'000'000; }
  std::string item(int n) override {
    ++asked;
    return "radek " + std::to_string(n + 1);
  }
  int widest() override { return 14; }
  void set_mark(int, bool) override {}
};

TEST_F(ListTest, OnlyVisibleRowsAreRead) {
  CountingItems items;
  settings.rows = 10, settings.columns = 30;
  keys({key::page_down, key::page_down, key::ctrl_page_down, key::enter});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 1'000'000);
  EXPECT_LT(items.asked, 200);
  EXPECT_NE(row(11).find("radek 1000000"), std::string::npos);
}

TEST_F(ListTest, PreselectAndSortFirst) {
  TextItems items({"c", "a", "b"});
  settings.preselect = -2;
  keys({key::enter});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 2);
  EXPECT_EQ(items.items()[0], "a");
  settings.descriptor[list_byte::text_flags] = list_text::return_text;
}

TEST_F(ListTest, ReturnsTheTextWithoutMarkAndAttributes) {
  settings.descriptor[list_byte::text_flags] = list_text::return_text;
  settings.descriptor[list_byte::markable] = 1;
  TextItems items({std::string(" \x01\x1F\x07" "Ano  \x10", 9)});
  keys({key::enter});
  EXPECT_EQ(run_list(host, settings, items).text, "Ano");
}

TEST_F(ListTest, SeveralColumns) {
  std::vector<std::string> v;
  for (int i = 0; i < 12; ++i) v.push_back(std::string(1, char('a' + i)));
  TextItems items(v);
  settings.rows = 3, settings.columns = 20;
  // Seven columns of slots three cells wide: Right moves along a row, Down
  // by a row.
  keys({key::right, key::down, key::enter});
  ListResult r = run_list(host, settings, items);
  EXPECT_EQ(r.chosen, 2 + 7);
  EXPECT_EQ(r.column, 10 + 3 + 1);
  EXPECT_EQ(lay_out_list(1, 12, 3, 20, false).columns, 7);
  EXPECT_EQ(lay_out_list(1, 12, 3, 20, true).columns, 10);
  EXPECT_EQ(lay_out_list(1, 3, 3, 20, false).columns, 1);
}

TEST(ListStyle, SwitchListsAndNumbers) {
  auto d = parse_list_style("r2,dp|cy,na,do,mx.");
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)[list_byte::frame], 0x2F);
  EXPECT_EQ((*d)[list_byte::letters], 1);
  EXPECT_EQ((*d)[list_byte::cyclic], 1);
  EXPECT_EQ((*d)[list_byte::remove_window], 1);
  EXPECT_EQ((*d)[list_byte::leave_edges], list_edge::up | list_edge::down);
  auto e = parse_list_style("ro,sh,et,pr3");
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)[list_byte::frame], 0x7F);
  EXPECT_EQ((*e)[list_byte::markable], 1);
  EXPECT_EQ((*e)[list_byte::from_end], 3);
  EXPECT_FALSE(parse_list_style("r1,zz"));
  EXPECT_EQ(parse_list_style("rw", true)->bytes[0], 0x8F);
  EXPECT_EQ(list_style_from_number(1 | 8 | 16)[list_byte::frame], 0x4F);
  EXPECT_EQ(list_style_from_number(2)[list_byte::frame], 0x2F);
  EXPECT_EQ(list_style_from_number(8)[list_byte::remove_window], 1);
}

TEST(ListItems, TextsAndSorting) {
  EXPECT_EQ(visible_text(std::string("a\x01\x1F\x07" "b\x13" "c", 7)), "abc");
  EXPECT_EQ(returned_text(std::string("\x10" "Ano \x10 ", 7), true), "Ano");
  TextItems items({from_utf8("Čáp"), "Dub", "Cena", from_utf8("čaj"), from_utf8("Cíl")});
  items.sort(5);
  const char* sorted[] = {"Cena", "Cíl", "čaj", "Čáp", "Dub"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(to_utf8(items.items()[size_t(i)]), sorted[i]);
}

TEST(MouseQueueTest, KeepsPressAndReleaseAndMergesMoves) {
  MouseQueue q;
  q.push({MouseAction::press, mouse_button::left, 0, 1, 2});
  q.push({MouseAction::move, 0, 0, 2, 2});
  q.push({MouseAction::move, 0, 0, 3, 2});
  q.push({MouseAction::release, mouse_button::left, 0, 3, 2});
  EXPECT_EQ(q.buttons(), 0);
  EXPECT_EQ(q.pop()->action, MouseAction::press);
  EXPECT_EQ(q.pop()->row, 3);
  EXPECT_EQ(q.pop()->action, MouseAction::release);
  EXPECT_FALSE(q.pop());
  for (int i = 0; i < MouseQueue::capacity; ++i) EXPECT_TRUE(q.push({MouseAction::press, 1, 0, i, 0}));
  EXPECT_FALSE(q.push({MouseAction::press, 1, 0, 99, 0}));
}

}  // namespace
}  // namespace sestava::console

#include "console/console_setup.h"
#include "console/init_file.h"

namespace sestava::console {
namespace {

TEST(ListKeysSettings, TheMenuSectionReplacesTheListKeys) {
  // Sections in their order; the menu section swaps Up and Down.
  const std::string text = "edi\n/\nvst\n/\nded\n/\nerad\n/\nmenu\n336\n328\n/\n";
  ConsoleHost host;
  apply_key_settings(host, read_key_settings(text));
  EXPECT_EQ(host.list_keys()[0], key::down);
  EXPECT_EQ(host.list_keys()[1], key::up);
  EXPECT_EQ(host.list_keys()[10], key::enter);  // the rest keep their defaults
  ListSettings s;
  TextItems items({"a", "b", "c"});
  for (KeyCode k : {key::up, key::up, key::down, key::enter}) host.key_ring()->push(k);
  host.key_ring()->close();
  EXPECT_EQ(run_list(host, s, items).chosen, 2);
}

}  // namespace
}  // namespace sestava::console
