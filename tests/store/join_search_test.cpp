// Repeated lookups by sort keys and kept midpoints must find exactly what
// the comparison of key values finds: texts with "CH", accents and case
// variants, kinds with and without the tie-break, descending and partial
// keys, values of different widths on the two sides, duplicates across
// block boundaries and records after the sorted prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "base/koi8.h"
#include "store/data_file.h"
#include "store/key_search.h"
#include "store/sort_key.h"
#include "store/structure_text.h"
#include "store/virtual_relation.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using testing::TempDir;

// The main relation's name is narrower than the sub-relation's.
const char* main_structure = "16 6\nname 2 2 0 12 58 12 13\na 4/1 12 0 2 32 8 13\nb 4/1 14 0 2 32 8 13\n$\n";
const char* sub_structure = "16 6\nname 2 2 0 20 58 20 13\na 4/1 12 0 2 32 8 13\nb 4/1 14 0 2 32 8 13\n$\n";

const std::vector<std::string>& words() {
  static const std::vector<std::string> w = [] {
    std::vector<std::string> out;
    for (const char* u : {"Chata", "CHATA", "chata", "Cibule", "cukr", "čaj", "Čaj", "dům", "Hrad", "Ihned", "Ruka",
                          "Řeka", "Novák", "NOVAK", "Novak", "C", "Ch", "CH", "Cha", "Hc", "a", "á", "A", "ach",
                          "acx", "Bach", "Bac", "Žofie", "Zofie", "ch ch"})
      out.push_back(koi8::from_utf8(u));
    return out;
  }();
  return w;
}

int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

Bytes record_with(const Structure& s, const std::string& name, int64_t a) {
  Bytes r(s.record_bytes, '\0');
  set_text(s, r, s.fields[0], name);
  set_integer(r, s.fields[1], a);
  set_integer(r, s.fields[2], a % 3);
  return r;
}

// Names that sort as their numbers do.
std::string numbered_name(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "N%07u", i);
  return buf;
}

using JoinedIds = std::vector<std::pair<int64_t, int64_t>>;  // field a of the main and of the sub-record

// What a plain scan of the sub-relation finds for each main record, in
// main-record order; an unmatched main record pairs with 0.
JoinedIds joined_by_scan(DataFile& main, DataFile& sub, const KeyList& mk, const KeyList& sk) {
  const Structure &ms = main.structure(), &ss = sub.structure();
  JoinedIds out;
  Bytes m, k;
  for (uint32_t i = 1; i <= main.count(); ++i) {
    main.read(i, m);
    bool any = false;
    for (uint32_t j = 1; j <= sub.count(); ++j) {
      sub.read(j, k);
      if (compare_records(ss, k, sk, ms, m, mk) != 0) continue;
      out.emplace_back(get_integer(m, ms.fields[1]), get_integer(k, ss.fields[1]));
      any = true;
    }
    if (!any) out.emplace_back(get_integer(m, ms.fields[1]), 0);
  }
  return out;
}

// One pass over the virtual relation of main [M] and sub-relation [K].
JoinedIds joined_by_pass(VirtualRelation& v) {
  const Field* ma = v.structure().find("M.a");
  const Field* ka = v.structure().find("K.a");
  JoinedIds out;
  if (!ma || !ka) {
    ADD_FAILURE() << "no M.a or K.a";
    return out;
  }
  v.rewind();
  Bytes r;
  while (v.next(r)) out.emplace_back(get_integer(r, *ma), get_integer(r, *ka));
  return out;
}

