// The relation store side by side with SQLite doing the same work on
// generated relations of ~64-byte records: appends one by one and in a
// batch, a full scan with a selection, and key lookups by binary search
// over a sorted relation and through an index, and the read of a virtual
// relation (a join) against the SQL join. SQLite gets the same Czech
// collation. Neither side syncs to disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <chrono>
#include <unistd.h>

#include "store/data_file.h"
#include "store/czech_order.h"
#include "store/index_file.h"
#include "store/key_search.h"
#include "base/koi8.h"
#include "store/structure_text.h"
#include "store/virtual_relation.h"

#ifdef SESTAVA_WITH_SQLITE
#include <sqlite3.h>
#endif

using namespace sestava::store;

namespace {

// 32 words = 64 bytes: status, id, name (40 bytes), amount, date, checksum.
const char* bench_structure = "32 6\nid 4 2 0 2 32 8 13\nname 2 4 0 40 58 40 13\namount 4 24 200 3 32 14 13\nday 10 27 0 16 32 10 13\n$\n";

std::string bench_dir() {
  static std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sestava-bench-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return dir;
}

const std::vector<std::string> first = {"Adam", "Bára", "Cyril", "Čeněk", "Dana", "Hana", "Chrudoš", "Ivo", "Řehoř", "Šárka", "Žofie", "Zdeněk"};

std::string name_of(uint32_t i) {
  return sestava::koi8::from_utf8(first[i % first.size()]) + " " + std::to_string((i * 2654435761u) % 1000003);
}

Structure& structure() {
  static Structure s = parse_structure_text(bench_structure);
  return s;
}

Bytes record_of(DataFile& d, uint32_t i) {
  const Structure& s = structure();
  Bytes r = d.blank_record();
  set_integer(r, s.fields[0], i);
  set_text(s, r, s.fields[1], name_of(i));
  set_integer(r, s.fields[2], static_cast<int64_t>(i % 100000) * 100 + i % 100);
  set_day_number(r, s.fields[3], 60000 + i % 3000);
  return r;
}

// Lookups keep cached record blocks between them only for a file that has
// not changed for a second (a write in the same tick of the file clock could
// go unseen). Relations are measured as they are used, well after they were
// written: the setup waits that second out, outside the timing.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

// A relation of n records, sorted by name when `sorted`, built once.
std::string relation(uint32_t n, bool sorted) {
  static std::map<std::pair<uint32_t, bool>, std::string> made;
  auto key = std::make_pair(n, sorted);
  if (made.count(key)) return made[key];
  std::string path = bench_dir() + "/rel" + std::to_string(n) + (sorted ? "s" : "") + ".rda";
  FileTable files;
  DataFileSettings ds;
  ds.batch = true;
  ds.write_buffer_records = 4096;
  DataFile::create(files, path, structure(), ds);
  auto d = DataFile::open(files, path, FileMode::read_write, &structure(), ds);
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  if (sorted)
    std::sort(order.begin(), order.end(), [](uint32_t a, uint32_t b) {
      return compare_alphabetical(name_of(a), name_of(b), true) < 0;
    });
  for (uint32_t i : order) {
    Bytes r = record_of(*d, i);
    d->append(r);
  }
  if (sorted) mark_sorted(*d, parse_key_list(structure(), "name."), n);
  d->close();
  settle();
  made[key] = path;
  return path;
}

void BM_StoreAppendEach(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    FileTable files;
    std::string path = bench_dir() + "/append.rda";
    DataFile::create(files, path, structure(), {});
    auto d = DataFile::open(files, path, FileMode::read_write, &structure(), {});
    for (uint32_t i = 0; i < n; ++i) {
      Bytes r = record_of(*d, i);
      d->append(r);
    }
    d->close();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StoreAppendBatch(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    FileTable files;
    std::string path = bench_dir() + "/batch.rda";
    DataFileSettings ds;
    ds.batch = true;
    ds.write_buffer_records = 4096;
    DataFile::create(files, path, structure(), ds);
    auto d = DataFile::open(files, path, FileMode::read_write, &structure(), ds);
    for (uint32_t i = 0; i < n; ++i) {
      Bytes r = record_of(*d, i);
      d->append(r);
    }
    d->close();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StoreScanSelect(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  std::string path = relation(n, false);
  FileTable files;
  auto d = DataFile::open(files, path, FileMode::read, &structure(), {});
  const Structure& s = structure();
  for (auto _ : state) {
    uint32_t hits = 0;
    Bytes r;
    // A pass is one read run: the file is looked at once, and a second
    // pass over an unchanged file reads its blocks from memory.
    DataFile::ReadRun run(*d);
    for (uint32_t i = 1; i <= d->count(); ++i) {
      d->read(i, r);
      if (get_integer(r, s.fields[2]) > 5000000 && get_day_number(r, s.fields[3]) < 61000) ++hits;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StoreBinarySearch(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  std::string path = relation(n, true);
  FileTable files;
  auto d = DataFile::open(files, path, FileMode::read, &structure(), {});
  KeyList keys = parse_key_list(structure(), "name.");
  uint32_t sorted = sorted_prefix(*d, keys, false);
  std::mt19937 rng(1);
  for (auto _ : state) {
    Bytes probe = record_of(*d, rng() % n);
    benchmark::DoNotOptimize(find_equal(*d, keys, sorted, structure(), probe, keys));
  }
}

void BM_StoreIndexLookup(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  std::string path = relation(n, false);
  FileTable files;
  auto d = DataFile::open(files, path, FileMode::read_write, &structure(), {});
  KeyList keys = parse_key_list(structure(), "name.");
  std::string index_path = path + ".ind";
  if (!std::filesystem::exists(index_path)) {
    IndexFile::build(files, index_path, *d, keys, {});
    settle();
  }
  auto index = IndexFile::open(files, index_path, *d, FileMode::read, {});
  std::mt19937 rng(1);
  for (auto _ : state) {
    Bytes probe = record_of(*d, rng() % n);
    benchmark::DoNotOptimize(index->find(probe));
  }
}

// A virtual relation: every record of an unsorted relation joined by name
// with the relation of the same records sorted by name (one binary search
// per main record), read to the end.
void BM_StoreVirtualJoin(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  std::string main_path = relation(n, false), sub_path = relation(n, true);
  FileTable files;
  VirtualDefinition def = parse_virtual_answers(main_path + "[M]>\n" + sub_path + "[K]\nname.\n");
  auto v = VirtualRelation::open(files, def);
  const Field* amount = v->structure().find("K.amount");
  if (!amount) {
    state.SkipWithError("no K.amount");
    return;
  }
  for (auto _ : state) {
    v->rewind();
    Bytes r;
    int64_t total = 0;
    uint32_t rows = 0;
    while (v->next(r)) {
      total += get_integer(r, *amount);
      ++rows;
    }
    if (rows != n) state.SkipWithError("join lost rows");
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#ifdef SESTAVA_WITH_SQLITE
int czech_collation(void*, int la, const void* a, int lb, const void* b) {
  return compare_alphabetical(std::string_view(static_cast<const char*>(a), la),
                              std::string_view(static_cast<const char*>(b), lb), true);
}

sqlite3* open_db(const std::string& path, bool fresh) {
  if (fresh) std::filesystem::remove(path);
  sqlite3* db;
  sqlite3_open(path.c_str(), &db);
  sqlite3_create_collation(db, "CZECH", SQLITE_UTF8, nullptr, czech_collation);
  sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;", nullptr, nullptr, nullptr);
  if (fresh)
    sqlite3_exec(db, "CREATE TABLE r(id INTEGER, name TEXT COLLATE CZECH, amount INTEGER, day INTEGER)", nullptr,
                 nullptr, nullptr);
  return db;
}

void insert_rows(sqlite3* db, uint32_t n, bool one_transaction) {
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?,?,?,?)", -1, &st, nullptr);
  if (one_transaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    std::string name = name_of(i);
    sqlite3_bind_int(st, 1, static_cast<int>(i));
    sqlite3_bind_text(st, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, static_cast<int64_t>(i % 100000) * 100 + i % 100);
    sqlite3_bind_int(st, 4, 60000 + static_cast<int>(i % 3000));
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  if (one_transaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(st);
}

std::string sqlite_relation(uint32_t n) {
  static std::map<uint32_t, std::string> made;
  if (made.count(n)) return made[n];
  std::string path = bench_dir() + "/rel" + std::to_string(n) + ".db";
  sqlite3* db = open_db(path, true);
  insert_rows(db, n, true);
  sqlite3_exec(db, "CREATE INDEX by_name ON r(name COLLATE CZECH)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return made[n] = path;
}

void BM_SqliteInsertEach(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    sqlite3* db = open_db(bench_dir() + "/each.db", true);
    insert_rows(db, n, false);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteInsertBatch(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    sqlite3* db = open_db(bench_dir() + "/batch.db", true);
    insert_rows(db, n, true);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteScanSelect(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  sqlite3* db = open_db(sqlite_relation(n), false);
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM r WHERE amount > 5000000 AND day < 61000", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteIndexLookup(benchmark::State& state) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  sqlite3* db = open_db(sqlite_relation(n), false);
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, "SELECT id FROM r WHERE name = ?", -1, &st, nullptr);
  std::mt19937 rng(1);
  for (auto _ : state) {
    std::string name = name_of(rng() % n);
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Asked for k.amount alone, SQLite scans k and only probes the index of m
// (it covers the name): no row of m is read. A virtual record carries every
// field of both records, so BM_SqliteJoinWholeRows asks for all of them,
// which reads both rows as the virtual relation does.
void sqlite_join(benchmark::State& state, const char* sql) {
  uint32_t n = static_cast<uint32_t>(state.range(0));
  sqlite3* db = open_db(sqlite_relation(n), false);
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  for (auto _ : state) {
    int64_t total = 0;
    uint32_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      total += sqlite3_column_int64(st, 0);
      ++rows;
    }
    sqlite3_reset(st);
    if (rows < n) state.SkipWithError("join lost rows");
    benchmark::DoNotOptimize(total);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteJoin(benchmark::State& state) {
  sqlite_join(state, "SELECT k.amount FROM r AS m JOIN r AS k ON k.name = m.name");
}

void BM_SqliteJoinWholeRows(benchmark::State& state) {
  // k.amount first: the loop sums column 0.
  sqlite_join(state,
              "SELECT k.amount, m.id, m.name, m.amount, m.day, k.id, k.name, k.day "
              "FROM r AS m JOIN r AS k ON k.name = m.name");
}

BENCHMARK(BM_SqliteInsertEach)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsertBatch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScanSelect)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteIndexLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteJoin)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteJoinWholeRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_StoreAppendEach)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAppendBatch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreScanSelect)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreBinarySearch)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreIndexLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreVirtualJoin)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
