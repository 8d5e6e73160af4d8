/*
 * Exercises DataFile through real files in a temporary directory and checks returned values, error
 * numbers and, in many tests, the raw bytes left on disk. A typical test creates a file or writes
 * one by hand, opens it through a FileTable, fills a Bytes record with the field setters, appends
 * or updates it, then closes and reads back. Two FileTables on one path play two program copies
 * sharing a file. The clock is fixed, so written files can be compared byte for byte. With the
 * batch setting, appended records wait until a flush or close, which several tests depend on.
 */
#include "store/data_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/structure_text.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using testing::error_of;
using testing::le16;
using testing::le32;
using testing::padded;
using testing::quick_locks;
using testing::read_file;
using testing::small_record;
using testing::small_structure;
using testing::small_structure_block;
using testing::small_structure_text;
using testing::TempDir;
using testing::write_file;

constexpr uint32_t fixed_time = testing::fixture_time;

// Returned by value, so a test can switch on batch or change the checksum setting without
// affecting other files. The user name set here is the one the audit test expects in #au.
DataFileSettings fixed_settings() {
  DataFileSettings s = testing::fixed_clock_settings();
  s.user = "EVA";
  return s;
}

// Joins bytes 10 and 11 of a record, low byte first: 0x34 and 0x92 give 0x9234. The uint8_t casts
// matter where char is signed, since a byte of 0x80 or more would otherwise extend its sign into
// the upper bits. The record must hold at least 12 bytes.
uint16_t checksum_of(const std::string& r) { return static_cast<uint16_t>(uint8_t(r[10]) | (uint8_t(r[11]) << 8)); }

// The hand-built file as the store writes it: updated at the fixed time once it holds records.
std::string small_file(const std::vector<std::string>& records) {
  // An empty file gets update time 0, which is what a freshly created file must match in
  // WritesTheSameBytes.
  return testing::small_file(records, 0x16, 0, records.empty() ? 0 : fixed_time);
}

TEST(DataFile, ReadsAHandBuiltFile) {
  TempDir dir;
  write_file(dir.file("t.rda"), small_file({small_record(1, "Karel", 7), small_record(0x8001, "Jana", 200)}));
  FileTable files(quick_locks());
  Structure s = small_structure();
  auto d = DataFile::open(files, dir.file("t.rda"), FileMode::read, &s, fixed_settings());
  EXPECT_EQ(d->count(), 2u);
  Bytes r;
  // The result of read is the record's status word, here 1 as built by hand, while the contents go
  // into r.
  EXPECT_EQ(d->read(1, r), 1);
  EXPECT_EQ(get_text(s, r, s.fields[0]), "Karel");
  EXPECT_EQ(get_integer(r, s.fields[1]), 7);
  // A deleted record is still delivered with its fields; only the 0x8000 bit of the status tells
  // the caller.
  EXPECT_EQ(d->read(2, r), 0x8001);  // deleted
  EXPECT_EQ(get_integer(r, s.fields[1]), 200);
  // Numbers past the end, zero and negative ones all give -1 instead of an error, so -1 has to be
  // tested before the result is used as status bits.
  EXPECT_EQ(d->read(3, r), -1);
  EXPECT_EQ(d->read(0, r), -1);
  EXPECT_EQ(d->read(-5, r), -1);
  // The file describes itself.
  auto self = DataFile::open(files, dir.file("t.rda"), FileMode::read, nullptr, fixed_settings());
  ASSERT_EQ(self->structure().fields.size(), 2u);
  EXPECT_EQ(self->structure().fields[1].name, "pocet");
  EXPECT_EQ(self->structure().short_name, "TEST");
}

