/*
 * Drives the record entry form from key codes down to the bytes in the data file, and checks the
 * number, date and key slot handling around it. A FormFixture makes a small relation in a
 * temporary directory, ScriptedKeys holds the key script, and a console host with painting off
 * passes those keys to the form. What another station does is a closure in the script's before
 * map, run between two keys. Positions in that map come from the queue's length while it is
 * filled, so a script has to be queued before the form starts. Results are then read back through
 * the store.
 */
#include "operations/entry_form.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include <sys/stat.h>

#include "base/decimal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "console/console_host.h"
#include "console/form_key_settings.h"
#include "console/init_file.h"
#include "batch_system.h"
#include "operations/field_checks.h"
#include "operations/form_session.h"
#include "runtime/functions.h"
#include "operations/form_keys.h"
#include "operations/number_reader.h"
#include "store/field_value.h"
#include "store/store_fixtures.h"
#include "store/structure_text.h"
#include "store/temp_dir.h"

namespace sestava::operations {
namespace {

namespace key = console::key;
using store::testing::TempDir;
namespace fixtures = store::testing;

// Tests address these fields by position: 0 is cislo, 1 is jmeno, 2 is castka. castka is held as
// an integer scaled by 100, so 10.50 typed in the form equals a stored 1050.
constexpr std::string_view people_structure =
    "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n";

// Messages are KOI8 while the literals in this source are UTF-8, so they are converted before
// comparing.
std::string utf8(const std::string& koi8_text) { return koi8::to_utf8(koi8_text); }

TEST(NumberReader, ReadsTheFormsOfANumber) {
  struct Case {
    const char* text;
    int digits, decimals;
    bool ok;
    const char* value_or_message;  // the value as text, or the message (UTF-8)
  };
  // The digit limit counts decimal digits of the value even for hexadecimal input: 0x1f is 31 and
  // fits two digits. The entry of twenty F digits is 80 bits wide, so it has to be refused as out
  // of range rather than wrap in a 64-bit integer. A trailing zero does not count as a decimal
  // place, which is why 1.230 passes with two places and 1.234 does not.
  const Case cases[] = {
      {"0x1F", 6, 0, true, "31"},
      {"0x1f", 2, 0, true, "31"},
      {"0x64", 2, 0, false, "Překročen rozsah čísla"},   // 100 has three digits
      {"0xFFFFFFFFFFFFFFFFFFFF", 16, 0, false, "Překročen rozsah čísla"},
      {"0xg", 6, 0, false, "Překročen rozsah čísla"},
      {"007", 3, 0, true, "7"},
      {"-12.5", 6, 2, true, "-12.50"},
      {"12.5", 6, 0, false, "Číslo je celé!"},
      {"1.234", 6, 2, false, "Příliš mnoho desetinných míst!"},
      {"1.230", 6, 2, true, "1.23"},
      {"12345", 6, 2, false, "Překročen rozsah čísla"},  // four integer places
      {"1x", 6, 0, false, "Překročen rozsah čísla"},
  };
  for (const Case& c : cases) {
    NumberReading r = read_number(c.text, c.digits, c.decimals);
    ASSERT_EQ(r.ok, c.ok) << c.text;
    if (c.ok) EXPECT_EQ(to_string(r.value), c.value_or_message) << c.text;
    else EXPECT_EQ(utf8(r.message), c.value_or_message) << c.text;
  }
  // A question mark is accepted without giving a number: ok is true and no_value is set, so ok
  // alone does not mean that value holds something.
  NumberReading none = read_number("?", 6, 0);
  EXPECT_TRUE(none.ok && none.no_value);
}

TEST(FieldChecks, DatesFollowTheRealCalendar) {
  struct Case {
    const char* text;
    const char* message;  // "" when the date is good
  };
  // Day faults and month or year faults have different messages: 31.4. fails on the day, month 13
  // and year 1829 on the date. 2000 is divisible by 400 and has a 29 February, 1900 only by 100
  // and has none. Dot and slash both separate, but the two separators have to agree, so 1.2/2000
  // is refused.
  const Case cases[] = {
      {"29.2.2024", ""},           {"29.2.2000", ""},             {"29.2.1900", "Den z rozsahu"},
      {"29.2.2023", "Den z rozsahu"}, {"31.4.2001", "Den z rozsahu"}, {"0.1.2000", "Den z rozsahu"},
      {"1.0.2000", "Datum z rozsahu"}, {"1.13.2000", "Datum z rozsahu"}, {"1.1.1829", "Datum z rozsahu"},
      {"1,2,2000", "chybný oddělovač"}, {"1.2/2000", "chybný oddělovač"}, {"31/12/99", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(read_date(c.text).message), c.message) << c.text;
  // A two-digit year is placed in a century: 99 becomes 1999 and 05 becomes 2005.
  EXPECT_EQ(read_date("31/12/99").year, 1999);
  EXPECT_EQ(read_date("1.1.05").year, 2005);
}

// A file field takes a regular file only: a directory or a pipe is no
// file to it (a pipe nobody writes to must not hang the form).
TEST(FieldChecks, FileFieldsTakeRegularFilesOnly) {
  TempDir dir;
  store::FileTable files(fixtures::quick_locks());
  store::Structure s = store::parse_structure_text("20 6\ncislo 4 2 0 1 32 4 13\nsoubor 24 3 0 0 58 10 13\n$\n");
  store::DataFile::create(files, dir.file("f.rda"), s, fixtures::fixed_clock_settings());
  auto d = store::DataFile::open(files, dir.file("f.rda"), store::FileMode::read_write, &s,
                                 fixtures::fixed_clock_settings());
  const store::Field& f = s.fields[1];
  store::Bytes r = d->blank_record();
  fixtures::write_file(dir.file("text.txt"), "řádek\n");
  // An empty optional means the value was taken; otherwise it carries the KOI8 message. For this
  // field the entry is a file name, and the file's text goes into the memo that read_memo returns.
  EXPECT_EQ(enter_value(*d, r, f, dir.file("text.txt")), std::nullopt);
  EXPECT_EQ(d->read_memo(r, f), koi8::from_utf8("řádek\n"));  // converted to the internal code page

  // Without the pipe its name would be refused as merely missing and the case would prove nothing,
  // hence the ASSERT.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  for (const std::string& name : {dir.path(), dir.file("pipe"), dir.file("none.txt")}) {
    store::Bytes before = r;
    std::optional<std::string> refused = enter_value(*d, r, f, name);
    ASSERT_TRUE(refused) << name;
    EXPECT_EQ(utf8(*refused), "Soubor neexistuje") << name;
    EXPECT_EQ(r, before) << name;
  }
}

TEST(FieldChecks, UnsignedFieldsRefuseASign) {
  store::Structure s = store::parse_structure_text("20 6\npoc 5 2 0 3 32 3 13\n$\n");
  TempDir dir;
  store::FileTable files(fixtures::quick_locks());
  store::DataFile::create(files, dir.file("u.rda"), s, fixtures::fixed_clock_settings());
  auto d = store::DataFile::open(files, dir.file("u.rda"), store::FileMode::read_write, &s,
                                 fixtures::fixed_clock_settings());
  store::Bytes r = d->blank_record();
  // value_or turns an accepted value into an empty text, so a missing refusal fails the comparison
  // instead of reading an empty optional. 0x3E8 is 1000 and out of the field's range, 0x1F is 31
  // and fits.
  EXPECT_EQ(utf8(enter_value(*d, r, s.fields[0], "-1").value_or("")), "Číslo nesmí mít znaménko!");
  EXPECT_EQ(utf8(enter_value(*d, r, s.fields[0], "0x3E8").value_or("")), "Překročen rozsah čísla");
  EXPECT_EQ(enter_value(*d, r, s.fields[0], "0x1F"), std::nullopt);
  EXPECT_EQ(store::get_integer(r, s.fields[0]), 31);
}

TEST(FormKeys, AKeyInTwoSlotsAlternatesAndEditingPassesOverUp) {
  FormSlotKeys keys = default_form_slot_keys;
  keys[0] = key::f5;
  keys[1] = key::f5;
  FormKeys k(keys);
  // FormKeys keeps state between calls: a repeated F5 goes on to the next slot holding it and then
  // wraps round to the first. The second argument tells whether a field is being edited.
  EXPECT_EQ(k.action(key::f5, false), 1);
  EXPECT_EQ(k.action(key::f5, false), 2);
  EXPECT_EQ(k.action(key::f5, false), 1);
  FormKeys fresh;
  EXPECT_EQ(fresh.action(key::up, false), 10);
  EXPECT_EQ(fresh.action(key::up, true), 25);  // slot 10 is passed over while editing
  EXPECT_EQ(fresh.action(key::right, true), 26);  // 28 and 30 act as 26
  EXPECT_EQ(fresh.action(key::left, true), 25);   // 29 acts as 25
  EXPECT_EQ(fresh.action('x', false), 0);
}

TEST(FormKeys, LabelLineShowsArrowsAndHints) {
  EXPECT_EQ(form_label_line(), koi8::from_utf8("Pgu-vzad Pgd-vpř Ins-vst Del-maž ") + char(25) + koi8::from_utf8("-opk F4-Co? Esc-kon F2-vše ") +
                                   char(27) + koi8::from_utf8("-zpět"));
  EXPECT_EQ(function_at_label_column(0), FormFunction::previous_record);
  EXPECT_EQ(function_at_label_column(9), FormFunction::next_record);
  EXPECT_EQ(form_function_hints[size_t(FormFunction::delete_record)], "Zrušit větu");
  EXPECT_TRUE(shown_label("#Pgu").empty());
}

// Keys for the form, and something another station does just before a
// given key is handed out.
class ScriptedKeys : public console::KeySource {
 public:
  std::deque<KeyCode> keys;
  // Keyed by how many keys have been handed out already: entry n runs just before the key at
  // position n, counted from 0.
  std::map<size_t, std::function<void()>> before;
  size_t handed = 0;
  // The closure runs while its key is still at the front of the queue and handed is not yet
  // advanced. An entry placed past the last key does not run, since the empty queue returns first.
  std::optional<KeyCode> pop() override {
    if (keys.empty()) return std::nullopt;
    if (auto it = before.find(handed); it != before.end()) it->second();
    ++handed;
    KeyCode k = keys.front();
    keys.pop_front();
    return k;
  }
  bool take_break() override { return false; }
  void clear() override {}
  void wait(int) override {}
  bool exhausted() const override { return keys.empty(); }
  void type(std::string_view koi8_text) {
    // The cast through uint8_t keeps KOI8 letters above 127 positive where char is signed; a
    // newline stands for Enter.
    for (char c : koi8_text) keys.push_back(c == '\n' ? key::enter : KeyCode(uint8_t(c)));
  }
  void press(KeyCode k, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(k);
  }
};

struct FormFixture {
  TempDir dir;
  store::FileTable files{fixtures::quick_locks()};
  store::Structure s = store::parse_structure_text(people_structure);
  std::string name = dir.file("osoby.rda");
  std::vector<int> errors;

