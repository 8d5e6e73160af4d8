#include "operations/sort_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <queue>

#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/messages.h"
#include "store/sort_key.h"

namespace sestava::operations {
namespace {

constexpr char image_magic[16] = {'S', 'E', 'S', 'T', 'A', 'V', 'A', '-', 'S', 'O', 'R', 'T', 'I', 'M', 'G', '1'};
constexpr size_t trailer_bytes = 32;
constexpr size_t io_block = size_t(512) * 256;  // merge and copy buffers: multiples of 512 bytes

// A file descriptor closed however the scope is left.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

void write_all(int fd, const char* p, size_t n, const std::string& name) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) fail(errors::write_failed, name);
    p += w;
    n -= size_t(w);
  }
}

size_t read_some(int fd, char* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got;
}

void put64(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
uint64_t get64(const char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(uint8_t(p[i])) << (8 * i);
  return v;
}

// Compares records by their encoded keys, or through the key list when the
// keys have no byte-order form.
class RecordOrder {
 public:
  RecordOrder(const store::Structure& s, const store::KeyList& keys) : s_(s), keys_(keys) {
    layout_.plan(s, keys, s, keys);
  }
  bool encoded() const { return layout_.usable(); }
  size_t key_bytes() const { return layout_.usable() ? layout_.bytes() : 0; }
  void encode(std::string_view record, std::string& out) {
    out.clear();
    if (!layout_.encode(s_, record, keys_, out, scratch_)) fail(errors::internal_error, "sort key");
  }
  int compare_records(std::string_view a, std::string_view b) {
    a_.assign(a.data(), a.size());
    b_.assign(b.data(), b.size());
    return store::compare_records(s_, a_, b_, keys_);
  }

 private:
  const store::Structure& s_;
  const store::KeyList& keys_;
  store::SortKeyLayout layout_;
  store::Bytes scratch_, a_, b_;
};

// The encoded keys of `n` records lying one after another in `records`,
// key_bytes() each, in the records' order.
void encode_keys(RecordOrder& order, const char* records, size_t n, size_t rb, std::string& keys) {
  const size_t kb = order.key_bytes();
  keys.assign(n * kb, '\0');
  std::string k;
  for (size_t i = 0; i < n; ++i) {
    order.encode(std::string_view(records + i * rb, rb), k);
    std::memcpy(&keys[i * kb], k.data(), std::min(kb, k.size()));
  }
}

// The positions of `n` records in key order (by `keys` when the order is
// encoded).
void sort_block(RecordOrder& order, const char* records, size_t n, size_t rb, const std::string& keys,
                std::vector<uint32_t>& idx) {
  idx.resize(n);
  std::iota(idx.begin(), idx.end(), 0u);
  if (order.encoded()) {
    const size_t kb = order.key_bytes();
    const char* kp = keys.data();
    std::sort(idx.begin(), idx.end(), [kp, kb](uint32_t a, uint32_t b) {
      int c = std::memcmp(kp + size_t(a) * kb, kp + size_t(b) * kb, kb);
      return c < 0;
    });
  } else {
    std::sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
      return order.compare_records(std::string_view(records + a * rb, rb), std::string_view(records + b * rb, rb)) < 0;
    });
  }
}

// The sorted runs of a sort that does not fit its budget, one after
// another in one temporary file, and read back through a buffer each.
class RunFile {
 public:
  RunFile() : file_(std::tmpfile()) {
    if (!file_) fail(errors::write_failed, "tri");
  }
  ~RunFile() { std::fclose(file_); }
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;
  int fd() const { return ::fileno(file_); }
  uint64_t size() const { return size_; }
  void write(const char* p, size_t n) {
    write_all(fd(), p, n, "tri");
    size_ += n;
  }

 private:
  std::FILE* file_;
  uint64_t size_ = 0;
};