TEST(DataFile, WritesTheSameBytes) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = small_structure();
  // The structure is given only here and at open; the comparison that follows shows that creation
  // writes the header and structure block but no record.
  DataFile::create(files, dir.file("w.rda"), s, fixed_settings());
  EXPECT_EQ(read_file(dir.file("w.rda")), small_file({}));
  {
    auto d = DataFile::open(files, dir.file("w.rda"), FileMode::read_write, &s, fixed_settings());
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], "Karel");
    set_integer(r, s.fields[1], 7);
    EXPECT_EQ(d->append(r), 1u);
    // The buffer still holds "Karel", so the shorter "Jana" also tests that set_text clears the
    // rest of the field: a leftover "l" would break the byte comparison.
    set_text(s, r, s.fields[0], "Jana");
    set_integer(r, s.fields[1], 200);
    EXPECT_EQ(d->append(r), 2u);
    d->remove(2);
    d->close();
  }
  // An appended record is expected with status 1, while removal leaves 0x8000 and not 0x8001, so
  // deleting also clears the low bit.
  EXPECT_EQ(read_file(dir.file("w.rda")), small_file({small_record(1, "Karel", 7), small_record(0x8000, "Jana", 200)}));
}

TEST(DataFile, RecordLengthMismatchAndDamagedHeaders) {
  TempDir dir;
  FileTable files(quick_locks());
  write_file(dir.file("t.rda"), small_file({small_record(1, "Karel", 7)}));
  // The first number is the record length in words: 7 here, or 14 bytes, which does not fit the
  // records in the file. The caller's structure is refused even though the file itself is sound.
  Structure other = parse_structure_text("7 6\njmeno 2 2 0 6 58 6 13\n$\n");
  EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("t.rda"), FileMode::read, &other, fixed_settings()); }),
            errors::record_length_differs);
  std::string good = small_file({small_record(1, "Karel", 7)});
  struct Damage {
    // Position in the whole file. The last two rows are written as 104, where the structure block
    // begins, plus a place inside that block.
    size_t at;
    std::string bytes;
    int error;
  } damages[] = {
      {0x04, le32(0x7FFFFFF0), errors::header_unreadable},  // data start beyond the file
      {0x04, le32(150), errors::header_unreadable},         // data start inside the structure block
      {0x0A, le32(50), errors::header_unreadable},          // structure block elsewhere
      {0x0E, le16(3), errors::header_unreadable},           // block too short
      {104 + 10, le16(500), errors::header_unreadable},     // field count beyond the block
      {104 + 38 + 2, le16(40), errors::header_unreadable},  // field outside the record
  };
  for (const Damage& d : damages) {
    std::string bad = good;
    // Replaces as many bytes as it inserts, so the file size and all later offsets stay the same
    // and each case has exactly one fault.
    bad.replace(d.at, d.bytes.size(), d.bytes);
    write_file(dir.file("bad.rda"), bad);
    // With no structure passed in, open has to rely on the damaged header and block themselves.
    EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("bad.rda"), FileMode::read, nullptr, fixed_settings()); }),
              d.error)
        << d.at;
    // A failed open must give back its slot in the table; otherwise each refused file would use
    // one up for good.
    EXPECT_EQ(files.slots_in_use(), 0);
  }
  // A record count larger than the file holds cannot be the file's count.
  std::string bad = good;
  // The header now claims 5 records, but the file has room for just one.
  bad.replace(0x10, 4, le32(5));
  write_file(dir.file("bad.rda"), bad);
  EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("bad.rda"), FileMode::read, nullptr, fixed_settings()); }),
            errors::record_count_unknown);
  EXPECT_EQ(files.slots_in_use(), 0);
}

TEST(DataFile, ChecksumMismatchBySetting) {
  TempDir dir;
  FileTable files(quick_locks());
  std::string rec = small_record(1, "Karel", 7);
  // Changes one byte after small_record has put the checksum in, so contents and checksum no
  // longer agree.
  rec[3] = 'X';
  write_file(dir.file("t.rda"), small_file({rec}));
  Structure s = small_structure();
  Bytes r;
  for (int setting : {0, 1, 2}) {
    DataFileSettings ds = fixed_settings();
    ds.checksum_check = setting;
    auto d = DataFile::open(files, dir.file("t.rda"), FileMode::read, &s, ds);
    // Opening succeeds with every setting; the check happens on read. Only setting 1 turns the
    // mismatch into an error, and error_of gives 0 when nothing was thrown.
    EXPECT_EQ(error_of([&] { d->read(1, r); }), setting == 1 ? errors::bad_checksum : 0) << setting;
  }
}

