/*
 * Runs arbitrary bytes through the structure parsers and the data file reader, to be driven by a
 * fuzzer. An Unwind is the expected answer to bad input and is swallowed, while __builtin_trap
 * stops the run when a promise between two functions is broken. Data file input goes into an
 * anonymous memory file, so it passes through FileTable and DataFile like a file on disk.
 */
#include "store/fuzz_entries.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "base/error.h"
#include "store/data_file.h"
#include "store/key_list.h"
#include "store/relation_spec.h"
#include "store/structure_text.h"

namespace sestava::store {

namespace {

// Bounds the time spent on one input, whatever record count it claims.
constexpr uint32_t fuzz_record_limit = 2000;

}  // namespace

void fuzz_structure(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Structure s = parse_structure_text(text);
    // A structure that compiled packs and unpacks to the same block.
    std::string block = pack_structure(s);
    Structure t = unpack_structure(block);
    if (pack_structure(t) != block) __builtin_trap();
    for (const Field& f : s.fields) (void)describe_field(s, f, true);
  } catch (const Unwind&) {
  }
  // Each parser has its own try block, so a rejection by one does not keep the input from the
  // next.
  try {
    (void)unpack_structure(text);
  } catch (const Unwind&) {
  }
  try {
    FileTable files;
    (void)parse_inline_structure(files, text);
  } catch (const Unwind&) {
  }
}

// Reads the same bytes twice, first by their own header and then with a fixed structure. The
// descriptor must stay open until both passes end, since the name refers to it.
void fuzz_data_file(const uint8_t* data, size_t size) {
  int fd = memfd_create("sestava-fuzz", MFD_CLOEXEC);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  try {
    FileTable files;
    DataFileSettings settings;
    settings.checksum_check = 1;
    auto d = DataFile::open(files, name, FileMode::read, nullptr, settings);
    const Structure& s = d->structure();
    Bytes r;
    uint32_t count = std::min(d->count(), fuzz_record_limit);
    for (uint32_t n = 1; n <= count; ++n) {
      try {
        // A negative result just ends this pass; in the headerless pass below it is a trap.
        if (d->read(n, r) < 0) break;
        for (const Field& f : s.fields) {
          (void)format_value(s, r, f);
          if (f.storage() == StorageClass::reference) (void)d->read_memo(r, f);
        }
      } catch (const Unwind&) {
        // One damaged record; the others stay readable.
      }
    }
    if (d->header().key_count > 0) (void)unpack_sort_description(s, d->sort_area(), d->header().key_count);
  } catch (const Unwind&) {
  }
  // The same bytes as a headerless file: its end (summary record, trailer,
  // partial record) decides the count.
  try {
    static const Structure headerless = parse_structure_text("4#\nn 1 1 0 16 32 5 13\nt 2 2 0 6 58 6 13\n$\n");
    FileTable files;
    DataFileSettings settings;
    settings.user_key = 0x1234;
    auto d = DataFile::open(files, name, FileMode::read, &headerless, settings);
    Bytes r;
    uint32_t count = std::min(d->count(), fuzz_record_limit);
    for (uint32_t n = 1; n <= count; ++n)
      if (d->read(n, r) < 0) __builtin_trap();  // every counted record is there
  } catch (const Unwind&) {
  }
  close(fd);
}

}  // namespace sestava::store