TEST(SortKey, OrdersAsTheKeyComparisonForEveryKind) {
  Structure left = parse_structure_text(main_structure), right = parse_structure_text(sub_structure);
  const std::string alphabet = koi8::from_utf8("cChHaáÁčČ ř") + std::string("\0b", 2);
  std::mt19937 rng(11);
  auto text = [&] {
    std::string t;
    size_t n = rng() % 9;
    if (rng() % 3 == 0) t = words()[rng() % words().size()];
    while (t.size() < n) t += alphabet[rng() % alphabet.size()];
    return t.substr(0, 12);
  };
  for (const char* list : {"name.", "name&.", "name#.", "name-.", "name~.", "name:2:5.", "name,a-.", "a,name&-."}) {
    SCOPED_TRACE(list);
    KeyList lk = parse_key_list(left, list), rk = parse_key_list(right, list);
    SortKeyLayout layout;
    ASSERT_TRUE(layout.plan(left, lk, right, rk));
    SortKeyProbe probe;
    std::string key_l, key_r, part;
    Bytes scratch;
    for (int round = 0; round < 3000; ++round) {
      Bytes x = record_with(left, text(), rng() % 3), y = record_with(right, text(), rng() % 3);
      if (round % 5 == 0) y = record_with(right, get_text(left, x, left.fields[0]), get_integer(x, left.fields[1]));
      int expected = sign(compare_records(right, y, rk, left, x, lk));
      ASSERT_TRUE(layout.prepare(left, x, lk, 24, probe, scratch));
      EXPECT_EQ(layout.compare(right, y, rk, probe, part, scratch), expected);
      ASSERT_TRUE(layout.encode(left, x, lk, key_l, scratch));
      ASSERT_TRUE(layout.encode(right, y, rk, key_r, scratch));
      ASSERT_EQ(key_l.size(), layout.bytes());
      EXPECT_EQ(sign(std::memcmp(key_r.data(), key_l.data(), key_l.size())), expected);
      // A prefix that differs decides as the whole key does.
      ASSERT_TRUE(layout.encode(right, y, rk, key_r, scratch, 24));
      int prefix = std::memcmp(key_r.data(), probe.prefix.data(), std::min(key_r.size(), probe.prefix.size()));
      if (prefix != 0) {
        EXPECT_EQ(sign(prefix), expected);
      }
    }
  }
}

TEST(SortKey, NoByteFormForComputedOrRangeKeys) {
  Structure s = parse_structure_text(sub_structure);
  SortKeyLayout layout;
  // '#' on a number matches every value from the probe's up.
  EXPECT_FALSE(layout.plan(s, parse_key_list(s, "a#."), s, parse_key_list(s, "a#.")));
  // A text paired with a number.
  EXPECT_FALSE(layout.plan(s, parse_key_list(s, "name."), s, parse_key_list(s, "a.")));
  EXPECT_TRUE(layout.plan(s, parse_key_list(s, "a-."), s, parse_key_list(s, "a-.")));
}

// Sub-relation: every word, some many times over (runs of equal keys longer
// than a block of records), sorted by `keys`, then `tail` records in no
// order after the sorted prefix.
void make_sub(const std::string& path, const Structure& s, const std::string& keys, uint32_t tail) {
  FileTable files;
  DataFileSettings ds;
  ds.batch = true;
  DataFile::create(files, path, s, ds);
  auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
  KeyList kl = parse_key_list(s, keys);
  std::vector<Bytes> records;
  int64_t id = 1;
  for (size_t w = 0; w < words().size(); ++w) {
    size_t copies = w == 0 ? 70 : w % 4 == 0 ? 3 : 1;
    for (size_t c = 0; c < copies; ++c) records.push_back(record_with(s, words()[w], id++));
  }
  std::stable_sort(records.begin(), records.end(),
                   [&](const Bytes& x, const Bytes& y) { return compare_records(s, x, y, kl) < 0; });
  for (Bytes& r : records) d->append(r);
  mark_sorted(*d, kl, static_cast<uint32_t>(records.size()));
  std::mt19937 rng(5);
  for (uint32_t i = 0; i < tail; ++i) {
    Bytes r = record_with(s, words()[rng() % words().size()], id++);
    d->append(r);
  }
  d->close();
}

struct JoinCase {
  const char* keys;
  const char* values;  // the second list ("" when the join keys end with '.')
  uint32_t tail;
  bool settled;  // the sub-relation unchanged long enough for its blocks to be kept between runs
};

