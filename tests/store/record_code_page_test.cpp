#include "store/record_code_page.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "store/data_file.h"
#include "store/field_value.h"
#include "base/error_numbers.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using namespace testing;

constexpr int page_latin2 = 2;  // PC Latin 2
constexpr uint16_t flags_latin2 = 0x16 | (page_latin2 << file_code_page_shift);

// "Žluťou" and "kůň" in PC Latin 2, and an attribute sequence (byte 1 and
// two bytes that would convert if they were text).
const std::string latin2_name = "\xA6\x6C\x75\x9C\x6F\x75";
const std::string latin2_short = "\x6B\x85\xE5";
const std::string attribute_name = std::string("\x01\x9C\x85", 3) + "\x9C";

TEST(RecordCodePage, FileInLatin2ReadsAsKoi8AndWritesBackByteForByte) {
  TempDir dir;
  // Status 0: a correction writes them back as they are.
  std::string original = small_file({small_record(0, latin2_name, 3), small_record(0, latin2_short, 4),
                                     small_record(0, attribute_name, 5)},
                                    flags_latin2);
  write_file(dir.file("l.rda"), original);
  FileTable files(quick_locks());
  Structure s = small_structure();
  {
    auto d = DataFile::open(files, dir.file("l.rda"), FileMode::read_write, &s, fixed_clock_settings());
    EXPECT_EQ(d->file_code_page(), page_latin2);
    Bytes r;
    ASSERT_EQ(d->read(1, r), 0);
    EXPECT_EQ(get_text(s, r, s.fields[0]), koi8::from_utf8("Žluťou"));
    // Inside a read run the block cache serves the converted record too.
    {
      DataFile::ReadRun run(*d);
      std::string_view view;
      Bytes scratch;
      ASSERT_EQ(d->read_view(2, view, scratch), 0);
      EXPECT_EQ(get_text(s, Bytes(view), s.fields[0]), koi8::from_utf8("kůň"));
      ASSERT_EQ(d->read_view(1, view, scratch), 0);
      EXPECT_EQ(get_text(s, Bytes(view), s.fields[0]), koi8::from_utf8("Žluťou"));
      EXPECT_GT(d->cached_blocks(), 0u);
    }
    ASSERT_EQ(d->read(3, r), 0);
    EXPECT_EQ(get_text(s, r, s.fields[0]).substr(0, 3), std::string("\x01\x9C\x85", 3));  // kept as it was
    EXPECT_EQ(get_text(s, r, s.fields[0]).substr(3), koi8::from_utf8("ť"));
    // Rewriting the records unchanged gives the same bytes, checksums included.
    for (uint32_t n = 1; n <= 3; ++n) {
      d->read(n, r);
      Bytes before = r;
      d->update(n, r, &before);
    }
    d->close();
  }
  std::string after = read_file(dir.file("l.rda"));
  EXPECT_EQ(after.substr(small_data_start), original.substr(small_data_start));
  EXPECT_EQ(after.substr(0x28, 2), original.substr(0x28, 2));  // checksum total unchanged
  // A new value goes down in the file's page.
  {
    auto d = DataFile::open(files, dir.file("l.rda"), FileMode::read_write, &s, fixed_clock_settings());
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], koi8::from_utf8("kůň"));
    EXPECT_EQ(d->append(r), 4u);
    d->close();
  }
  EXPECT_EQ(read_file(dir.file("l.rda")).substr(small_data_start + 3 * small_record_bytes + 2, 3), latin2_short);
}

// An internal page equal to the file's converts nothing.
TEST(RecordCodePage, SamePagesConvertNothing) {
  Structure s = small_structure();
  for (auto [file, internal] : {std::pair{0, 0}, {2, 2}, {6, 0}, {12, 0}}) {
    RecordCodePage cp(s, file, internal);
    EXPECT_FALSE(cp.converts()) << file << " " << internal;
  }
}

TEST(RecordCodePage, MemoTextsConvertOtherReferencesStay) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = parse_structure_text("28 6\ncislo 4 2 0 1 32 4 13\npozn 25 3 0 0 58 10 13\nobr 23 11 0 0 58 10 13\n$\n");
  s.flags = static_cast<uint16_t>(s.flags | (page_latin2 << structure_code_page_shift));
  DataFileSettings ds = fixed_clock_settings();
  ds.memo_compression = false;
  DataFile::create(files, dir.file("m.rda"), s, ds);
  auto d = DataFile::open(files, dir.file("m.rda"), FileMode::read_write, &s, ds);
  Bytes r = d->blank_record();
  std::string text = koi8::from_utf8("kůň");
  d->store_memo(r, s.fields[1], text);
  d->store_memo(r, s.fields[2], text);
  d->append(r);
  std::string bytes = read_file(dir.file("m.rda"));
  EXPECT_EQ(bytes.substr(get_reference(r, s.fields[1]).offset, 3), latin2_short);
  EXPECT_EQ(bytes.substr(get_reference(r, s.fields[2]).offset, 3), text);
  Bytes x;
  d->read(1, x);
  EXPECT_EQ(d->read_memo(x, s.fields[1]), text);
  EXPECT_EQ(d->read_memo(x, s.fields[2]), text);
}

}  // namespace
}  // namespace sestava::store