  // Every call gives a separate DataFile on the same path, so a second one can play the other
  // station while the form holds the first.
  std::unique_ptr<store::DataFile> open() {
    return store::DataFile::open(files, name, store::FileMode::read_write, &s, fixtures::fixed_clock_settings());
  }
  // Creates the relation with cislo equal to the record number, 1 to count, and castka left blank;
  // with 0 it stays empty.
  void fill(int count) {
    store::DataFile::create(files, name, s, fixtures::fixed_clock_settings());
    auto d = open();
    for (int i = 1; i <= count; ++i) {
      store::Bytes r = d->blank_record();
      store::set_integer(r, s.fields[0], i);
      store::set_text(s, r, s.fields[1], "Osoba " + std::to_string(i));
      d->append(r);
    }
    d->close();
  }
  int run(store::DataFile& d, ScriptedKeys& keys, const std::function<void(EntryForm&)>& on_error = {}) {
    console::ConsoleOptions o;
    o.paint = false;
    console::ConsoleHost c(o, &keys);
    FormSetup setup;
    setup.file = &d;
    setup.title = "osoby";
    // The callback needs the form, but the setup holding the callback is moved into the form's
    // constructor. The pointer bridges this: it is captured by reference and set before run(), so
    // errors reported during the run find it filled.
    EntryForm* running = nullptr;
    setup.report_error = [&](int n, const std::string&) {
      errors.push_back(n);
      if (on_error) on_error(*running);
    };
    EntryForm form(c, std::move(setup));
    running = &form;
    return form.run();
  }
  int64_t number_of(store::DataFile& d, uint32_t r) {
    store::Bytes b;
    d.read(r, b);
    return store::get_integer(b, s.fields[0]);
  }
};

TEST(FormKeys, ConfiguredSlotsComeFromTheInitLineAndTheKeySettings) {
  const std::vector<KeyCode> line = {key::f5, key::f6, key::insert, key::del, key::down, key::f7, key::f4, key::f10,
                                     key::f2, key::f8, key::enter, key::f1, key::tab, 0x191, 0x18D, key::f9};
  // The first key here belongs to slot 11, so the third, F3, takes slot 13, where the line has
  // Tab.
  const std::vector<KeyCode> section = {key::enter, key::f1, key::f3};
  struct Case {
    const std::vector<KeyCode>* line;
    const std::vector<KeyCode>* section;
    int slot;  // 1-based
    KeyCode expected;
  };
  const Case cases[] = {
      {&line, nullptr, 1, key::f5},    {&line, nullptr, 8, key::f10},
      {&line, nullptr, 16, key::ctrl_end},  // the line's 16th key is not read
      {&line, nullptr, 25, key::f8},   // follows slot 10
      {&line, nullptr, 26, key::down}, // follows slot 5
      {&line, nullptr, 28, key::f7},   // follows slot 6
      {&line, nullptr, 27, 0},         {&line, nullptr, 29, key::left}, {&line, nullptr, 30, key::right},
      {&line, &section, 13, key::f3},  // the section overrides the line from slot 11 on
      {&line, &section, 25, key::up},  // and keeps its own defaults past its end
      {nullptr, nullptr, 8, key::escape},
  };
  for (const Case& c : cases)
    EXPECT_EQ(configured_form_keys(c.line, c.section)[size_t(c.slot - 1)], c.expected)
        << "slot " << c.slot << (c.section ? " with section" : "");
}

TEST(FormKeys, TheInitFilesFormLineDrivesTheForm) {
  sestava::testing::BatchSystem sys;
  // The third code, 319, is 0x13F, the F5 pressed further down. Among the labels a leading | is
  // shown as character 25, and the one that begins with # is left out of the line.
  const std::string init = koi8::from_utf8(
      "7/\n\nH\n\n-\n\n+\n"
      "329,337,319,339,336,333,318,324,316,328,13,315,9,401,397\n"
      "Pgu-vzad,Pgd-vpř,F5-nová,Del-maž,|-opk,#skrytý,F4-Co?,F10-kon,F2-vše\n");
  // These two calls leave the settings in sys.rt, where configure_form_keys finds them, so they
  // have to come first.
  console::keep_form_line(sys.rt, console::read_init_file(init));
  console::keep_form_keys(sys.rt, console::read_key_settings("edi\n/\nvst\n13\n317\n/\n"));
  FormSetup setup;
  configure_form_keys(sys.rt, setup);
  ASSERT_TRUE(setup.labels);
  const std::string shown = koi8::from_utf8("Pgu-vzad Pgd-vpř F5-nová Del-maž ") + char(25) +
                            koi8::from_utf8("-opk F4-Co? F10-kon F2-vše");
  EXPECT_EQ(form_label_line(*setup.labels), shown);
  // The mouse hint over "F5-nová" is the function of the slot that holds F5.
  EXPECT_EQ(function_at_label_column(*setup.labels, setup.keys, 18), FormFunction::add_record);
  EXPECT_EQ(setup.keys[11], KeyCode(317));  // slot 12 (F3) from the "vst" section

  FormFixture fx;
  fx.fill(1);
  auto d = fx.open();
  ScriptedKeys keys;
  keys.press(0x13F);   // F5: a new record
  keys.type("5\n");
  keys.press(key::f2);
  keys.press(key::escape);  // no longer the end key
  keys.press(key::f10);
  keys.press(key::insert);  // never reached
  console::ConsoleOptions o;
  o.paint = false;
  console::ConsoleHost c(o, &keys);
  setup.file = d.get();
  // setup is given away here, so its labels and keys had to be examined earlier. open, handle_keys
  // and close are called one by one to read the status line while the form stands.
  EntryForm form(c, std::move(setup));
  form.open();
  EXPECT_EQ(c.status_text().substr(0, shown.size()), shown);
  form.handle_keys();
  form.close();
  EXPECT_EQ(keys.keys.size(), 1u);
  EXPECT_EQ(d->count(), 2u);
  EXPECT_EQ(fx.number_of(*d, 2), 5);
}

TEST(FormFunctions, NrdAndBrvReportToAndFromTheRunningOperation) {
  sestava::testing::BatchSystem sys;
  auto call = [&](const char* name, const char* args) { return to_int64(call_builtin_function(sys.rt, name, args)->number); };
  int outside = 0;
  try {
    call("nrd", "0");
  } catch (const Unwind& u) {
    outside = u.number;
  }
  EXPECT_EQ(outside, errors::not_available_here);
  // nrd has an answer while this object exists; its argument 0, 1 or 2 picks record, count or
  // written.
  RunningOperation op(sys.rt);
  op.progress().record = 12;
  op.progress().count = 40;
  op.progress().written = 3;
  EXPECT_EQ(call("nrd", "0"), 12);
  EXPECT_EQ(call("nrd", "1"), 40);
  EXPECT_EQ(call("nrd", "2"), 3);
  // brv returns the state before the call: setting the request gives 0, withdrawing it gives 1.
  EXPECT_EQ(call("brv", "1"), 0);
  EXPECT_TRUE(op.progress().stop_requested);
  EXPECT_EQ(call("brv", "0"), 1);  // withdrawn, and it was pending
  EXPECT_FALSE(op.progress().stop_requested);
}

TEST(EntryForm, AnotherStationsChangeIsKeptAndTheEditsStay) {
  FormFixture fx;
  fx.fill(8);
  auto d = fx.open();
  ScriptedKeys keys;
  keys.press(key::page_down, 6);  // to record 7
  keys.type("77\n");              // cislo corrected, the form goes to jmeno
  // Position of the F2 about to be queued; the change below is to land after 77 was typed and
  // before this key.
  const size_t write_key = keys.keys.size();
  keys.press(key::f2);
  keys.press(key::escape);        // ends: "ZÁPIS VĚTY" follows
  keys.press(key::right);         // to "no"
  keys.press(key::enter);
  keys.before[write_key] = [&] {
    auto other = fx.open();
    store::Bytes r;
    other->read(7, r);
    store::Bytes before = r;
    store::set_integer(r, fx.s.fields[0], 700);
    other->update(7, r, &before);
    other->close();
  };
  // Set inside the error callback, while the form is still on record 7; by the end of the run the
  // edits have been given up.
  bool kept = false;
  EXPECT_EQ(fx.run(*d, keys, [&](EntryForm& f) {
              kept = f.record().changed && f.record().number == 7 &&
                     store::get_integer(f.record().edited, fx.s.fields[0]) == 77;
            }),
            form_ended);
  EXPECT_EQ(fx.errors, std::vector<int>{errors::record_changed});
  EXPECT_TRUE(kept);
  d->refresh_count();
  EXPECT_EQ(fx.number_of(*d, 7), 700);
}

TEST(EntryForm, DeletingActsOnTheRecordAsSeen) {
  FormFixture fx;
  fx.fill(3);
  auto d = fx.open();
  ScriptedKeys keys;
  keys.press(key::page_down, 2);  // record 3, live when it is read
  const size_t delete_key = keys.keys.size();
  keys.press(key::del);
  keys.press(key::enter);         // "Zrušit větu?" yes
  keys.press(key::escape);
  keys.before[delete_key] = [&] {
    auto other = fx.open();
    store::Bytes r;
    other->read(3, r);
    store::Bytes before = r;
    store::set_integer(r, fx.s.fields[0], 30);
    other->update(3, r, &before);
    other->remove(3);
    other->close();
  };
  fx.run(*d, keys);
  EXPECT_EQ(fx.errors, std::vector<int>{errors::record_changed});
  store::Bytes r;
  // A deleted record can still be read: read returns its status bits, and the contents are those
  // the other station wrote.
  EXPECT_TRUE(d->read(3, r) & store::status_deleted);
  EXPECT_EQ(store::get_integer(r, fx.s.fields[0]), 30);
}

TEST(EntryForm, AddsCorrectsAndDeletesAsTheStoreWouldWriteThem) {
  FormFixture fx;
  fx.fill(0);
  {
    auto d = fx.open();
    ScriptedKeys keys;
    // On an empty relation the form starts in a new record, so the first one needs no Insert.
    keys.type("1\nAdam\n10.50\n");
    keys.press(key::insert);
    // The leading newline answers the question about writing the record that Insert raises, with
    // its default of yes; the one after Page Up below does the same.
    keys.type("\n2\nBara\n20\n");
    keys.press(key::insert);
    keys.type("\n3\nCyril\n30\n");
    keys.press(key::page_up);
    keys.type("\n");
    keys.press(key::down);
    keys.type("Barbora\n");
    keys.press(key::f2);
    keys.press(key::page_up);
    keys.press(key::del);
    keys.type("\n");
    keys.press(key::escape);
    EXPECT_EQ(fx.run(*d, keys), form_ended);
    d->close();
  }
  // The same records written straight through the store.
  TempDir other_dir;
  const std::string expected_name = other_dir.file("osoby.rda");
  store::DataFile::create(fx.files, expected_name, fx.s, fixtures::fixed_clock_settings());
  {
    auto e = store::DataFile::open(fx.files, expected_name, store::FileMode::read_write, &fx.s,
                                   fixtures::fixed_clock_settings());
    const char* names[] = {"Adam", "Bara", "Cyril"};
    const int amounts[] = {1050, 2000, 3000};
    for (int i = 0; i < 3; ++i) {
      store::Bytes r = e->blank_record();
      store::set_integer(r, fx.s.fields[0], i + 1);
      store::set_text(fx.s, r, fx.s.fields[1], names[i]);
      store::set_integer(r, fx.s.fields[2], amounts[i]);
      e->append(r);
    }
    store::Bytes r, before;
    e->read(2, r);
    before = r;
    store::set_text(fx.s, r, fx.s.fields[1], "Barbora");
    e->update(2, r, &before);
    e->remove(1);
    e->close();
  }
  auto got = fx.open();
  auto want = store::DataFile::open(fx.files, expected_name, store::FileMode::read, &fx.s,
                                    fixtures::fixed_clock_settings());
  ASSERT_EQ(got->count(), 3u);
  ASSERT_EQ(want->count(), 3u);
  // Compares the raw bytes from the start of the data on and leaves out what stands before it.
  EXPECT_EQ(fixtures::read_file(fx.name).substr(got->data_start()),
            fixtures::read_file(expected_name).substr(want->data_start()));
}

// When nobody can answer any more (a close is pending, every key is Esc),
// "ZÁPIS VĚTY" answered with cancel and "Opravdu zrušit opravy?" must not
// bring the form back to a key wait forever; what was not confirmed is not
// written.
TEST(EntryForm, EndedInputEndsTheFormAfterACancelledQuestion) {
  const std::vector<std::vector<KeyCode>> scripts = {
      {'9', key::enter, key::escape, key::escape},  // Esc cancels "ZÁPIS VĚTY", then the keys run out
      {'9', key::enter, key::ctrl_insert},          // "Opravdu zrušit opravy?" gets no answer
      {'9'},                                        // the keys run out inside the field
  };
  for (const auto& script : scripts) {
    FormFixture fx;
    fx.fill(1);
    auto d = fx.open();
    ScriptedKeys keys;
    for (KeyCode k : script) keys.press(k);
    EXPECT_EQ(fx.run(*d, keys), form_ended);
    // The scripts type 9 over cislo, so a 1 read back proves that nothing unconfirmed was written.
    EXPECT_EQ(fx.number_of(*d, 1), 1) << script.size();
  }
}

TEST(FormFunctions, AnswerOnlyWhileAFormRuns) {
  sestava::testing::BatchSystem sys;
  auto call = [&](const char* name, const char* args) -> std::optional<Value> {
    return call_builtin_function(sys.rt, name, args);
  };
  int outside = 0;
  try {
    call("vst", "1,0");
  } catch (const Unwind& u) {
    outside = u.number;
  }
  EXPECT_EQ(outside, errors::not_available_here);

  FormFixture fx;
  fx.fill(4);
  auto d = fx.open();
  console::ConsoleOptions o;
  o.paint = false;
  console::ConsoleHost c(o);
  FormSetup setup;
  setup.file = d.get();
  EntryForm form(c, std::move(setup));
  // Ties the form to the runtime, which is what makes vst and jump answer. The form is neither
  // opened nor run here.
  RunningForm running(sys.rt, form);
  EXPECT_EQ(to_int64(call("vst", "1,0")->number), 4);
  // jump returns 1 when the field exists and 0 when it does not; vst with 2 then gives the field's
  // place counted from 1, so jmeno is 2.
  EXPECT_EQ(to_int64(call("jump", "\"jmeno\"")->number), 1);
  EXPECT_EQ(to_int64(call("vst", "2,0")->number), 2);
  EXPECT_EQ(to_int64(call("jump", "\"nic\"")->number), 0);
}

}  // namespace
}  // namespace sestava::operations