// Optimistic updating: the caller passes the record as it last saw it, and update refuses if the
// stored one has changed since. Both copies read the same record, the second updates it first, and
// the first then comes with an outdated image.
TEST(DataFile, RefusedUpdateChangesNothing) {
  TempDir dir;
  FileTable a(quick_locks()), b(quick_locks());
  Structure s = small_structure();
  DataFile::create(a, dir.file("t.rda"), s, fixed_settings());
  auto da = DataFile::open(a, dir.file("t.rda"), FileMode::read_write, &s, fixed_settings());
  auto db = DataFile::open(b, dir.file("t.rda"), FileMode::read_write, &s, fixed_settings());
  Bytes r = da->blank_record();
  set_text(s, r, s.fields[0], "Karel");
  da->append(r);
  Bytes seen_a, seen_b;
  da->read(1, seen_a);
  db->read(1, seen_b);
  // Works on a copy so that seen_b stays as it was read and can serve as the before image.
  Bytes change = seen_b;
  set_text(s, change, s.fields[0], "Petr");
  db->update(1, change, &seen_b);
  // Taken after the successful update, so the comparison below covers only the refused one, header
  // included.
  std::string before = read_file(dir.file("t.rda"));
  Bytes mine = seen_a;
  set_text(s, mine, s.fields[0], "Ota");
  EXPECT_EQ(error_of([&] { da->update(1, mine, &seen_a); }), errors::record_changed);
  EXPECT_EQ(read_file(dir.file("t.rda")), before);
  da->read(1, r);
  EXPECT_EQ(get_text(s, r, s.fields[0]), "Petr");
  auto fresh = DataFile::open(a, dir.file("t.rda"), FileMode::read, &s, fixed_settings());
  // With a single record, the file's checksum total must equal that record's own checksum. A
  // refused update that had already adjusted the total would show up here.
  EXPECT_EQ(fresh->checksum_total(), checksum_of(r));
}

// The batch copy opens the file while it is empty and closes it last. If it wrote back the count
// and total it knew, the other copy's record would be lost; it has to add its own three records to
// what the header holds by then.
TEST(DataFile, ClosingWritesBackOnlyThisCopysChanges) {
  TempDir dir;
  FileTable a(quick_locks()), b(quick_locks());
  Structure s = small_structure();
  DataFile::create(a, dir.file("t.rda"), s, fixed_settings());
  DataFileSettings batch = fixed_settings();
  batch.batch = true;
  auto da = DataFile::open(a, dir.file("t.rda"), FileMode::read_write, &s, batch);
  auto db = DataFile::open(b, dir.file("t.rda"), FileMode::read_write, &s, fixed_settings());
  Bytes r = da->blank_record();
  uint16_t total = 0;
  for (int i = 0; i < 3; ++i) {
    set_integer(r, s.fields[1], 10 + i);
    // The number is 0 because a record's place is settled only when the buffer is written. The
    // other copy's append below goes straight to the file and so becomes record 1.
    EXPECT_EQ(da->append(r), 0u);  // waiting in the batch buffer
  }
  set_integer(r, s.fields[1], 99);
  EXPECT_EQ(db->append(r), 1u);
  db->close();
  da->close();
  auto check = DataFile::open(a, dir.file("t.rda"), FileMode::read, &s, fixed_settings());
  ASSERT_EQ(check->count(), 4u);
  Bytes x;
  for (uint32_t i = 1; i <= 4; ++i) {
    check->read(i, x);
    // Sums word 5, counted from 0, which is the same two bytes checksum_of reads. The cast keeps
    // the sum modulo 65536, as the stored total is 16 bits wide.
    total = static_cast<uint16_t>(total + word_at(x, 5));
  }
  EXPECT_EQ(check->checksum_total(), total);
  check->read(1, x);
  EXPECT_EQ(get_integer(x, s.fields[1]), 99);
}