class JoinSearch : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinSearch, EveryMainRecordGetsExactlyTheMatchingSubRecords) {
  const JoinCase& jc = GetParam();
  TempDir dir;
  Structure ms = parse_structure_text(main_structure), ss = parse_structure_text(sub_structure);
  std::string main_path = dir.file("m.rda"), sub_path = dir.file("k.rda");
  make_sub(sub_path, ss, jc.keys, jc.tail);
  // Main keys: a run of one value, then down, then up again, repeats, and
  // values no sub-record has; more main records than one batch.
  {
    FileTable files;
    DataFileSettings ds;
    ds.batch = true;
    DataFile::create(files, main_path, ms, ds);
    auto d = DataFile::open(files, main_path, FileMode::read_write, &ms, ds);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) order.push_back(words()[0]);
    for (size_t w = words().size(); w-- > 0;) order.push_back(words()[w]);
    for (const std::string& w : words()) order.push_back(w);
    order.push_back(koi8::from_utf8("Zzz"));
    order.push_back(koi8::from_utf8("Ca"));
    std::mt19937 rng(3);
    while (order.size() < 700)
      order.push_back(rng() % 8 == 0 ? koi8::from_utf8("nic") : words()[rng() % words().size()]);
    int64_t id = 1;
    for (const std::string& w : order) {
      Bytes r = record_with(ms, w, id++);
      d->append(r);
    }
    d->close();
  }
  if (jc.settled) std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  FileTable files;
  auto main = DataFile::open(files, main_path, FileMode::read, &ms, {});
  auto sub = DataFile::open(files, sub_path, FileMode::read, &ss, {});
  JoinedIds expected =
      joined_by_scan(*main, *sub, parse_key_list(ms, *jc.values ? jc.values : jc.keys), parse_key_list(ss, jc.keys));

  VirtualDefinition def = parse_virtual_answers(main_path + "[M]>\n" + sub_path + "[K]\n" + jc.keys + "\n" +
                                                jc.values + "\n");
  auto v = VirtualRelation::open(files, def);
  for (int pass = 0; pass < 2; ++pass) {
    JoinedIds got = joined_by_pass(*v);
    ASSERT_EQ(got.size(), expected.size()) << "pass " << pass;
    EXPECT_EQ(got, expected) << "pass " << pass;
  }
  v->close();
}

// Searches done ahead serve the lookups that follow in their order; a
// lookup out of that order is found the ordinary way.
TEST(JoinSearchAhead, LookupsInAnyOrderAfterSearchingAhead) {
  TempDir dir;
  Structure ms = parse_structure_text(main_structure), ss = parse_structure_text(sub_structure);
  std::string sub_path = dir.file("k.rda");
  make_sub(sub_path, ss, "name.", 5);
  FileTable files;
  auto sub = DataFile::open(files, sub_path, FileMode::read, &ss, {});
  KeyList mk = parse_key_list(ms, "name."), sk = parse_key_list(ss, "name.");
  uint32_t sorted = sorted_prefix(*sub, sk, true);
  std::vector<Bytes> probes;
  for (const char* w : {"Chata", "Hrad", "nic", "chata", "Ch", "Řeka", "Chata", "A"})
    probes.push_back(record_with(ms, koi8::from_utf8(w), 0));
  auto plain = [&](const Bytes& p) { return find_equal(*sub, sk, sorted, ms, p, mk); };
  DataFile::ReadRun run(*sub);
  EqualSearch search;
  for (int i = 0; i < 2; ++i) find_equal(*sub, sk, sorted, ms, probes[1], mk, search);
  std::vector<std::string_view> views(probes.begin(), probes.end());
  find_ahead(*sub, sk, sorted, ms, views, mk, search);
  for (size_t i : {0, 1, 2, 4, 3, 5, 6, 7, 7, 0}) {
    SCOPED_TRACE(i);
    find_equal(*sub, sk, sorted, ms, probes[i], mk, search);
    EXPECT_EQ(search.matches, plain(probes[i]));
  }
  EXPECT_GE(plain(probes[0]).size(), 70u);  // a run of one name longer than a block
}