namespace sestava::operations {
namespace {

// The key help line answers the mouse: resting over a label shows the hint
// of its function on the message line until the pointer leaves the line,
// and a left click on a label runs the function as its key would.
TEST(EntryForm, TheKeyHelpLineShowsHintsAndRunsTheFunctionClicked) {
  FormFixture fx;
  fx.fill(3);
  auto d = fx.open();
  ScriptedKeys keys;
  console::ConsoleOptions o;
  o.paint = false;
  console::ConsoleHost c(o, &keys);
  const int line = c.status_row();
  // Columns of the default line: "Pgd-vpř" from 9, "Del-maž" from 25, "Esc-kon" from 46.
  auto event = [&](console::MouseAction a, int row, int column) {
    console::MouseEvent e;
    e.action = a;
    e.button = a == console::MouseAction::move ? 0 : console::mouse_button::left;
    e.row = row, e.column = column;
    return e;
  };
  std::vector<std::string> messages;  // the message line before each event is handled
  auto mouse = [&](std::vector<console::MouseEvent> events) {
    // The events are captured by copy because the closure runs after this call has returned. The
    // message is noted before the group is pushed, so an entry shows the effect of the groups
    // before it.
    keys.before[keys.keys.size()] = [&c, &messages, events] {
      messages.push_back(c.message_text());
      for (const console::MouseEvent& e : events) c.mouse().push(e);
    };
    for (size_t i = 0; i < events.size(); ++i) keys.press(key::mouse_pending);
  };
  mouse({event(console::MouseAction::move, line, 27)});     // over "Del-maž"
  mouse({event(console::MouseAction::move, line, 29)});     // still there
  mouse({event(console::MouseAction::move, line - 3, 27)}); // off the line
  mouse({event(console::MouseAction::press, line, 10), event(console::MouseAction::release, line, 10)});
  mouse({event(console::MouseAction::press, line, 47)});    // "Esc-kon" ends the form
  keys.press(key::insert);                                  // never reached
  FormSetup setup;
  setup.file = d.get();
  EntryForm form(c, std::move(setup));
  form.open();
  form.handle_keys();
  EXPECT_EQ(form.record().number, 2u);  // the click on "Pgd-vpř" went to the next record
  form.close();
  const std::string hint = koi8::from_utf8("Zrušit větu");
  // Five groups give five entries: empty before the first move, the hint after the first and
  // second, empty after leaving the line and after the click on the label.
  EXPECT_EQ(messages, (std::vector<std::string>{"", hint, hint, "", ""}));
  EXPECT_EQ(keys.keys.size(), 1u);
  EXPECT_EQ(d->count(), 3u);  // nothing was deleted: the hover only told what a click would do
}

}  // namespace
}  // namespace sestava::operations
