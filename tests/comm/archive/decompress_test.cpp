/*
 * Round trips, refusals and damage for decompress, with archives from CompressRun or built by
 * hand. make_archive packs four source files into one archive that several tests extract, list or
 * extend, while entry and join build bytes directly where a test must control the stored name or
 * lengths. The compress and decompress calls share the fixture's drives and prompter, and the
 * prompter's recorded notices are examined after the call. Diskettes makes drive A: a directory
 * and swaps its files from on_wait, so the key answers and that callback must be set before the
 * call that will wait.
 */
#include "base/error_numbers.h"
#include "comm/archive/decompress.h"

#include <sys/stat.h>

#include "archive_fixture.h"
#include "comm/archive/archive_codes.h"
#include "comm/archive/compress.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/implode.h"
#include "comm/archive/listing.h"

namespace sestava {
namespace {

using namespace testing_archive;
using namespace archive_codes;

// One archive entry built by hand, with any stored name.
std::vector<uint8_t> entry(const std::string& name, const std::vector<uint8_t>& data,
                           uint32_t kind = kind_single) {
  // The data are packed first because entry_length counts the header and the packed bytes
  // together. The name is filled in before size() is asked, since the name is part of the header.
  auto packed = implode(data);
  EntryHeader h;
  h.kind = kind;
  h.name = name;
  h.original_size = uint32_t(data.size());
  h.entry_length = uint32_t(h.size() + packed.size());
  auto bytes = encode_header(h);
  bytes.insert(bytes.end(), packed.begin(), packed.end());
  return bytes;
}

// Puts the parts end to end with nothing between them, which is how a second entry follows the
// first in an archive.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class Archive : public ArchiveTest {
 protected:
  // src/a.txt, src/b.doc, src/c, src/sub/d.txt compressed into one archive.
  void make_archive(const std::string& archive) {
    // Each text has its own seed, so an entry extracted under the wrong name would not compare
    // equal. The last file, at 70000 bytes, has a size that does not fit in 16 bits.
    write_file(path("src/a.txt"), text_bytes(3000, 1));
    write_file(path("src/b.doc"), text_bytes(4000, 2));
    write_file(path("src/c"), noise(500));
    write_file(path("src/sub/d.txt"), text_bytes(70000, 3));
    CompressRun run(drives, prompter);
    // The position in the source path where the stored name begins. The 1 skips the separator, so
    // src/sub/d.txt is stored from "sub" on.
    size_t start = path("src").size() + 1;
    bool more = false;
    for (const char* n : {"a.txt", "b.doc", "c", "sub/d.txt"}) {
      // ASSERT_EQ needs a function that returns void, and on failure it leaves this method alone:
      // the calling test goes on. The last argument is false for the first file, which makes the
      // archive, and true afterwards, which appends.
      ASSERT_EQ(run.compress(path(std::string("src/") + n), archive, start, more), ArchiveOutcome::done);
      more = true;
    }
  }
};

TEST_F(Archive, CreateListAndExtractEverything) {
  make_archive(path("x.zpp"));
  auto listing = list_archive(path("x.zpp"), ListKind::zpp);
  ASSERT_EQ(listing.entries.size(), 4u);
  // The slash of the source path is stored as a backslash.
  EXPECT_EQ(listing.entries[3].name, "sub\\d.txt");
  EXPECT_EQ(listing.entries[3].size, 70000u);
  auto lines = listing_lines(listing);
  // The last line is the total: 3000 + 4000 + 500 + 70000 = 77500, filled up to nine digits.
  EXPECT_EQ(lines.back(), "___________000077500");

  fs::create_directories(dir / "out");
  // The slash at the end marks the target as a directory; without it the target would name a
  // single file. The empty braces give a filter that lets all four entries through.
  ASSERT_EQ(decompress(path("x.zpp"), path("out") + "/", {}, drives, prompter), ArchiveOutcome::done);
  for (const char* n : {"a.txt", "b.doc", "c", "sub/d.txt"})
    EXPECT_EQ(read_file(dir / "out" / n), read_file(dir / "src" / n)) << n;
  EXPECT_TRUE(prompter.showed(msg_expanding));
  // Without a target the entries go beside the archive.
  fs::rename(path("x.zpp"), path("out/x.zpp"));
  // Removing the directory proves that the next extraction writes sub/d.txt itself, as the copy
  // from the first extraction would otherwise satisfy the comparison.
  fs::remove_all(dir / "out" / "sub");
  ASSERT_EQ(decompress(path("out/x.zpp"), "", {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(dir / "out/sub/d.txt"), read_file(dir / "src/sub/d.txt"));
}

TEST_F(Archive, ContinuingAnExistingArchiveAppends) {
  make_archive(path("x.zpp"));
  write_file(path("e.txt"), text_bytes(2000, 9));
  CompressRun run(drives, prompter);
  // A new CompressRun did not write the first four entries, so appending has to work from the
  // archive file and the flag alone: 4 + 1 = 5 entries.
  ASSERT_EQ(run.compress(path("e.txt"), path("x.zpp"), dir.string().size() + 1, true), ArchiveOutcome::done);
  EXPECT_EQ(list_archive(path("x.zpp"), ListKind::zpp).entries.size(), 5u);
  // Without the flag the archive is made anew.
  CompressRun fresh(drives, prompter);
  ASSERT_EQ(fresh.compress(path("e.txt"), path("x.zpp"), dir.string().size() + 1, false), ArchiveOutcome::done);
  EXPECT_EQ(list_archive(path("x.zpp"), ListKind::zpp).entries.size(), 1u);
}

TEST_F(Archive, IncludeAndExcludeLists) {
  make_archive(path("x.zpp"));
  // One extension in counted form: the length 3, then three letters, with no zero at the end.
  // Capital TXT must match the lower-case .txt names.
  const uint8_t txt[] = {3, 'T', 'X', 'T'};
  struct Case {
    ExtensionFilter filter;
    std::vector<std::string> expected;
  } cases[] = {
      {ExtensionFilter::from_counts(1, 0, txt), {"a.txt", "sub", "sub/d.txt"}},
      {ExtensionFilter::from_counts(0, 1, txt), {"b.doc", "c"}},
      {ExtensionFilter::from_counts(0, 0, txt), {"a.txt", "b.doc", "c", "sub", "sub/d.txt"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    // Every case gets a directory of its own, since names_in would also report files left by the
    // case before.
    fs::path out = dir / ("out" + std::to_string(k++));
    fs::create_directories(out);
    ASSERT_EQ(decompress(path("x.zpp"), out.string() + "/", c.filter, drives, prompter), ArchiveOutcome::done);
    EXPECT_EQ(names_in(out), c.expected);
  }
}

TEST_F(Archive, OneEntryByNameOrByTheEndOfTheTarget) {
  make_archive(path("x.zpp"));
  // The target has no slash at its end, so it names one file. Its end agrees with the stored name
  // sub\d.txt, which selects that entry, and the missing directory sub is created on the way.
  ASSERT_EQ(decompress(path("x.zpp"), path("sub/d.txt"), {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("sub/d.txt")), read_file(path("src/sub/d.txt")));
  // The directory elsewhere is in no stored name; the entry b.doc is found because the target ends
  // with it.
  ASSERT_EQ(decompress(path("x.zpp"), path("elsewhere/b.doc"), {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("elsewhere/b.doc")), read_file(path("src/b.doc")));
  EXPECT_EQ(error_of([&] { decompress(path("x.zpp"), path("zzz.txt"), {}, drives, prompter); }),
            errors::no_such_entry);
}

// Stored names come from outside: none of them may place a file outside
// the directory the archive is extracted into.
TEST_F(Archive, NamesThatLeaveTheTargetAreRefused) {
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "outside");
  fs::create_symlink(dir / "outside", dir / "out" / "link");
  // An error of 0 stands for a call that returns without raising one, as with the link, where the
  // outcome is checked instead.
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"..\\evil", errors::unsafe_name},          {"../evil", errors::unsafe_name},
      {"sub\\..\\..\\evil", errors::unsafe_name}, {"\\abs", errors::unsafe_name},
      {"/tmp/evil", errors::unsafe_name},         {"C:\\evil", errors::unsafe_name},
      {"", errors::unsafe_name},                  {"link\\evil", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("bad.zpp"), entry(c.name, text_bytes(500)));
    // Starts as done, so the later check for stopped can hold only if the call returned that
    // value.
    ArchiveOutcome outcome = ArchiveOutcome::done;
    int e = error_of([&] { outcome = decompress(path("bad.zpp"), path("out") + "/", {}, drives, prompter); });
    EXPECT_EQ(e, c.error);
    if (c.error == 0) {
      EXPECT_EQ(outcome, ArchiveOutcome::stopped);  // the link is not followed
    }
    // Both places are checked after each name. From out, "..\evil" and "sub\..\..\evil" would both
    // land on evil in the parent directory, and "link\evil" would land in outside.
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_FALSE(fs::exists(dir / "evil"));
  }
  // A link where the file itself would go is replaced, never written through.
  write_file(path("outside/victim"), std::string("keep"));
  fs::create_symlink(dir / "outside" / "victim", dir / "out" / "f.txt");
  write_file(path("ok.zpp"), entry("f.txt", text_bytes(500)));
  ASSERT_EQ(decompress(path("ok.zpp"), path("out") + "/", {}, drives, prompter), ArchiveOutcome::done);
  // The name f.txt must now be a regular file, while the file the link pointed to keeps its four
  // bytes.
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "f.txt"));
  EXPECT_EQ(read_file(path("outside/victim")), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
}

// Each damaged archive must raise one of its listed errors and leave an older file of the same
// name as it was.
TEST_F(Archive, DamagedArchivesGiveTheirErrors) {
  // b.txt first and whole, then a.txt cut short.
  auto two = join({entry("b.txt", text_bytes(3000, 4)), entry("a.txt", text_bytes(20000))});
  // Ten bytes are missing from the end of the second entry, so the length in its header runs past
  // the end of the file. The first entry is whole and has to be passed before the damage is met.
  auto truncated = std::vector<uint8_t>(two.begin(), two.end() - 10);
  auto good = entry("a.txt", text_bytes(20000));
  auto short_length = good;
  // Bytes 4 to 7 are the entry length, low byte first, so this sets it to 5.
  short_length[4] = 5, short_length[5] = short_length[6] = short_length[7] = 0;  // entry shorter than its header
  auto zero_length = good;
  zero_length[4] = zero_length[5] = zero_length[6] = zero_length[7] = 0;
  auto name_past_block = good;
  name_past_block[16] = 255;
  name_past_block[18] = 'x';  // no zero where the name should end
  // Damaged data: the stream ends early, so fewer bytes come out.
  auto cut_stream = entry("a.txt", text_bytes(20000));
  {
    auto data = implode(text_bytes(20000));
    data.resize(data.size() / 2);
    EntryHeader h;
    h.name = "a.txt";
    h.original_size = 20000;
    // The length is computed from the halved data, so the header agrees with the file. The damage
    // shows only when the stream gives fewer than 20000 bytes.
    h.entry_length = uint32_t(h.size() + data.size());
    cut_stream = encode_header(h);
    cut_stream.insert(cut_stream.end(), data.begin(), data.end());
  }
  // A flipped bit in the stream's dictionary byte (the format has no check
  // sum, so flips inside the data may go unseen; this one cannot).
  auto flipped = entry("a.txt", text_bytes(20000));
  // A header with the same name has the same size, which gives the offset of the stream; 1 more
  // skips the literal mode byte. The flip turns a dictionary byte of 4, 5 or 6 into 0, 1 or 2.
  flipped[EntryHeader{kind_single, 0, 0, 0, "a.txt"}.size() + 1] ^= 0x04;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<int> errors;  // any of these
  } cases[] = {
      {"truncated", truncated, {errors::damaged_header}},
      {"entry shorter than header", short_length, {errors::damaged_header}},
      {"entry length 0", zero_length, {errors::damaged_header}},
      {"name without end", name_past_block, {errors::damaged_header}},
      {"stream cut", cut_stream, {errors::size_mismatch}},
      {"bit flipped", flipped, {errors::size_mismatch, errors::damaged_stream}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    write_file(path("out/a.txt"), std::string("old"));
    write_file(path("d.zpp"), c.bytes);
    // The prompter serves all cases, and without this front() below would be a notice from an
    // earlier one.
    prompter.notices.clear();
    int e = error_of([&] { decompress(path("d.zpp"), path("out") + "/", {}, drives, prompter); });
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), e), c.errors.end()) << e;
    // The old file stays readable and no temporary is left.
    EXPECT_EQ(read_file(path("out/a.txt")), std::vector<uint8_t>({'o', 'l', 'd'}));
    // Searching backwards from position 0 can match only at the start of the name, so npos means
    // the name lacks this prefix.
    for (auto& f : fs::directory_iterator(dir / "out"))
      EXPECT_EQ(f.path().filename().string().rfind("P$$$$", 0), std::string::npos);
    // A wrong size is known only after expanding has begun, so the first notice is the usual one
    // and the error notice comes later.
    if (e == errors::size_mismatch) {
      EXPECT_TRUE(prompter.showed(msg_expanded_with_error));
      EXPECT_EQ(prompter.notices.front().message, msg_expanding);
    }
  }
  // A listing meets the same checks.
  write_file(path("d.zpp"), truncated);
  EXPECT_EQ(error_of([&] { list_archive(path("d.zpp"), ListKind::zpp); }), errors::damaged_header);
}