struct Run {
  uint64_t next = 0;  // offset in the run file of the first record not in the buffer
  uint64_t left = 0;  // records not yet taken
  std::unique_ptr<char[]> buffer;
  size_t size = 0, at = 0, have = 0;
  std::string key;  // the encoded key of the record at hand
  std::string_view record;
  // The run's next record; false when it has none left.
  bool advance(int fd, size_t rb) {
    if (left == 0) return false;
    if (at + rb > have) {
      size_t keep = have - at;
      std::memmove(buffer.get(), buffer.get() + at, keep);
      size_t want = size_t(std::min<uint64_t>(size - keep, left * rb - keep));
      size_t got = 0;
      while (got < want) {
        ssize_t r = ::pread(fd, buffer.get() + keep + got, want - got, off_t(next + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
      }
      // The run file holds every record of the run: one that ends early
      // fails the sort rather than drop records.
      if (got < want) fail(errors::read_past_end, "tri");
      next += got;
      have = keep + got;
      at = 0;
    }
    record = std::string_view(buffer.get() + at, rb);
    at += rb;
    --left;
    return true;
  }
};

// Reads `n` records from the data file, starting at record `first` (0-based).
void read_records(store::DataFile& d, uint64_t first, size_t n, std::string& out) {
  size_t rb = size_t(d.record_bytes());
  out.resize(n * rb);
  size_t got = d.files().read(d.slot(), d.data_start() + first * rb, out.data(), out.size());
  if (got != out.size()) fail(errors::read_past_end, d.name());
}

// The image file: created exclusively, written whole, then marked complete.
class ImageFile {
 public:
  ImageFile(const std::string& path, uint64_t data_start) : path_(path), data_start_(data_start) {
    ::unlink(path.c_str());  // a leftover the caller already judged
    fd_.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_.fd < 0) fail(errors::file_cannot_create, path);
  }
  ~ImageFile() {
    if (!kept_) ::unlink(path_.c_str());
  }
  void write(const char* p, size_t n) {
    write_all(fd_.fd, p, n, path_);
    size_ += n;
  }
  // Marks the image complete and durable; from here on it is copied back
  // even by a later sort when this one is killed.
  void complete() {
    char t[trailer_bytes];
    std::memcpy(t, image_magic, 16);
    put64(t + 16, data_start_);
    put64(t + 24, size_);
    write_all(fd_.fd, t, trailer_bytes, path_);
    if (::fsync(fd_.fd) != 0) fail(errors::write_failed, path_);
  }
  void remove() {
    ::unlink(path_.c_str());
    kept_ = true;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  uint64_t data_start_;
  Fd fd_;
  uint64_t size_ = 0;
  bool kept_ = false;
};

// Copies a complete image into the data region of the relation. The stored
// sort description is cleared first: while the copy runs (or after it was
// killed) no reader takes the records for sorted by the old keys.
void copy_image_back(store::DataFile& d, const std::string& path, uint64_t size) {
  d.set_sort_state(std::string(store::sort_area_bytes, '\0'), 0, 0, 0, store::file_flag_sorted, true);
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) fail(errors::file_cannot_open, path);
  std::string buf(io_block, '\0');
  uint64_t done = 0;
  while (done < size) {
    size_t n = size_t(std::min<uint64_t>(buf.size(), size - done));
    if (read_some(in.fd, buf.data(), n) != n) fail(errors::read_past_end, path);
    d.files().write(d.slot(), d.data_start() + done, buf.data(), n);
    done += n;
  }
  d.files().sync(d.slot());
}

struct Times {
  struct timespec access {}, modified {};
  bool known = false;
};
Times times_of(const std::string& path) {
  Times t;
  struct stat st {};
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
    t.access = st.st_atim;
    t.modified = st.st_mtim;
    t.known = true;
  }
  return t;
}
void restore_times(const std::string& path, const Times& t) {
  if (!t.known) return;
  struct timespec ts[2] = {t.access, t.modified};
  ::utimensat(AT_FDCWD, path.c_str(), ts, 0);  // the change time still moves: caches see the rewrite
}

// The checksum pass: every record's checksum word against its contents,
// bad records reported by ranges, then the sum against the header's total.
struct ChecksumPass {
  int word = -1;
  uint16_t total = 0;
  uint64_t bad = 0;
  int64_t range_start = -1, range_end = -1;
  std::function<void(std::string_view)> report;
  void flush() {
    if (range_start < 0) return;
    std::string t = std::to_string(range_start);
    if (range_end > range_start) t += "-" + std::to_string(range_end);
    if (report) report(t + message(137));
    range_start = range_end = -1;
  }
  void check(const char* rec, uint64_t number) {
    uint32_t sum = store::checksum_seed;
    for (int i = 0; i < word; ++i) sum += store::get16(rec + 2 * i);
    uint16_t stored = store::get16(rec + 2 * word);
    total = uint16_t(total + stored);
    if (uint16_t(sum) == stored) return;
    ++bad;
    if (range_end == int64_t(number) - 1) {
      range_end = int64_t(number);
    } else {
      flush();
      range_start = range_end = int64_t(number);
    }
  }
};

}  // namespace

std::string sort_image_path(const std::string& linux_data_path) { return linux_data_path + ".#tri"; }

