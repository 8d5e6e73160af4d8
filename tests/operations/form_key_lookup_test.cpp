#include "operations/form_key_lookup.h"

#include <gtest/gtest.h>

#include <deque>

#include "console/console_host.h"
#include "operations/entry_form.h"
#include "store/field_value.h"
#include "store/key_list.h"
#include "store/store_fixtures.h"
#include "store/structure_text.h"
#include "store/temp_dir.h"

namespace sestava::operations {
namespace {

namespace key = console::key;
namespace fixtures = store::testing;

constexpr std::string_view people_structure =
    "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n";

// A relation of `count` people numbered 10, 20, ... stored in reverse, and
// its index on cislo.
struct IndexedPeople {
  fixtures::TempDir dir;
  store::FileTable files{fixtures::quick_locks()};
  store::Structure s = store::parse_structure_text(people_structure);
  std::string data = dir.file("osoby.rda"), index_name = dir.file("osoby.ind");
  std::unique_ptr<store::DataFile> d;
  std::unique_ptr<store::IndexFile> index;

  explicit IndexedPeople(int count) {
    store::DataFile::create(files, data, s, fixtures::fixed_clock_settings());
    d = store::DataFile::open(files, data, store::FileMode::read_write, &s, fixtures::fixed_clock_settings());
    for (int i = count; i >= 1; --i) {
      store::Bytes r = d->blank_record();
      store::set_integer(r, s.fields[0], 10 * i);
      store::set_text(s, r, s.fields[1], "Osoba " + std::to_string(i));
      d->append(r);
    }
    d->flush();
    store::IndexFile::build(files, index_name, *d, store::parse_key_list(s, "cislo."),
                            fixtures::fixed_clock_settings());
    index = store::IndexFile::open(files, index_name, *d, store::FileMode::read_write,
                                   fixtures::fixed_clock_settings());
  }
  std::optional<std::vector<uint32_t>> lookup(const char* condition) {
    Selection sel = compile_selection(condition, s);
    return records_by_index(*index, s, sel, d->blank_record());
  }
};

TEST(FormKeyLookup, AnEqualityOnEveryKeyIsAnsweredByTheIndex) {
  IndexedPeople p(50);
  // Record r holds cislo 10 × (51 − r).
  struct Case {
    const char* condition;
    std::optional<std::vector<uint32_t>> records;
  };
  const Case cases[] = {
      {"cislo 70", std::vector<uint32_t>{44}},
      {"cislo 70,300", std::vector<uint32_t>{21, 44}},
      {"cislo 75", std::vector<uint32_t>{}},                // no such key: nothing to read
      {"cislo 70 & castka 5", std::vector<uint32_t>{44}},   // the rest is tested per record
      {"cislo >= 70", std::nullopt},                        // a range: the records are read
      {"cislo 70/90", std::nullopt},
      {"!cislo 70", std::nullopt},
      {"cislo - 70", std::nullopt},
      {"jmeno Osoba", std::nullopt},                        // not on the key
      {"cislo 70 || cislo 80", std::nullopt},               // alternatives
  };
  for (const Case& c : cases) EXPECT_EQ(p.lookup(c.condition), c.records) << c.condition;
}

// Keys for the form, handed out one by one.
class Keys : public console::KeySource {
 public:
  std::deque<KeyCode> keys;
  std::optional<KeyCode> pop() override {
    if (keys.empty()) return std::nullopt;
    KeyCode k = keys.front();
    keys.pop_front();
    return k;
  }
  bool take_break() override { return false; }
  void clear() override {}
  void wait(int) override {}
  bool exhausted() const override { return keys.empty(); }
  void type(std::string_view text) {
    for (char c : text) keys.push_back(c == '\n' ? key::enter : KeyCode(uint8_t(c)));
  }
};

TEST(EntryForm, AConditionOnTheIndexKeyFindsItsRecordsAndNewOnesJoinThem) {
  IndexedPeople p(40);
  Keys keys;
  keys.keys.push_back(key::f4);
  keys.type("cislo 70\n");         // record 34, found by key
  keys.keys.push_back(key::insert);
  keys.type("70\n");               // a second person with cislo 70
  keys.keys.push_back(key::f2);
  keys.keys.push_back(key::page_up);  // back to the first one under the condition
  console::ConsoleOptions o;
  o.paint = false;
  console::ConsoleHost c(o, &keys);
  FormSetup setup;
  setup.file = p.d.get();
  setup.order = p.index->in_order();
  size_t tested = 0;
  setup.compile_condition = [&](const std::string& text) -> std::optional<FormCondition> {
    auto sel = std::make_shared<Selection>(compile_selection(text, p.s));
    FormCondition f;
    f.test = [sel, &tested](uint32_t, const store::Bytes& r) {
      ++tested;
      return sel->matches(r);
    };
    f.by_key = records_by_index(*p.index, p.s, *sel, p.d->blank_record());
    return f;
  };
  EntryForm form(c, std::move(setup));
  form.open();
  form.handle_keys();
  EXPECT_EQ(form.record().number, 34u);
  // Only the records the index named were tested, never the whole relation.
  EXPECT_LE(tested, 4u);
  // The appended record went into the index as well.
  store::Bytes probe = p.d->blank_record();
  store::set_integer(probe, p.s.fields[0], 70);
  EXPECT_EQ(p.index->find(probe), (std::vector<uint32_t>{34, 41}));
  form.close();
}

}  // namespace
}  // namespace sestava::operations