TEST(DataFile, ARecordStillInTheWriteBufferCanBeDeleted) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = small_structure();
  DataFile::create(files, dir.file("t.rda"), s, fixed_settings());
  DataFileSettings batch = fixed_settings();
  batch.batch = true;
  auto d = DataFile::open(files, dir.file("t.rda"), FileMode::read_write, &s, batch);
  Bytes r = d->blank_record();
  for (int i = 0; i < 2; ++i) d->append(r);
  // Batch records are counted at once, so they can be addressed by number before the file is
  // closed.
  ASSERT_EQ(d->count(), 2u);
  d->remove(2);  // not taken for a record another station changed
  d->restore(2);
  // Record 1 ends deleted and record 2 restored, so the checks at the end would also notice if the
  // two numbers were mixed up.
  d->remove(1);
  d->close();
  auto check = DataFile::open(files, dir.file("t.rda"), FileMode::read, &s, fixed_settings());
  Bytes x;
  EXPECT_NE(check->read(1, x) & status_deleted, 0);
  EXPECT_EQ(check->read(2, x) & status_deleted, 0);
}

TEST(DataFile, HeaderlessFilesSummaryAndTrailer) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = parse_structure_text("4#\nt 2 1 0 6 58 6 13\n$\n");
  std::vector<std::string> warnings;
  DataFileSettings ds = fixed_settings();
  // The lambda keeps a reference to warnings, so the vector must outlive every file opened with
  // these settings.
  ds.warning = [&](int n, const std::string&) { warnings.push_back(std::to_string(n)); };
  DataFile::create(files, dir.file("h.dat"), s, ds);
  {
    auto d = DataFile::open(files, dir.file("h.dat"), FileMode::read_write, &s, ds);
    EXPECT_FALSE(d->has_header());
    Bytes r = d->blank_record();
    for (const char* t : {"alfa", "beta", "gama"}) {
      set_text(s, r, s.fields[0], t);
      d->append(r);
    }
    d->close();
  }
  std::string bytes = read_file(dir.file("h.dat"));
  // A record is 4 words, or 8 bytes: three records and the summary record make 32, and the summary
  // starts at byte 24.
  ASSERT_EQ(bytes.size(), 4u * 8);
  // The explicit length 6 is needed because the zero bytes would otherwise end the string early.
  EXPECT_EQ(bytes.substr(24, 6), std::string("\xFF\xFF\0\0\3\0", 6));  // summary: no sorted part
  auto d = DataFile::open(files, dir.file("h.dat"), FileMode::read, &s, ds);
  EXPECT_EQ(d->count(), 3u);
  // Without a summary record the size decides; 3 bytes more are a partial
  // record of a plain file ("y" only looks like a trailer's key mark).
  write_file(dir.file("f.dat"), std::string(16, 'a') + "xyz");
  // 19 bytes are two whole records of 8 and 3 left over, which are reported as warning 180 and not
  // counted.
  auto f = DataFile::open(files, dir.file("f.dat"), FileMode::read, &s, ds);
  EXPECT_EQ(f->count(), 2u);
  EXPECT_EQ(f->key_kind(), KeyKind::none);
  EXPECT_EQ(warnings, std::vector<std::string>{"180"});
  // One odd byte is treated the same way, and the warning comes again for each file opened.
  write_file(dir.file("g.dat"), std::string(17, 'a'));
  EXPECT_EQ(DataFile::open(files, dir.file("g.dat"), FileMode::read, &s, ds)->count(), 2u);
  EXPECT_EQ(warnings, (std::vector<std::string>{"180", "180"}));
}

