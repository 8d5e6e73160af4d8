#include "store/encipherment.h"

#include <gtest/gtest.h>

#include "store/data_file.h"
#include "store/field_value.h"
#include "store/relation_spec.h"
#include "base/error_numbers.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using namespace testing;

constexpr uint16_t test_system_key = 0x7A31;
constexpr uint16_t test_salt = 0xBEEF;

DataFileSettings keyed(std::optional<uint16_t> user_key = std::nullopt) {
  DataFileSettings s;
  s.system_key = test_system_key;
  s.user_key = user_key;
  s.clock = [] { return ClockReading{1700000000, {2023, 11, 14, 22, 13, 20, 5}}; };
  return s;
}

std::string scrambled(std::string bytes, uint64_t at, uint16_t key, uint16_t salt) {
  Scramble(key, salt).apply(at, bytes.data(), bytes.size());
  return bytes;
}

TEST(Encipherment, ScrambleIsSymmetricAndDependsOnPositionKeyAndSalt) {
  std::string plain(100, 'A');
  std::string once = scrambled(plain, 40, 1, 2);
  EXPECT_NE(once, plain);
  EXPECT_EQ(scrambled(once, 40, 1, 2), plain);
  // Pieces scrambled at their own positions equal the whole range.
  std::string a = scrambled(plain.substr(0, 37), 40, 1, 2), b = scrambled(plain.substr(37), 77, 1, 2);
  EXPECT_EQ(a + b, once);
  EXPECT_NE(once.substr(0, 32), once.substr(32, 32));  // position-dependent
  EXPECT_NE(scrambled(plain, 41, 1, 2), once);
  EXPECT_NE(scrambled(plain, 40, 2, 2), once);
  EXPECT_NE(scrambled(plain, 40, 1, 3), once);
  std::string untouched = plain;
  Scramble().apply(0, untouched.data(), untouched.size());
  EXPECT_EQ(untouched, plain);
}

TEST(Encipherment, TrailerMarksTheKeyKind) {
  for (KeyKind kind : {KeyKind::user, KeyKind::system}) {
    auto t = make_trailer(0x1234, kind);
    EXPECT_EQ(t[0], 0x12);
    EXPECT_EQ(t[2], 0x34);
    EXPECT_EQ(t[1] & 3, kind == KeyKind::system ? 1 : 0);
    auto back = parse_trailer(t.data());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->salt, 0x1234);
    EXPECT_EQ(back->kind, kind);
  }
  uint8_t neither[3] = {0, 0x02, 0};
  EXPECT_FALSE(parse_trailer(neither));
}

// A native file enciphered with the system-wide key, built by hand: its
// records read back, the checksum catches a wrong key, and a rewrite goes
// down enciphered at the record's place.
TEST(Encipherment, NativeFileWithTheSystemKey) {
  TempDir dir;
  std::string r1 = small_record(1, "Karel", 7), r2 = small_record(1, "Jana", 200);
  uint32_t at1 = small_data_start, at2 = small_data_start + small_record_bytes;
  write_file(dir.file("s.rda"),
             small_file({scrambled(r1, at1, test_system_key, test_salt), scrambled(r2, at2, test_system_key, test_salt)},
                        0x16 | file_flag_system_key, test_salt));
  FileTable files(quick_locks());
  Structure s = small_structure();
  {
    auto d = DataFile::open(files, dir.file("s.rda"), FileMode::read_write, &s, keyed());
    EXPECT_EQ(d->key_kind(), KeyKind::system);
    Bytes r;
    ASSERT_EQ(d->read(2, r), 1);
    EXPECT_EQ(r, r2);
    ASSERT_EQ(d->read(1, r), 1);
    EXPECT_EQ(get_text(s, r, s.fields[0]), "Karel");
    Bytes before = r;
    set_integer(r, s.fields[1], 9);
    d->update(1, r, &before);
    d->close();
  }
  std::string bytes = read_file(dir.file("s.rda"));
  EXPECT_EQ(bytes.substr(0x42, 2), le16(test_salt));  // the salt stays
  std::string stored = bytes.substr(at1, small_record_bytes);
  EXPECT_EQ(scrambled(stored, at1, test_system_key, test_salt), small_record(0, "Karel", 9));
  DataFileSettings wrong = keyed();
  wrong.system_key = test_system_key ^ 1;
  auto d = DataFile::open(files, dir.file("s.rda"), FileMode::read, &s, wrong);
  Bytes r;
  EXPECT_EQ(error_of([&] { d->read(2, r); }), errors::bad_checksum);
}

// New files take the key of the settings; without the user key a file
// enciphered with one does not open, though its structure can be read.
TEST(Encipherment, CreatedWithAUserKey) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = small_structure();
  DataFileSettings ds = keyed(0x4242);
  ds.encipher_new = KeyKind::user;
  DataFile::create(files, dir.file("u.rda"), s, ds);
  const Field& memo_less = s.fields[0];
  {
    auto d = DataFile::open(files, dir.file("u.rda"), FileMode::read_write, &s, ds);
    Bytes r = d->blank_record();
    for (const char* name : {"Karel", "Jana", "Petr"}) {
      set_text(s, r, memo_less, name);
      d->append(r);
    }
    d->close();
  }
  std::string bytes = read_file(dir.file("u.rda"));
  EXPECT_EQ(bytes.find("Karel"), std::string::npos);
  EXPECT_EQ(get16(bytes.data() + 0x30) & (file_flag_user_key | file_flag_system_key), file_flag_user_key);
  EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("u.rda"), FileMode::read, &s, keyed()); }),
            errors::enciphered_with_user_key);
  EXPECT_EQ(files.slots_in_use(), 0);
  RelationSpec spec = parse_relation_spec(dir.file("u.rda"));
  EXPECT_EQ(resolve_relation(files, spec).structure.fields.size(), 2u);
  auto d = DataFile::open(files, dir.file("u.rda"), FileMode::read, nullptr, keyed(0x4242));
  Bytes r;
  ASSERT_EQ(d->read(3, r), 1);
  EXPECT_EQ(get_text(s, r, memo_less), "Petr");
  // Asking for a user key without one is refused before anything is written.
  DataFileSettings none = keyed();
  none.encipher_new = KeyKind::user;
  EXPECT_EQ(error_of([&] { DataFile::create(files, dir.file("n.rda"), s, none); }), errors::enciphered_with_user_key);
}