bool finish_interrupted_sort(store::DataFile& d, const std::string& linux_data_path) {
  std::string path = sort_image_path(linux_data_path);
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return false;
  struct stat st {};
  bool complete = false;
  uint64_t size = 0;
  if (::fstat(in.fd, &st) == 0 && uint64_t(st.st_size) >= trailer_bytes) {
    char t[trailer_bytes];
    if (::pread(in.fd, t, trailer_bytes, st.st_size - off_t(trailer_bytes)) == ssize_t(trailer_bytes) &&
        std::memcmp(t, image_magic, 16) == 0) {
      size = get64(t + 24);
      complete = get64(t + 16) == d.data_start() && size + trailer_bytes == uint64_t(st.st_size) &&
                 size <= d.files().size(d.slot()) - d.data_start();
    }
  }
  if (complete) copy_image_back(d, path, size);
  ::unlink(path.c_str());
  return complete;
}

SortOutcome sort_relation(store::DataFile& d, const store::KeyList& keys, const SortSettings& settings) {
  const store::Structure& s = d.structure();
  if (s.is_index()) fail(errors::index_not_sortable, d.name());
  SortOutcome outcome;
  auto say = [&](std::string_view t) {
    if (settings.message_line) settings.message_line(t);
  };
  auto step = [&](const char* name) {
    if (settings.step) settings.step(name);
  };

  store::DataFile::HeaderLock lock(d);
  Times times = times_of(settings.linux_path);
  if (!settings.linux_path.empty() && finish_interrupted_sort(d, settings.linux_path)) d.refresh_count();
  const uint32_t count = d.refresh_count();
  outcome.count = count;
  const std::string area = store::pack_sort_description(keys, store::sort_area_bytes);
  const uint16_t key_count = uint16_t(store::storable_key_count(keys));
  const bool computed_key = size_t(key_count) < keys.keys.size();
  auto store_description = [&] {
    d.set_sort_state(area, key_count, computed_key ? 0 : count, store::file_flag_sorted, 0, true);
  };

  if (!settings.skip_sorted_test) {
    store::KeyList stored = store::unpack_sort_description(s, d.sort_area(), d.header().key_count);
    if (!computed_key && d.sorted_count() == count && store::same_sort_description(stored, keys) &&
        (count == 0 || !stored.keys.empty())) {
      outcome.result = SortResult::already_sorted;
      if (settings.keep_times) restore_times(settings.linux_path, times);
      return outcome;
    }
  }

  const size_t rb = size_t(d.record_bytes());
  RecordOrder order(s, keys);
  const bool raw = d.has_header() && !d.variable_length() && d.key_kind() == store::KeyKind::none &&
                   d.file_code_page() == d.settings().internal_code_page;
  if (!raw) {
    // Records that are not stored as they are compared: sorted decoded and
    // written back record by record.
    std::vector<store::Bytes> recs(count);
    for (uint32_t r = 1; r <= count; ++r) d.read(r, recs[r - 1]);
    std::vector<uint32_t> idx(count);
    std::iota(idx.begin(), idx.end(), 0u);
    std::stable_sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
      return store::compare_records(s, recs[a], recs[b], keys) < 0;
    });
    bool in_order = true;
    for (uint32_t i = 0; i < count; ++i) in_order = in_order && idx[i] == i;
    if (!in_order)
      for (uint32_t i = 0; i < count; ++i) d.update(i + 1, recs[idx[i]]);
    outcome.result = in_order ? SortResult::in_order : SortResult::sorted;
    store_description();
    if (settings.keep_times) restore_times(settings.linux_path, times);
    return outcome;
  }

  const uint64_t total = uint64_t(count) * rb;
  ChecksumPass sums;
  sums.word = s.checksum_word();
  sums.report = settings.protocol ? settings.protocol : settings.message_line;
  const bool checking = sums.word >= 0 && d.settings().checksum_check != 0;
  const size_t per_record = rb + order.key_bytes() + 2 * rb + 8;
  size_t run_records = std::max<size_t>(1, settings.budget / per_record);
  const bool in_memory = total == 0 || uint64_t(count) <= run_records;
  if (in_memory) run_records = count;

  say(message(138));
  step("reading");
  // Reads the records run by run; each run is checked, tested for order and
  // sorted. One run: the sorted records are the image; several: each sorted
  // run goes to the run file and the runs are merged.
  std::unique_ptr<RunFile> run_file;
  if (!in_memory) run_file = std::make_unique<RunFile>();
  std::vector<Run> runs;
  std::string block, encoded, previous_key, out;
  std::vector<uint32_t> idx;
  const size_t kb = order.key_bytes();
  bool in_order = true;
  uint64_t read = 0;
  std::string previous_record;
  while (read < count) {
    size_t n = size_t(std::min<uint64_t>(run_records, count - read));
    read_records(d, read, n, block);
    if (order.encoded()) encode_keys(order, block.data(), n, rb, encoded);
    for (size_t i = 0; i < n; ++i) {
      const char* rec = block.data() + i * rb;
      if (checking) sums.check(rec, read + i + 1);
      if (in_order) {
        if (order.encoded()) {
          const char* key = encoded.data() + i * kb;
          const char* before = i > 0 ? key - kb : previous_key.data();
          if (read + i > 0 && std::memcmp(before, key, kb) > 0) in_order = false;
        } else {
          if (read + i > 0 && order.compare_records(previous_record, std::string_view(rec, rb)) > 0) in_order = false;
          previous_record.assign(rec, rb);
        }
      }
    }
    if (order.encoded() && n > 0) previous_key.assign(encoded, (n - 1) * kb, kb);
    sort_block(order, block.data(), n, rb, encoded, idx);
    if (!in_memory) {
      Run run;
      run.next = run_file->size();
      run.left = n;
      out.clear();
      for (size_t i = 0; i < n; ++i) {
        out.append(block.data() + size_t(idx[i]) * rb, rb);
        if (out.size() + rb > io_block) {
          run_file->write(out.data(), out.size());
          out.clear();
        }
      }
      run_file->write(out.data(), out.size());
      runs.push_back(std::move(run));
    }
    read += n;
  }
  if (checking) {
    sums.flush();
    if (sums.bad) fail(errors::bad_checksum, d.name());
    if (sums.total != d.checksum_total()) fail(errors::checksum_total_differs, d.name());
  }
  if (in_order) {
    outcome.result = SortResult::in_order;
    store_description();
    if (settings.keep_times) restore_times(settings.linux_path, times);
    return outcome;
  }

  step("image");
  ImageFile image(sort_image_path(settings.linux_path.empty() ? d.name() : settings.linux_path), d.data_start());
  if (in_memory) {
    // The records go out in key order straight from where they were read.
    out.clear();
    for (uint32_t i : idx) {
      out.append(block.data() + size_t(i) * rb, rb);
      if (out.size() + rb > io_block) {
        image.write(out.data(), out.size());
        out.clear();
      }
    }
    image.write(out.data(), out.size());
  } else {
    outcome.merged = true;
    outcome.runs = int(runs.size());
    size_t buffer = std::max<size_t>(io_block, (settings.budget / (runs.size() + 1)) / 512 * 512);
    buffer = std::max(buffer, (rb + 511) / 512 * 512);
    for (Run& r : runs) {
      // A short run needs no more buffer than its records take.
      r.size = std::min<size_t>(buffer, size_t(std::max<uint64_t>(1, r.left) * rb + 511) / 512 * 512);
      r.buffer = std::make_unique_for_overwrite<char[]>(r.size);
    }
    // A heap of the runs by the records at hand, the earlier run first
    // among equal keys; the top run gives its record and moves on.
    const int fd = run_file->fd();
    auto before = [&](uint32_t a, uint32_t b) {
      int c = order.encoded() ? std::memcmp(runs[a].key.data(), runs[b].key.data(), kb)
                              : order.compare_records(runs[a].record, runs[b].record);
      return c < 0 || (c == 0 && a < b);
    };
    auto take = [&](uint32_t i) {
      if (!runs[i].advance(fd, rb)) return false;
      if (order.encoded()) order.encode(runs[i].record, runs[i].key);
      return true;
    };
    std::vector<uint32_t> heap;
    for (uint32_t i = 0; i < runs.size(); ++i)
      if (take(i)) heap.push_back(i);
    auto sift_down = [&](size_t at) {
      const size_t n = heap.size();
      const uint32_t moving = heap[at];
      for (;;) {
        size_t child = 2 * at + 1;
        if (child >= n) break;
        if (child + 1 < n && before(heap[child + 1], heap[child])) ++child;
        if (!before(heap[child], moving)) break;
        heap[at] = heap[child];
        at = child;
      }
      heap[at] = moving;
    };
    for (size_t i = heap.size() / 2; i-- > 0;) sift_down(i);
    out.clear();
    out.reserve(buffer);
    while (!heap.empty()) {
      const uint32_t top = heap[0];
      out.append(runs[top].record.data(), rb);
      if (out.size() + rb > buffer) {
        image.write(out.data(), out.size());
        out.clear();
      }
      if (!take(top)) {
        heap[0] = heap.back();
        heap.pop_back();
        if (heap.empty()) break;
      }
      sift_down(0);
    }
    image.write(out.data(), out.size());
    runs.clear();
    run_file.reset();
  }
  image.complete();
  step("copy");
  copy_image_back(d, image.path(), total);
  step("copied");
  image.remove();
  store_description();
  if (settings.keep_times) restore_times(settings.linux_path, times);
  outcome.result = SortResult::sorted;
  return outcome;
}

}  // namespace sestava::operations