// The checksum goes into the last word of the fixed part only when no
// field of the user's lies there; otherwise writing it would overwrite the
// field's last characters, so such records carry no checksum.
TEST(DataFile, ChecksumNeverOverwritesAUserField) {
  struct Case {
    const char* structure;
    bool checksum;
  };
  const Case cases[] = {
      {"5\nt 2 2 0 6 58 6 13\n$\n", true},    // words 2-4, the checksum in word 5
      {"4\nt 2 2 0 6 58 6 13\n$\n", false},   // the text reaches the last word
      {"4\nn 1 4 0 16 32 5 13\n$\n", false},  // a number in the last word
      {"4.\nt 2 2 0 5 58 5 13\n$\n", false},  // odd byte length: no whole last word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.structure);
    TempDir dir;
    FileTable files(quick_locks());
    Structure s = parse_structure_text(c.structure);
    // A negative word index means the structure has no room for a checksum.
    EXPECT_EQ(s.checksum_word() >= 0, c.checksum);
    DataFile::create(files, dir.file("c.rda"), s, fixed_settings());
    Bytes r;
    {
      auto d = DataFile::open(files, dir.file("c.rda"), FileMode::read_write, &s, fixed_settings());
      r = d->blank_record();
      const Field& f = s.fields[0];
      // The text fills the whole field. In the second case it covers bytes 2 to 7 of an 8-byte
      // record, so a checksum in the last word would destroy "ef".
      if (f.type == type_re) set_text(s, r, f, "abcdef");
      else set_integer(r, f, 4321);
      d->append(r);
      // Both append and update write the record, so each has to leave the user's field alone.
      d->update(1, r);
    }
    auto d = DataFile::open(files, dir.file("c.rda"), FileMode::read, &s, fixed_settings());
    Bytes back;
    d->read(1, back);
    const Field& f = s.fields[0];
    // The odd-length case has a field of 5 characters, so "abcde" is expected there.
    if (f.type == type_re) EXPECT_EQ(get_text(s, back, f), std::string("abcdef").substr(0, f.length));
    else EXPECT_EQ(get_integer(back, f), 4321);
  }
}

TEST(DataFile, VariableLengthRecordsAndTheDirectoryLimit) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = parse_structure_text("40 6 /2//3\ncislo 4 2 0 2 32 8 13\nnazev 21 4 0 0 58 30 13\n$\n");
  ASSERT_TRUE(s.variable_length());
  DataFileSettings ds = fixed_settings();
  ds.batch = true;
  DataFile::create(files, dir.file("v.rda"), s, ds);
  auto d = DataFile::open(files, dir.file("v.rda"), FileMode::read_write, &s, ds);
  Bytes r = d->blank_record();
  for (int i = 1; i <= 1024; ++i) {
    set_integer(r, s.fields[0], i);
    // Lengths run from 0 to 29 and the letter changes with i, so a mixed-up record shows: 33 gives
    // "hhh", 1024 gives "kkkk", and multiples of 30 give an empty text.
    set_text(s, r, s.fields[1], std::string(i % 30, 'a' + i % 26));
    d->append(r);
  }
  d->flush();
  set_integer(r, s.fields[0], 1025);
  d->append(r);
  // The append before this only fills the buffer; the limit is met when flush needs a directory
  // entry for record 1025. The earlier 1024 must remain readable.
  EXPECT_EQ(error_of([&] { d->flush(); }), errors::write_failed);  // 32^2 records at most
  Bytes x;
  // 31, 32 and 33 lie around the first step of 32 in the directory. 1024 must stay last, because
  // the update after the loop reuses x as that record.
  for (int i : {1, 31, 32, 33, 500, 1024}) {
    ASSERT_GE(d->read(i, x), 0) << i;
    EXPECT_EQ(get_integer(x, s.fields[0]), i);
    EXPECT_EQ(get_text(s, x, s.fields[1]), std::string(i % 30, 'a' + i % 26));
  }
  // A longer value moves the record; the old text is never overwritten.
  Bytes before = x;
  // 30 characters cannot fit where the 4 of "kkkk" were, which forces the move.
  set_text(s, x, s.fields[1], std::string(30, 'z'));
  d->update(1024, x, &before);
  d->read(1024, x);
  EXPECT_EQ(get_text(s, x, s.fields[1]), std::string(30, 'z'));
}