TEST_F(Archive, SizeMismatchShowsBothSizes) {
  auto data = implode(text_bytes(20000));
  // Half of the stream under a header that still promises 20000 bytes, this time extracted to a
  // single named file.
  data.resize(data.size() / 2);
  EntryHeader h;
  h.name = "a.txt";
  h.original_size = 20000;
  h.entry_length = uint32_t(h.size() + data.size());
  auto bytes = encode_header(h);
  bytes.insert(bytes.end(), data.begin(), data.end());
  write_file(path("one.cmp"), bytes);
  EXPECT_EQ(error_of([&] { decompress(path("one.cmp"), path("one.txt"), {}, drives, prompter); }),
            errors::size_mismatch);
  // The sizes come in a notice with message number 0 and its text in before. The ten characters
  // compared are three blanks, the five digits and two blanks.
  bool sizes = false;
  for (const Notice& n : prompter.notices)
    if (n.message == 0 && n.before.substr(0, 10) == "   20000  ") sizes = true;
  EXPECT_TRUE(sizes);
  // Nothing may remain under the target name when the size is wrong.
  EXPECT_FALSE(fs::exists(path("one.txt")));
}

TEST_F(Archive, PlainFileIsCopiedAndAStoredEntryIsRead) {
  // The text does not start with an entry header, so decompress copies the file as it stands
  // instead of raising an error.
  write_file(path("plain"), std::string("not compressed at all"));
  ASSERT_EQ(decompress(path("plain"), path("copy"), {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("copy")), read_file(path("plain")));
  // A header with entry length 0: the data follow uncompressed.
  EntryHeader h;
  // entry_length is not set and keeps its initial 0; original_size alone tells that five bytes
  // follow.
  h.name = "s";
  h.original_size = 5;
  auto bytes = encode_header(h);
  for (char ch : std::string("hello")) bytes.push_back(uint8_t(ch));
  write_file(path("stored"), bytes);
  ASSERT_EQ(decompress(path("stored"), path("stored.out"), {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("stored.out")), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
}

// A chain of diskettes: A: is a directory, a medium holds 6000 bytes, and
// each key wait is the moment the user changes the diskette.
class Diskettes : public ArchiveTest {
 protected:
  // The base part runs first, because the lines after it build on its dir and drives.
  void SetUp() override {
    ArchiveTest::SetUp();
    drives.drive_a = dir / "A";
    drives.medium_capacity = 6000;
    fs::create_directories(drives.drive_a);
  }
  // Takes the diskette out (its files go to a shelf) or puts one in.
  void eject(int disk) {
    // The files are copied and stay in the drive, so the next diskette written starts with old
    // contents and the run has something to wipe. fs::copy fails on an existing file, so each
    // shelf number can be used once.
    fs::path shelf = dir / ("disk" + std::to_string(disk));
    fs::create_directories(shelf);
    for (auto& f : fs::directory_iterator(drives.drive_a)) fs::copy(f.path(), shelf / f.path().filename());
  }
  void insert(int disk) {
    // The drive is emptied first, both to take the old diskette out and because fs::copy would
    // fail on a file of the same name.
    for (auto& f : fs::directory_iterator(drives.drive_a)) fs::remove(f.path());
    for (auto& f : fs::directory_iterator(dir / ("disk" + std::to_string(disk))))
      fs::copy(f.path(), drives.drive_a / f.path().filename());
  }
};

TEST_F(Diskettes, ChainIsWrittenAndReadBack) {
  // Two thirds of the bytes, 8000, remain noise. That is more than the 6000 one medium holds, so
  // at least two diskettes are needed.
  auto data = noise(12000);
  for (size_t i = 0; i < data.size(); i += 3) data[i] = 'a';  // compresses a little
  write_file(path("big.dat"), data);
  int disk = 1;
  prompter.keys = {true, true, true, true, true};
  // Each wait shelves the diskette just filled and raises the number. The last one is followed by
  // no wait, so it is shelved by hand after the call, and disk then equals the number of
  // diskettes.
  prompter.on_wait = [&](int) { eject(disk++); };
  CompressRun run(drives, prompter);
  ASSERT_EQ(run.compress(path("big.dat"), "A:\\big.dat", dir.string().size() + 1, false), ArchiveOutcome::done);
  eject(disk);
  int disks = disk;
  ASSERT_GE(disks, 2);
  EXPECT_TRUE(prompter.showed(msg_insert_next_disk));
  EXPECT_TRUE(prompter.showed(msg_data_destroyed));
  EXPECT_TRUE(prompter.showed(msg_wiping_disk));
  EXPECT_TRUE(prompter.showed(msg_continue_compressing));
  // Part kinds: 0x9901, 0x9902, ... and 0x99FF on the last diskette.
  for (int d = 1; d <= disks; ++d) {
    auto part = read_file(dir / ("disk" + std::to_string(d)) / "big.dat");
    ASSERT_GE(part.size(), 18u);
    EXPECT_LE(part.size(), 6000u);
    // The kind is stored low byte first: part 1 of 0x9901 begins with 1 and then 0x99.
    EXPECT_EQ(part[0], d == disks ? 0xff : d);
    EXPECT_EQ(part[1], 0x99);
    // Each part's header gives the length of that part, header included, and not of the whole
    // chain. Three bytes are enough for at most 6000.
    EXPECT_EQ(uint32_t(part[4] | part[5] << 8 | part[6] << 16), part.size());
  }

  // Reading: the first diskette is in; each wait brings the next one.
  insert(1);
  int next = 2;
  // A fresh prompter drops the notices from writing, so the checks below see those from reading
  // alone.
  prompter = RecordingPrompter();
  prompter.keys = std::deque<bool>(10, true);
  prompter.on_wait = [&](int) { insert(next++); };
  ASSERT_EQ(decompress("A:\\big.dat", path("back.dat"), {}, drives, prompter), ArchiveOutcome::done);
  EXPECT_EQ(read_file(path("back.dat")), data);
  EXPECT_TRUE(prompter.showed(msg_insert_disk_number));
  EXPECT_TRUE(prompter.showed(msg_continue_expanding));
  EXPECT_EQ(prompter.notices[1].after, "2");  // "Vložte disketu číslo: 2"

  // The wrong diskette (the first again) is refused with its number.
  insert(1);
  prompter = RecordingPrompter();
  // The first diskette comes back at every wait, so the two continued waits cannot help; the false
  // stands for Escape and ends the call as stopped.
  prompter.keys = {true, true, false};
  prompter.on_wait = [&](int wait) { insert(1); };
  EXPECT_EQ(decompress("A:\\big.dat", path("back2.dat"), {}, drives, prompter), ArchiveOutcome::stopped);
  EXPECT_TRUE(prompter.showed(msg_this_disk_number));
  EXPECT_FALSE(fs::exists(path("back2.dat")));

  // Starting from the last diskette: message 194, then 196.
  insert(disks);
  // No keys and no callback are set: the call must stop with exactly these two messages, in this
  // order.
  prompter = RecordingPrompter();
  EXPECT_EQ(decompress("A:\\big.dat", path("back3.dat"), {}, drives, prompter), ArchiveOutcome::stopped);
  EXPECT_EQ(prompter.messages(), (std::vector<int>{msg_last_part_first, msg_insert_right_disk}));
}

TEST_F(Diskettes, EscapeAtThePromptStopsAndKeepsThePart) {
  write_file(path("big.dat"), noise(20000));
  // No key answers are queued, and the run ends at its first wait. With 20000 bytes of noise that
  // wait comes when the first diskette is full.
  CompressRun run(drives, prompter);
  EXPECT_EQ(run.compress(path("big.dat"), "A:\\big.dat", 0, false), ArchiveOutcome::stopped);
  EXPECT_EQ(prompter.waits, 1);
  // The first diskette keeps what was written: it holds the first piece of the chain.
  auto part = read_file(drives.drive_a / "big.dat");
  // The medium is filled to its last byte, and the kind byte 1 marks a first part, not a complete
  // entry.
  ASSERT_EQ(part.size(), 6000u);
  EXPECT_EQ(part[0], 1);
}

}  // namespace
}  // namespace sestava
