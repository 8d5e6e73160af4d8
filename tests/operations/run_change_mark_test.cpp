// The change mark of a run against marks already in the file: another
// station's run in progress, or one that ended before it cleared its marks.
#include <gtest/gtest.h>

#include <vector>

#include "operations/run_change_mark.h"
#include "store/data_file.h"
#include "store/structure_text.h"
#include "store/temp_dir.h"

namespace sestava::operations {
namespace {

using store::Bytes;

struct MarkedFile {
  store::testing::TempDir dir;
  store::FileTable files;
  store::Structure s = store::parse_structure_text("20 6 ~\ntag 4 2 0 2 32 10 13\n$\n");
  std::unique_ptr<store::DataFile> d;

  MarkedFile() {
    std::string path = dir.file("r.rda");
    store::DataFile::create(files, path, s, {});
    d = store::DataFile::open(files, path, store::FileMode::read_write, &s, {});
  }
  uint32_t append(int tag, uint16_t mark) {
    d->settings().change_mark = mark;
    Bytes r = d->blank_record();
    store::set_integer(r, s.fields[0], tag);
    uint32_t n = d->append(r);
    d->settings().change_mark = 0;
    return n;
  }
  uint16_t mark_of(uint32_t r) {
    Bytes rec;
    return change_mark_of(uint16_t(d->read(r, rec)));
  }
};

TEST(RunChangeMark, TakesAMarkNoRecordCarriesAndListsOnlyWhatTheRunWrote) {
  MarkedFile f;
  // A stale mark of an earlier run, and marks of every value but one near them.
  for (uint16_t m = 1; m <= change_mark_values; ++m)
    if (m != 4711) f.append(m, m);
  RunChangeMark run(*f.d);
  EXPECT_EQ(run.mark(), 4711);

  f.d->settings().change_mark = run.mark();
  Bytes rec;
  f.d->read(10, rec);
  Bytes previous = rec;
  f.d->update(10, rec, &previous);
  run.wrote(10, false);
  uint32_t added = f.append(99999, run.mark());
  run.wrote(added, true);
  // A record another station rewrote since no longer carries this run's mark.
  f.d->read(20, rec);
  run.wrote(20, false);

  std::vector<std::pair<RunChangeMark::Section, uint32_t>> listed;
  RunChangeMark::Section at{};
  run.list_and_clear(*f.d, [&](RunChangeMark::Section s) { at = s; },
                     [&](uint32_t r, const Bytes&, bool) { listed.emplace_back(at, r); });
  EXPECT_EQ(listed, (std::vector<std::pair<RunChangeMark::Section, uint32_t>>{
                        {RunChangeMark::Section::corrected, 10}, {RunChangeMark::Section::inserted, added}}));
  EXPECT_EQ(f.mark_of(10), 0);
  EXPECT_EQ(f.mark_of(added), 0);
  EXPECT_EQ(f.mark_of(20), 20);  // the other run's records keep their marks
  EXPECT_EQ(f.mark_of(1), 1);
}

}  // namespace
}  // namespace sestava::operations
