#include "operations/run_change_mark.h"

#include <unistd.h>

#include <chrono>
#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::operations {

RunChangeMark::RunChangeMark(store::DataFile& d) {
  std::vector<bool> used(size_t(change_mark_values) + 1, false);
  used[0] = true;
  const uint32_t n = d.refresh_count();
  if (d.has_header()) {
    store::DataFile::ReadRun reads(d);
    store::Bytes rec;
    for (uint32_t r = 1; r <= n; ++r) {
      int status = d.read(r, rec);
      if (status < 0) break;
      used[change_mark_of(uint16_t(status))] = true;
    }
  }
  // Two stations starting at once start their searches at different places.
  const auto ticks = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  const uint32_t start = uint32_t((ticks ^ (uint64_t(::getpid()) << 16)) % change_mark_values) + 1;
  mark_ = uint16_t(start);
  for (uint32_t k = 0; k < change_mark_values; ++k) {
    uint32_t m = (start - 1 + k) % change_mark_values + 1;
    if (!used[m]) {
      mark_ = uint16_t(m);
      break;
    }
  }
  // Every mark in use (more than 16383 of them): the run keeps its start
  // mark; the records it lists are still only those it wrote.
}

void RunChangeMark::wrote(uint32_t r, bool inserted) {
  if (r == 0) return;
  auto [it, fresh] = records_.emplace(r, inserted);
  if (!fresh) it->second = it->second || inserted;
}

void RunChangeMark::list_and_clear(store::DataFile& d, const std::function<void(Section)>& section,
                                   const std::function<void(uint32_t, const store::Bytes&, bool deleted)>& each) {
  d.flush();
  const uint16_t kept = d.settings().change_mark;
  d.settings().change_mark = 0;
  store::Bytes rec;
  for (bool inserted : {false, true}) {
    bool headed = false;
    for (const auto& [r, was_inserted] : records_) {
      if (was_inserted != inserted) continue;
      int status = d.read(r, rec);
      if (status < 0 || change_mark_of(uint16_t(status)) != mark_) continue;
      if (!headed) section(inserted ? Section::inserted : Section::corrected);
      headed = true;
      each(r, rec, (status & store::status_deleted) != 0);
      store::Bytes previous = rec;
      try {
        d.update(r, rec, &previous);
      } catch (const Unwind& u) {
        // Rewritten by another station just now: its mark is no longer ours.
        if (u.kind != UnwindKind::failed || u.number != errors::record_changed) throw;
      }
    }
  }
  d.settings().change_mark = kept;
  records_.clear();
}

}  // namespace sestava::operations
