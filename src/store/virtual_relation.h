// Virtual relations: a main relation and a chain of sub-relations joined by
// keys, read as one stream of virtual records (the main record followed by
// the matching sub-records), and the ".vir" files that define them.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "store/key_list.h"
#include "store/key_search.h"
#include "store/relation_spec.h"

namespace sestava::store {

// One relation of the chain as its answers gave it.
struct VirtualPart {
  RelationSpec spec;
  std::string join_keys;    // "Spojit dle? ": keys in this sub-relation
  std::string join_values;  // "Druhá sada? ": keys in the virtual record so far ("" = same names)
};

struct VirtualDefinition {
  std::vector<VirtualPart> parts;  // parts[0] is the main relation
};

// Reads the answers that define a virtual relation, one per line, as a
// ".vir" file holds them: a specification; for each '>' mark the next
// sub-relation's specification and its join keys, and, when the join list
// ended with '!', the second list.
VirtualDefinition parse_virtual_answers(std::string_view text);
VirtualDefinition read_virtual_file(FileTable& files, std::string_view name);

struct VirtualSettings {
  SpecSettings spec;
  DataFileSettings data;
  SearchSettings search;
  bool skip_unmatched = false;  // no virtual record when a sub-relation has no match
  size_t work_area_bytes = 1 << 20;  // the compiled virtual structure must fit (error 32)
};

class VirtualRelation {
 public:
  // Opens the main relation and every sub-relation (for reading), with the
  // sorted-prefix check of each sub-relation's join keys.
  static std::unique_ptr<VirtualRelation> open(FileTable& files, const VirtualDefinition& def,
                                               const VirtualSettings& settings = {});

  // All fields: the main relation's, then each sub-relation's qualified by
  // its alias.
  const Structure& structure() const { return structure_; }
  size_t parts() const { return parts_.size(); }
  DataFile& part_file(size_t i) { return *parts_[i].file; }
  const Structure& part_structure(size_t i) const { return parts_[i].file->structure(); }
  // Byte offset of part i inside the virtual record.
  size_t part_offset(size_t i) const { return parts_[i].offset; }
  uint32_t part_sorted(size_t i) const { return parts_[i].sorted; }

  // The next virtual record; false at the end. A main record with several
  // matching sub-records gives one virtual record per combination.
  // The reads of a pass are grouped in read runs of main_batch_records main
  // records each: every relation of the chain is looked at (size, change
  // times, header) once per batch instead of once per sub-lookup, so what
  // another station wrote is seen at the latest by the next batch, and
  // always by the next pass. The run of a batch stays open between calls;
  // the end of the pass, rewind and close end it.
  bool next(Bytes& record);
  void rewind();
  // The main record of the virtual record next() gave last.
  uint32_t main_record() const { return main_next_ - 1; }
  // The next pass starts at main record `main` (ending the open read run).
  void seek(uint32_t main) {
    rewind();
    main_next_ = main < 1 ? 1 : main;
  }
  void close();
  ~VirtualRelation();

  static constexpr uint32_t main_batch_records = 256;
  // The first sub-relation is searched ahead for this many main records
  // at a time (see find_ahead).
  static constexpr uint32_t lookahead_records = 16;

 private:
  VirtualRelation() = default;
  struct Part {
    std::unique_ptr<DataFile> file;
    KeyList join_keys;     // over the part's own structure
    KeyList join_values;   // over the virtual structure
    size_t offset = 0;
    size_t bytes = 0;      // record length of the part
    uint32_t sorted = 0;
    EqualSearch search;    // the matches of the current lookup
    size_t at = 0;
    Bytes blank;           // placed when nothing matches
    Bytes read;            // record buffer kept between reads
  };
  bool fill_from(size_t part);
  bool read_part(size_t part, uint32_t r);
  void place(size_t part, std::string_view sub);
  void begin_batch();
  void end_batch();
  void look_ahead();

  Structure structure_;
  std::vector<Part> parts_;
  VirtualSettings settings_;
  uint32_t main_next_ = 1;
  bool pending_ = false;  // a combination is waiting to be advanced
  bool batch_open_ = false;
  uint32_t batch_left_ = 0;  // main records the open batch may still read
  Bytes current_;            // the virtual record, built in place
  bool ahead_ = false;       // the first sub-relation is searched ahead
  uint32_t ahead_left_ = 0;  // main records still covered by the last look ahead
  std::vector<Bytes> ahead_records_;
  std::vector<std::string_view> ahead_probes_;
};

}  // namespace sestava::store
