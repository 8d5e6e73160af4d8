// Index files: native data files holding the key fields and the record
// number of every record of a relation, kept in key order in a sorted part
// with overflow chains for the entries added since, and maintained by every
// write to the relation.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/key_list.h"

namespace sestava::store {

constexpr int index_compact_descriptor_bytes = 34;
constexpr int index_key_area_bytes_per_key = 8 + index_compact_descriptor_bytes;  // 42
constexpr int32_t chain_end = -1;

class IndexFile {
 public:
  // The structure of an index for `keys` of a relation: one field per key,
  // the chain link, the record number "index", the checksum word.
  static Structure index_structure(const Structure& relation, const KeyList& keys);
  // Creates the index of a relation and fills it in key order (operation
  // ind). Error 176 "Index jen k newrda" for a relation without header.
  // `include`, when given, chooses the records that get an entry.
  using RecordFilter = std::function<bool(uint32_t record, const Bytes& contents)>;
  static void build(FileTable& files, const std::string& name, DataFile& relation, const KeyList& keys,
                    const DataFileSettings& settings, const ComputedKeyEvaluator* computed = nullptr,
                    const RecordFilter& include = {});
  // Opens an index of `relation` and attaches it so that every write to the
  // relation keeps it up to date.
  static std::unique_ptr<IndexFile> open(FileTable& files, const std::string& name, DataFile& relation,
                                         FileMode mode, const DataFileSettings& settings);
  ~IndexFile();
  void close();

  const KeyList& relation_keys() const { return relation_keys_; }
  DataFile& file() { return *file_; }

  // Record numbers of live entries whose key equals the relation record's.
  std::vector<uint32_t> find(const Bytes& relation_record);
  // Record numbers of all entries in key order.
  std::vector<uint32_t> in_order();
  // Called by the relation after it wrote record r (old is null for an
  // append): the entry is added, kept, or moved when its key changed.
  void record_written(uint32_t r, const Bytes* old_record, const Bytes& new_record);

 private:
  IndexFile() = default;
  Bytes entry_for(const Bytes& relation_record, uint32_t r) const;
  // Fills a blank entry for relation record r.
  void fill_entry(const Bytes& relation_record, uint32_t r, Bytes& entry) const;
  int compare_entries(const Bytes& a, const Bytes& b) const;
  uint32_t number_of(const Bytes& entry) const;
  int32_t next_of(const Bytes& entry) const;
  void set_next(Bytes& entry, int32_t next) const;
  uint32_t entry_at(int64_t offset) const;  // record number of an entry offset
  int64_t offset_of(uint32_t n) const;
  int64_t head_chain();
  void set_head_chain(int64_t offset);
  uint32_t last_not_above(const Bytes& key, uint32_t sorted);  // 0 = before all
  uint32_t sorted_live_copy(const Bytes& entry, uint32_t q);  // 0 = none
  void insert(const Bytes& entry);
  void remove(const Bytes& entry);
  // Walks the chain that starts after sorted entry q (0 = the head chain).
  template <typename F> void walk_chain(uint32_t q, F&& visit);
  // Walks the chain whose first link `next` is, after sorted entry q.
  template <typename F> void follow_chain(uint32_t q, int64_t next, F&& visit);

  std::unique_ptr<DataFile> file_;
  DataFile* relation_ = nullptr;
  KeyList relation_keys_;  // keys over the relation's structure
  KeyList index_keys_;     // the same keys over the index's structure
  int chain_word_ = 0;
  int number_field_ = 0;
  const ComputedKeyEvaluator* computed_ = nullptr;
};

}  // namespace sestava::store