// A sub-relation too large for the processor's cache is searched ahead
// for the next main records; every row is still what one lookup finds.
TEST(JoinSearchAhead, ALargeSubRelationJoinsAsSingleLookupsFind) {
  TempDir dir;
  Structure ms = parse_structure_text(main_structure), ss = parse_structure_text(sub_structure);
  std::string main_path = dir.file("m.rda"), sub_path = dir.file("k.rda");
  constexpr uint32_t names = 80000;  // 2.5 MB of records
  FileTable files;
  DataFileSettings ds;
  ds.batch = true;
  ds.write_buffer_records = 4096;
  {
    DataFile::create(files, sub_path, ss, ds);
    auto d = DataFile::open(files, sub_path, FileMode::read_write, &ss, ds);
    int64_t id = 1;
    for (uint32_t i = 0; i < names; ++i)
      for (int c = 0; c < (i % 997 == 0 ? 40 : 1); ++c) {
        Bytes r = record_with(ss, numbered_name(i), id++);
        d->append(r);
      }
    mark_sorted(*d, parse_key_list(ss, "name."), d->count());
    d->close();
    DataFile::create(files, main_path, ms, ds);
    auto m = DataFile::open(files, main_path, FileMode::read_write, &ms, ds);
    std::mt19937 rng(9);
    for (uint32_t i = 0; i < 1500; ++i) {
      uint32_t pick = i < 300 ? names - 1 - i * 7 : i < 400 ? 997 * (i % 50) : rng() % (names + 500);
      Bytes r = record_with(ms, numbered_name(pick), i + 1);
      m->append(r);
    }
    m->flush();
    for (uint32_t i = 8; i <= m->count(); i += 100) m->remove(i);  // skipped by the join and by its look ahead
    m->close();
  }
  auto main = DataFile::open(files, main_path, FileMode::read, &ms, {});
  auto sub = DataFile::open(files, sub_path, FileMode::read, &ss, {});
  KeyList mk = parse_key_list(ms, "name."), sk = parse_key_list(ss, "name.");
  uint32_t sorted = sorted_prefix(*sub, sk, true);
  std::vector<std::pair<int64_t, int64_t>> expected;
  Bytes m, k;
  for (uint32_t i = 1; i <= main->count(); ++i) {
    if (main->read(i, m) & status_deleted) continue;
    std::vector<uint32_t> found = find_equal(*sub, sk, sorted, ms, m, mk);
    for (uint32_t r : found) {
      sub->read(r, k);
      expected.emplace_back(get_integer(m, ms.fields[1]), get_integer(k, ss.fields[1]));
    }
    if (found.empty()) expected.emplace_back(get_integer(m, ms.fields[1]), 0);
  }
  auto v = VirtualRelation::open(files, parse_virtual_answers(main_path + "[M]>\n" + sub_path + "[K]\nname.\n"));
  ASSERT_TRUE(search_ahead_pays(v->part_file(1), v->part_sorted(1)));
  const Field* ma = v->structure().find("M.a");
  const Field* ka = v->structure().find("K.a");
  ASSERT_TRUE(ma && ka);
  std::vector<std::pair<int64_t, int64_t>> got;
  Bytes r;
  while (v->next(r)) got.emplace_back(get_integer(r, *ma), get_integer(r, *ka));
  EXPECT_EQ(got, expected);
  v->close();
}

