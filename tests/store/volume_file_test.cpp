/*
 * Checks files that carry several relations, called volumes, where the two digits of the file
 * extension choose which one is opened. The volume header has its marker at byte 0, the volume
 * count at byte 8 and from byte 16 a table of 4-byte offsets, so volume n is found at 12 + 4 * n.
 * The tests build such files from the fixtures or let DataFile create them, open them through a
 * FileTable, and then check either the records or the raw bytes. An index must be of the same kind
 * as its relation, a volume or a plain file.
 */
#include "store/volume_file.h"

#include <gtest/gtest.h>

#include "store/data_file.h"
#include "store/field_value.h"
#include "store/index_file.h"
#include "store/key_list.h"
#include "base/error_numbers.h"
#include "store_fixtures.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

using namespace testing;

// Two volumes, each a whole relation laid out from its own offset 0.
std::string two_volumes(uint32_t marker = volume_marker) {
  return build_volume_file({small_file({small_record(1, "Adam", 1), small_record(1, "Bara", 2)}),
                            small_file({small_record(1, "Cyril", 3)})},
                           marker);
}

// The extension has to be "x" in either case and exactly two digits, and it must end the path: in
// the last line "data.x01" is a directory.
TEST(VolumeFile, NumberFromTheExtension) {
  EXPECT_EQ(volume_number_of("dir/data.x01"), 1);
  EXPECT_EQ(volume_number_of("DATA.X17"), 17);
  EXPECT_FALSE(volume_number_of("data.rda"));
  EXPECT_FALSE(volume_number_of("data.x1"));
  EXPECT_FALSE(volume_number_of("data.xa1"));
  EXPECT_FALSE(volume_number_of("data.x01/file"));
}

TEST(VolumeFile, RecordsReadAndWrittenByVolumeNumber) {
  TempDir dir;
  for (uint32_t marker : {volume_marker, volume_marker_extended}) {
    // Both names get the same bytes, so a different count or record below can come only from the
    // number in the name. They remain two separate files, and what is written to one doesn't show
    // in the other.
    write_file(dir.file("v.x01"), two_volumes(marker));
    write_file(dir.file("v.x02"), two_volumes(marker));
    FileTable files(quick_locks());
    Structure s = small_structure();
    auto first = DataFile::open(files, dir.file("v.x01"), FileMode::read_write, nullptr, fixed_clock_settings());
    auto second = DataFile::open(files, dir.file("v.x02"), FileMode::read_write, nullptr, fixed_clock_settings());
    EXPECT_TRUE(first->in_volume());
    EXPECT_EQ(first->count(), 2u);
    EXPECT_EQ(second->count(), 1u);
    // Each volume's header is locked at its own byte 102.
    first->lock_record(0);
    EXPECT_EQ(files.lock_depth(first->slot(), header_lock_offset, 1), 1);
    EXPECT_EQ(files.lock_depth(second->slot(), header_lock_offset, 1), 0);
    first->unlock_record(0);
    Bytes r;
    first->read(2, r);
    EXPECT_EQ(get_text(s, r, s.fields[0]), "Bara");
    second->read(1, r);
    EXPECT_EQ(get_text(s, r, s.fields[0]), "Cyril");
    // The last volume grows; an earlier one is rewritten in place only, so
    // that it never runs into the volume after it.
    Bytes n = second->blank_record();
    set_text(s, n, s.fields[0], "Dana");
    // Appending returns the number of the new record: volume 2 held one, so Dana becomes record 2.
    EXPECT_EQ(second->append(n), 2u);
    EXPECT_EQ(error_of([&] { first->append(n); }), errors::write_failed);
    first->read(1, r);
    // update is given the record as it was read next to the changed one, so the copy has to be
    // made before set_integer alters r.
    Bytes before = r;
    set_integer(r, s.fields[1], 99);
    first->update(1, r, &before);
    // Both files are closed and opened again, so the checks that follow read what reached the
    // disk. Bara in record 2 must come through unchanged, because only record 1 was rewritten.
    first->close();
    second->close();
    auto again = DataFile::open(files, dir.file("v.x01"), FileMode::read, &s, fixed_clock_settings());
    EXPECT_EQ(again->count(), 2u);
    again->read(1, r);
    EXPECT_EQ(get_integer(r, s.fields[1]), 99);
    again->read(2, r);
    EXPECT_EQ(get_text(s, r, s.fields[0]), "Bara");
    auto last = DataFile::open(files, dir.file("v.x02"), FileMode::read, &s, fixed_clock_settings());
    ASSERT_EQ(last->count(), 2u);
    last->read(2, r);
    EXPECT_EQ(get_text(s, r, s.fields[0]), "Dana");
  }
}