// Another copy that rewrites the layout of the header while this one has
// the file open: the append is refused with a numbered error before the
// changed layout is used to read the record directory.
TEST(DataFile, AHeaderWhoseLayoutChangedUnderneathIsRefused) {
  struct Change {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  for (const Change& c : {Change{"entry size exponent", 0x48, 6}, Change{"entry size exponent", 0x48, 2},
                          Change{"directory base", 0x19, 0x7F}}) {
    TempDir dir;
    FileTable files(quick_locks());
    Structure s = parse_structure_text("40 6 /2//3\ncislo 4 2 0 2 32 8 13\nnazev 21 4 0 0 58 30 13\n$\n");
    DataFileSettings ds = fixed_settings();
    ds.batch = true;
    const std::string path = dir.file("v.rda");
    DataFile::create(files, path, s, ds);
    auto d = DataFile::open(files, path, FileMode::read_write, &s, ds);
    Bytes r = d->blank_record();
    set_integer(r, s.fields[0], 1);
    d->append(r);
    // Puts the first record and its directory into the file, so the open copy already knows a
    // valid layout before it is changed behind its back.
    d->flush();
    std::string bytes = read_file(path);
    ASSERT_GT(bytes.size(), c.offset);
    // If the byte already had this value, the test would change nothing and prove nothing.
    ASSERT_NE(uint8_t(bytes[c.offset]), c.value) << c.what;
    bytes[c.offset] = char(c.value);
    write_file(path, bytes);
    set_integer(r, s.fields[0], 2);
    d->append(r);
    EXPECT_EQ(error_of([&] { d->flush(); }), errors::header_unreadable) << c.what;
    // The expected bytes include the altered one, so this also shows that the header was not put
    // back from memory.
    EXPECT_EQ(read_file(path), bytes) << c.what << ": nothing was written";
  }
}

TEST(DataFile, MemoValuesPlainCompressedAndEmpty) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = parse_structure_text("20 6\ncislo 4 2 0 1 32 4 13\npozn 25 3 0 0 58 10 13\n$\n");
  DataFile::create(files, dir.file("m.rda"), s, fixed_settings());
  auto d = DataFile::open(files, dir.file("m.rda"), FileMode::read_write, &s, fixed_settings());
  const Field& memo = s.fields[1];
  Bytes r = d->blank_record();
  std::string long_text(5000, 'x');
  // The memo text is stored first and its reference goes into r; the append afterwards is what
  // ties the reference to a record.
  d->store_memo(r, memo, long_text);
  EXPECT_EQ(get_reference(r, memo).length, -1);  // compressed
  d->append(r);
  d->store_memo(r, memo, "krátce");
  // The length counts bytes, not letters: six letters, with "á" taking two bytes in UTF-8.
  EXPECT_EQ(get_reference(r, memo).length, 7);
  d->append(r);
  d->store_memo(r, memo, "");
  // An empty text is the reference 0, 0, so reading it back needs no stored value.
  EXPECT_EQ(get_reference(r, memo).offset, 0u);
  EXPECT_EQ(get_reference(r, memo).length, 0);
  d->append(r);
  Bytes x;
  d->read(1, x);
  EXPECT_EQ(d->read_memo(x, memo), long_text);
  d->read(2, x);
  EXPECT_EQ(d->read_memo(x, memo), "krátce");
  d->read(3, x);
  EXPECT_EQ(d->read_memo(x, memo), "");
  // The compressed value is a 12-byte header and a zlib stream.
  d->read(1, x);
  std::string bytes = read_file(dir.file("m.rda"));
  Reference ref = get_reference(x, memo);
  // The packed size is in bytes 4 and 5 of the value's header, low byte first. 5000 equal letters
  // shrink far below 65536, so two bytes are enough here.
  uint32_t packed = uint8_t(bytes[ref.offset + 4]) | (uint8_t(bytes[ref.offset + 5]) << 8);
  // uncompress takes the room in the output buffer through n and returns the real size in it.
  uLongf n = 5000;
  std::string out(5000, '\0');
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                       reinterpret_cast<const Bytef*>(bytes.data() + ref.offset + 12), packed),
            Z_OK);
  EXPECT_EQ(out, long_text);
  // A reference that points outside the file is an error, not a crash.
  set_reference(x, memo, {bytes.size() + 100, 10});
  EXPECT_EQ(error_of([&] { d->read_memo(x, memo); }), errors::read_past_end);
  // Only -1 marks a compressed value; another negative length is refused even though the offset is
  // valid. The references are changed in x alone, not in the file.
  set_reference(x, memo, {ref.offset, -2});
  EXPECT_EQ(error_of([&] { d->read_memo(x, memo); }), errors::read_past_end);
  EXPECT_EQ(error_of([&] { d->read_memo(x, s.fields[0]); }), errors::not_reference_field);
}