// Lookups compare records where they lie in the block cache: the cache
// holds them deciphered.
TEST(Encipherment, BlockCacheHoldsDecipheredRecords) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = small_structure();
  DataFileSettings ds = keyed();
  ds.encipher_new = KeyKind::system;
  DataFile::create(files, dir.file("c.rda"), s, ds);
  auto d = DataFile::open(files, dir.file("c.rda"), FileMode::read_write, &s, ds);
  Bytes r = d->blank_record();
  for (int i = 1; i <= 40; ++i) {
    set_text(s, r, s.fields[0], "n" + std::to_string(i));
    set_integer(r, s.fields[1], i);
    d->append(r);
  }
  for (int pass = 0; pass < 2; ++pass) {
    DataFile::ReadRun run(*d);
    for (int i : {1, 17, 40, 2}) {
      std::string_view view;
      Bytes scratch;
      ASSERT_GE(d->read_view(i, view, scratch), 0);
      Bytes got(view);
      EXPECT_EQ(get_text(s, got, s.fields[0]), "n" + std::to_string(i)) << pass;
    }
    EXPECT_GT(d->cached_blocks(), 0u);
  }
}

// Headerless files keep the salt in a 3-byte trailer after the summary
// record; the count is found through it.
TEST(Encipherment, HeaderlessFileWithTrailer) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = parse_structure_text("4#\nt 2 1 0 6 58 6 13\n$\n");
  const size_t len = 8;
  auto trailer = [](uint16_t salt, KeyKind kind) {
    auto t = make_trailer(salt, kind);
    return std::string(t.begin(), t.end());
  };
  std::string body;
  for (const char* t : {"alfa    ", "beta    ", "gama    ", "delta   "}) body += t;
  std::vector<int> warnings;
  DataFileSettings ds = keyed();
  ds.warning = [&](int n, const std::string&) { warnings.push_back(n); };
  // The system writes an enciphered headerless file only with its summary
  // record: 3 bytes after four records without one are a partial record of
  // a plain file, since any 3 bytes have a one-in-two chance of looking like
  // a trailer.
  write_file(dir.file("a.dat"), body + trailer(test_salt, KeyKind::system));
  {
    auto d = DataFile::open(files, dir.file("a.dat"), FileMode::read, &s, ds);
    EXPECT_EQ(d->count(), 4u);
    EXPECT_EQ(d->key_kind(), KeyKind::none);
    Bytes r;
    d->read(4, r);
    EXPECT_EQ(r, "delta   ");
    EXPECT_EQ(warnings, std::vector<int>{errors::partial_last_record});
    warnings.clear();
  }
  // Three records and the summary record, all enciphered.
  std::string summary = std::string("\xFF\xFF\0\0\xFF\xFF", 6) + std::string(2, '\0');
  write_file(dir.file("b.dat"),
             scrambled(body.substr(0, 3 * len) + summary, 0, test_system_key, test_salt) +
                 trailer(test_salt, KeyKind::system));
  {
    auto d = DataFile::open(files, dir.file("b.dat"), FileMode::read_write, &s, ds);
    EXPECT_EQ(d->count(), 3u);
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], "omega");
    d->append(r);
    d->close();
  }
  EXPECT_TRUE(warnings.empty());
  std::string bytes = read_file(dir.file("b.dat"));
  ASSERT_EQ(bytes.size(), 5 * len + 3);  // four records, the summary, the trailer
  auto back = parse_trailer(reinterpret_cast<const uint8_t*>(bytes.data()) + 5 * len);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->salt, test_salt);
  EXPECT_EQ(back->kind, KeyKind::system);
  std::string plain = scrambled(bytes.substr(0, 5 * len), 0, test_system_key, test_salt);
  EXPECT_EQ(plain.substr(3 * len, len), "omega   ");
  EXPECT_EQ(plain.substr(4 * len, 2), "\xFF\xFF");
  // A user key's trailer without the key set.
  write_file(dir.file("c.dat"), scrambled(body, 0, 1, test_salt) + trailer(test_salt, KeyKind::user));
  EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("c.dat"), FileMode::read, &s, ds); }),
            errors::enciphered_with_user_key);
  // A new enciphered headerless file is its trailer alone, and counts 0.
  DataFileSettings create = ds;
  create.encipher_new = KeyKind::system;
  DataFile::create(files, dir.file("d.dat"), s, create);
  EXPECT_EQ(read_file(dir.file("d.dat")).size(), 3u);
  EXPECT_EQ(DataFile::open(files, dir.file("d.dat"), FileMode::read, &s, ds)->count(), 0u);
}

}  // namespace
}  // namespace sestava::store