TEST(VolumeFile, DamagedVolumeHeaders) {
  TempDir dir;
  std::string good = two_volumes();
  std::string no_second = good;
  // The bytes at 20 are the table entry of volume 2; an offset of 0 means that the volume isn't in
  // the file.
  no_second.replace(16 + 4, 4, le32(0));  // entry 2 empty
  std::string far = good;
  far.replace(16, 4, le32(0x00FFFFFF));   // entry 1 beyond the file
  std::string huge_count = good;
  // A table of 0x7FFFFFFF entries would take about 8 GB, so the count must be refused by comparing
  // it with the file size.
  huge_count.replace(8, 4, le32(0x7FFFFFFF));
  // The literal for a.x01 ends at its zero byte, so that file holds three bytes and is too short,
  // as is the empty one. The ten bytes of i.x01 get past that check and fail as a bad header
  // instead. A well-formed header that lacks the wanted volume gives no_such_volume.
  struct Case {
    const char* name;
    std::string bytes;
    int error;
  } cases[] = {
      {"a.x01", "\xFF\xFF\x01\x00", errors::volume_too_short},
      {"b.x01", "", errors::volume_too_short},
      {"c.x01", small_file({}), errors::bad_volume_header},        // a plain data file under a volume name
      {"d.x03", good, errors::no_such_volume},                  // only two volumes
      {"e.x00", good, errors::no_such_volume},                  // entry 0 holds no volume
      {"f.x02", no_second, errors::no_such_volume},
      {"g.x01", far, errors::bad_volume_header},
      {"h.x01", huge_count, errors::bad_volume_header},
      {"i.x01", good.substr(0, 10), errors::bad_volume_header},    // cut inside the header
  };
  FileTable files(quick_locks());
  for (const Case& c : cases) {
    write_file(dir.file(c.name), c.bytes);
    EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file(c.name), FileMode::read, nullptr, fixed_clock_settings()); }),
              c.error)
        << c.name;
    // A refused open has to give its slot back; otherwise failed attempts would use up the table.
    EXPECT_EQ(files.slots_in_use(), 0) << c.name;
  }
}

TEST(VolumeFile, CreatedUnderAVolumeName) {
  TempDir dir;
  FileTable files(quick_locks());
  Structure s = small_structure();
  // Creating under the number 2 writes a volume header with room for two volumes, and the entry of
  // volume 1 stays 0.
  DataFile::create(files, dir.file("n.x02"), s, fixed_clock_settings());
  auto d = DataFile::open(files, dir.file("n.x02"), FileMode::read_write, &s, fixed_clock_settings());
  Bytes r = d->blank_record();
  set_text(s, r, s.fields[0], "Eva");
  d->append(r);
  d->close();
  std::string bytes = read_file(dir.file("n.x02"));
  EXPECT_EQ(get32(bytes.data()), volume_marker);
  // The count covers the highest volume number, not how many volumes are present: it is 2 although
  // one is stored.
  EXPECT_EQ(get32(bytes.data() + 8), 2u);
  EXPECT_EQ(get32(bytes.data() + 16), 0u);  // volume 1 is not in this file
  // Offsets inside a volume count from its own start, so base is added to reach the relation's
  // header and the record count at its byte 0x10.
  uint32_t base = get32(bytes.data() + 20);
  EXPECT_EQ(get32(bytes.data() + base), header_marker);
  EXPECT_EQ(get32(bytes.data() + base + 0x10), 1u);  // the record count of volume 2
  // The same bytes under the name of volume 1 lead to the empty entry, and the open is refused.
  write_file(dir.file("n.x01"), bytes);
  EXPECT_EQ(error_of([&] { DataFile::open(files, dir.file("n.x01"), FileMode::read, &s, fixed_clock_settings()); }),
            errors::no_such_volume);
}

// An index belongs with its relation: a volume's index is a volume, a plain
// relation's index a plain file.
TEST(VolumeFile, IndexOfAVolumeIsNotMixedWithAPlainOne) {
  TempDir dir;
  write_file(dir.file("v.x01"), two_volumes());
  write_file(dir.file("p.rda"), small_file({small_record(1, "Adam", 1)}));
  FileTable files(quick_locks());
  auto volume = DataFile::open(files, dir.file("v.x01"), FileMode::read, nullptr, fixed_clock_settings());
  auto plain = DataFile::open(files, dir.file("p.rda"), FileMode::read, nullptr, fixed_clock_settings());
  // Both relations are built on the same small structure, so one key list serves for the two of
  // them.
  KeyList keys = parse_key_list(volume->structure(), "jmeno.");
  // The mix is refused at building as well as at opening, and in both directions: a plain index
  // for a volume, and further down a volume index for a plain relation.
  EXPECT_EQ(error_of([&] { IndexFile::build(files, dir.file("v.ind"), *volume, keys, fixed_clock_settings()); }),
            errors::index_volume_mix);
  IndexFile::build(files, dir.file("p.ind"), *plain, keys, fixed_clock_settings());
  EXPECT_EQ(error_of([&] { IndexFile::open(files, dir.file("p.ind"), *volume, FileMode::read, fixed_clock_settings()); }),
            errors::index_volume_mix);
  IndexFile::build(files, dir.file("i.x01"), *volume, keys, fixed_clock_settings());
  auto index = IndexFile::open(files, dir.file("i.x01"), *volume, FileMode::read, fixed_clock_settings());
  // The index yields record numbers in key order; Adam in record 1 comes before Bara in record 2.
  EXPECT_EQ(index->in_order(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(error_of([&] { IndexFile::open(files, dir.file("i.x01"), *plain, FileMode::read, fixed_clock_settings()); }),
            errors::index_volume_mix);
}

}  // namespace
}  // namespace sestava::store