TEST(DataFile, AuditFieldsAndJournal) {
  TempDir dir;
  FileTable files(quick_locks());
  // The "+" adds the audit fields, which the text does not list; they are found by name below.
  Structure s = parse_structure_text("20 6 +\njmeno 2 2 0 6 58 6 13\n$\n");
  DataFile::create(files, dir.file("a.rda"), s, fixed_settings());
  auto d = DataFile::open(files, dir.file("a.rda"), FileMode::read_write, &s, fixed_settings());
  Bytes r = d->blank_record();
  set_text(s, r, s.fields[0], "prvni");
  d->append(r);
  set_text(s, r, s.fields[0], "druhy");
  d->append(r);
  Bytes x;
  d->read(2, x);
  const Field* cv = s.find("#cv");
  const Field* dv = s.find("#dv");
  const Field* dz = s.find("#dz");
  const Field* au = s.find("#au");
  EXPECT_EQ(get_integer(x, *cv), 2);
  EXPECT_EQ(format_value(s, x, *dv), "14.11.2023 22:13:20.5");
  // The change time stays blank, 21 spaces as wide as a printed time, until the first update.
  EXPECT_EQ(format_value(s, x, *dz), std::string(21, ' '));
  Bytes before = x;
  set_text(s, x, s.fields[0], "zmena");
  d->update(2, x, &before);
  d->remove(1);
  d->read(2, x);
  EXPECT_EQ(get_text(s, x, *au), "EVA");
  EXPECT_EQ(format_value(s, x, *dz), "14.11.2023 22:13:20.5");
  // Serial numbers are given out by append alone, so the update and the removal leave the last one
  // at 2.
  EXPECT_EQ(d->header().last_serial, 2u);
  d->close();
  FileTable other(quick_locks());
  auto j = DataFile::open(other, dir.file("a.zur"), FileMode::read, nullptr, fixed_settings());
  // The update and the removal each leave one entry; the two appends leave none.
  ASSERT_EQ(j->count(), 2u);
  j->read(1, x);
  // The journal keeps the record as it was before the change: "druhy", not "zmena". Entries follow
  // the order of the operations, so the removed "prvni" comes second.
  EXPECT_EQ(get_text(j->structure(), x, j->structure().fields[0]), "druhy");
  j->read(2, x);
  EXPECT_EQ(get_text(j->structure(), x, j->structure().fields[0]), "prvni");
  // cv was looked up in the data file's structure, so this relies on journal records having that
  // field in the same place.
  EXPECT_EQ(get_integer(x, *cv), 1);
}

TEST(DataFile, CreateNewNeverTruncatesAnotherCreatorsFile) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = small_structure();
  ASSERT_TRUE(DataFile::create_new(files, dir.file("n.rda"), s, fixed_settings()));
  {
    auto d = DataFile::open(files, dir.file("n.rda"), FileMode::read_write, &s, fixed_settings());
    Bytes r = d->blank_record();
    // The record makes a truncation visible: a file created afresh would count 0 at the end.
    d->append(r);
  }
  // An existing file is reported by false, not by an error, so a caller who loses the race can go
  // on and open it.
  EXPECT_FALSE(DataFile::create_new(files, dir.file("n.rda"), s, fixed_settings()));
  EXPECT_EQ(DataFile::open(files, dir.file("n.rda"), FileMode::read, &s, fixed_settings())->count(), 1u);
}

}  // namespace
}  // namespace sestava::store