// Another station writes the sub-relation anew between two passes, every
// name moved five records down: midpoints kept from the first pass would
// send the second pass's searches the wrong way.
TEST(JoinSearchAhead, ASubRelationWrittenAnewIsSearchedAsItIsNow) {
  TempDir dir;
  Structure ms = parse_structure_text(main_structure), ss = parse_structure_text(sub_structure);
  std::string main_path = dir.file("m.rda"), sub_path = dir.file("k.rda");
  constexpr uint32_t n = 2000;
  auto write = [&](const std::string& path, const Structure& s, uint32_t shift) {
    FileTable files;
    DataFileSettings ds;
    ds.batch = true;
    DataFile::create(files, path, s, ds);
    auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
    for (uint32_t i = 1; i <= n; ++i) {
      Bytes r = record_with(s, numbered_name(i + shift), i);
      d->append(r);
    }
    mark_sorted(*d, parse_key_list(s, "name."), n);
    d->close();
  };
  write(main_path, ms, 0);
  write(sub_path, ss, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // its blocks are kept between runs
  FileTable files;
  auto v = VirtualRelation::open(files, parse_virtual_answers(main_path + "[M]>\n" + sub_path + "[K]\nname.\n"));
  const Field* ka = v->structure().find("K.a");
  ASSERT_NE(ka, nullptr);
  auto pass = [&] {
    std::vector<int64_t> out;
    v->rewind();
    Bytes r;
    while (v->next(r)) out.push_back(get_integer(r, *ka));
    return out;
  };
  std::vector<int64_t> before = pass();
  ASSERT_EQ(before.size(), n);
  EXPECT_EQ(before[1002], 1003);
  write(sub_path, ss, 5);
  std::vector<int64_t> after = pass();
  ASSERT_EQ(after.size(), n);
  for (uint32_t i : {1u, 5u, 6u, 1000u, 1003u, 1006u, 1999u}) EXPECT_EQ(after[i - 1], i > 5 ? i - 5 : 0) << i;
  v->close();
}

// Names alike in their first letters and told apart only by the case or
// accent of a late letter: the kept midpoints tie with the probe, and only
// a comparison of the whole key may say that the record a search ends on
// is the one wanted (or a neighbour that merely looks like it).
TEST(JoinSearch, LateTieBreaksDecideWhichRecordsMatch) {
  TempDir dir;
  Structure ms = parse_structure_text(main_structure), ss = parse_structure_text(sub_structure);
  std::string main_path = dir.file("m.rda"), sub_path = dir.file("k.rda");
  std::vector<std::string> names;
  for (const char* u : {"Novakovaaaaa", "NovakovaaaaA", "Novakovaaaaá", "Novakovaaaa", "NovakovaaaaB", "Novakovaaaab"})
    names.push_back(koi8::from_utf8(u));
  KeyList sk = parse_key_list(ss, "name.");
  {
    FileTable files;
    DataFile::create(files, sub_path, ss, {});
    auto d = DataFile::open(files, sub_path, FileMode::read_write, &ss, {});
    std::vector<Bytes> records;
    int64_t id = 1;
    for (int copy = 0; copy < 40; ++copy)  // many records, so that the search has levels to keep
      for (size_t i = 0; i < names.size(); ++i)  // "Novakovaaaaá", between two that have, has none
        if (i != 2 && (copy == 0 || i % 2 == 0)) records.push_back(record_with(ss, names[i], id++));
    std::stable_sort(records.begin(), records.end(),
                     [&](const Bytes& x, const Bytes& y) { return compare_records(ss, x, y, sk) < 0; });
    for (Bytes& r : records) d->append(r);
    mark_sorted(*d, sk, static_cast<uint32_t>(records.size()));
    d->close();
    DataFile::create(files, main_path, ms, {});
    auto m = DataFile::open(files, main_path, FileMode::read_write, &ms, {});
    for (int round = 0; round < 3; ++round)
      for (size_t i = names.size(); i-- > 0;) {
        Bytes r = record_with(ms, names[(i * 5 + round) % names.size()], 0);
        m->append(r);
      }
    m->close();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // blocks and midpoints kept between passes
  FileTable files;
  auto main = DataFile::open(files, main_path, FileMode::read, &ms, {});
  auto sub = DataFile::open(files, sub_path, FileMode::read, &ss, {});
  JoinedIds expected = joined_by_scan(*main, *sub, parse_key_list(ms, "name."), sk);
  auto v = VirtualRelation::open(files, parse_virtual_answers(main_path + "[M]>\n" + sub_path + "[K]\nname.\n"));
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(joined_by_pass(*v), expected) << "pass " << pass;
  v->close();
}

INSTANTIATE_TEST_SUITE_P(Keys, JoinSearch,
                         ::testing::Values(JoinCase{"name.", "", 0, false}, JoinCase{"name.", "", 0, true},
                                           JoinCase{"name&.", "", 0, false}, JoinCase{"name#.", "", 0, false},
                                           JoinCase{"name-.", "", 0, false}, JoinCase{"name.", "", 40, false},
                                           JoinCase{"name:0:2!", "name:0:2.", 0, false},
                                           JoinCase{"name:0:2.", "", 0, false},
                                           JoinCase{"name,b-!", "name,b.", 10, false}));

}  // namespace
}  // namespace sestava::store
