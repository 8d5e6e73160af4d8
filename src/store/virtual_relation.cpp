#include "store/virtual_relation.h"

#include <cstring>

#include "base/text_lines.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::store {

namespace {

std::vector<std::string> answer_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : split_lines(text))
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.emplace_back(line);
  return lines;
}

bool ends_with_bang(const std::string& keys) {
  size_t last = keys.find_last_not_of(" \t");
  return last != std::string::npos && keys[last] == '!';
}

// The key list that names, in the virtual record, the fields with the same
// names as the join keys.
std::string same_names(const Structure& sub, const KeyList& keys) {
  std::string out;
  for (const Key& k : keys.keys) {
    if (!out.empty()) out += ',';
    out += sub.fields[k.field].name;
  }
  return out + ".";
}

// Values named after the join keys are taken in the keys' own form: a
// join on the first two letters of a name compares the first two letters
// of the virtual record's name, not the whole of it.
void same_form(KeyList& values, const KeyList& keys) {
  for (size_t i = 0; i < values.keys.size(); ++i) {
    Key& v = values.keys[i];
    const Key& k = keys.keys[i];
    v.kind = k.kind;
    if (k.partial && v.type == k.type) {
      v.partial = true;
      v.start = k.start;
      v.length = k.length;
    }
  }
}

}  // namespace

VirtualDefinition parse_virtual_answers(std::string_view text) {
  std::vector<std::string> lines = answer_lines(text);
  VirtualDefinition def;
  size_t at = 0;
  auto next_line = [&]() -> std::string {
    if (at >= lines.size()) fail(errors::bad_inline_structure, "virtual relation: answer missing");
    return lines[at++];
  };
  VirtualPart main;
  main.spec = parse_relation_spec(next_line());
  bool more = main.spec.marks.join_next;
  def.parts.push_back(main);
  while (more) {
    VirtualPart sub;
    sub.spec = parse_relation_spec(next_line());
    sub.join_keys = next_line();
    if (ends_with_bang(sub.join_keys)) sub.join_values = next_line();
    more = sub.spec.marks.join_next;
    def.parts.push_back(sub);
  }
  return def;
}

VirtualDefinition read_virtual_file(FileTable& files, std::string_view name) {
  std::string full(name);
  if (extension_of(full).empty()) full += virtual_extension;
  std::string text = files.read_whole(full, 1u << 20, errors::bad_inline_structure);
  return parse_virtual_answers(text);
}

std::unique_ptr<VirtualRelation> VirtualRelation::open(FileTable& files, const VirtualDefinition& def,
                                                       const VirtualSettings& settings) {
  if (def.parts.empty()) fail(errors::bad_inline_structure, "virtual relation without relations");
  std::unique_ptr<VirtualRelation> v(new VirtualRelation());
  v->settings_ = settings;
  Structure& vs = v->structure_;
  size_t offset = 0;
  for (size_t i = 0; i < def.parts.size(); ++i) {
    const VirtualPart& p = def.parts[i];
    ResolvedRelation rel = resolve_relation(files, p.spec, settings.spec);
    Part part;
    part.file = DataFile::open(files, rel.data_name, FileMode::read, &rel.structure, settings.data);
    const Structure& ps = part.file->structure();
    part.offset = offset;
    part.bytes = ps.record_bytes;
    part.blank = part.file->blank_record();
    if (i == 0) {
      vs.flags = ps.flags & ~(structure_headerless | structure_index);
      vs.name_words = ps.name_words;
      vs.short_name = ps.short_name;
    } else {
      // The join keys are read against the sub-relation, the values against
      // the virtual record built so far.
      part.join_keys = parse_key_list(ps, p.join_keys);
      for (const Key& k : part.join_keys.keys)
        if (k.type == type_rj) fail(errors::computed_join_key, ps.fields[k.field].name);
      std::string values = p.join_values.empty() ? same_names(ps, part.join_keys) : p.join_values;
      part.join_values = parse_key_list(vs, values);
      if (part.join_values.keys.size() != part.join_keys.keys.size()) fail(errors::join_key_counts_differ, values);
      if (p.join_values.empty()) same_form(part.join_values, part.join_keys);
      part.sorted = sorted_prefix(*part.file, part.join_keys, true, settings.search);
    }
    vs.name_words = std::max(vs.name_words, ps.name_words);
    for (Field f : ps.fields) {
      if (f.type == type_rv) continue;  // rv texts stay with their part (see part_structure)
      f.word = static_cast<uint16_t>(f.word + offset / 2);
      f.relation = ps.short_name;
      if (f.type == type_kn && f.list >= 0) {
        vs.lists.push_back(ps.lists[f.list]);
        f.list = static_cast<int>(vs.lists.size() - 1);
      }
      vs.fields.push_back(std::move(f));
    }
    offset += (ps.record_bytes + 1) & ~size_t{1};
    if (offset > settings.work_area_bytes) fail(errors::internal_error, p.spec.source);  // the work area is full
    v->parts_.push_back(std::move(part));
  }
  v->ahead_ = v->parts_.size() > 1 && search_ahead_pays(*v->parts_[1].file, v->parts_[1].sorted);
  vs.record_bytes = static_cast<int>(offset);
  vs.record_words = static_cast<int>(offset / 2);
  v->current_.assign(offset, '\0');
  return v;
}

VirtualRelation::~VirtualRelation() { end_batch(); }

void VirtualRelation::begin_batch() {
  if (batch_open_) return;
  for (Part& p : parts_) p.file->begin_reads();
  batch_open_ = true;
  batch_left_ = main_batch_records;
}

// Searches the first sub-relation ahead for the next main records of the
// batch: its join values come from the main record alone.
void VirtualRelation::look_ahead() {
  DataFile& main = *parts_[0].file;
  Part& p = parts_[1];
  uint32_t n = std::min(lookahead_records, batch_left_ + 1);
  n = std::min(n, main.count() >= main_next_ ? main.count() - main_next_ + 1 : 0);
  ahead_records_.resize(n);
  ahead_probes_.clear();
  for (uint32_t i = 0; i < n; ++i) {
    int status = main.read(main_next_ + i, ahead_records_[i]);
    if (status < 0) break;
    if (!(status & status_deleted)) ahead_probes_.push_back(ahead_records_[i]);
  }
  find_ahead(*p.file, p.join_keys, p.sorted, structure_, ahead_probes_, p.join_values, p.search);
  ahead_left_ = n;
}

void VirtualRelation::end_batch() {
  ahead_left_ = 0;
  if (!batch_open_) return;
  for (Part& p : parts_)
    if (p.file) p.file->end_reads();
  batch_open_ = false;
}

// Copies a part's record into its place in the virtual record; the virtual
// record keeps its length, so nothing is reallocated.
void VirtualRelation::place(size_t part, std::string_view sub) {
  const Part& p = parts_[part];
  std::memcpy(current_.data() + p.offset, sub.data(), std::min(p.bytes, sub.size()));
}

bool VirtualRelation::read_part(size_t part, uint32_t r) {
  Part& p = parts_[part];
  std::string_view seen;
  if (p.file->read_view(r, seen, p.read) < 0) return false;
  place(part, seen);
  return true;
}

// Fills the sub-relations from `part` on for the virtual record so far;
// false when an unmatched sub-relation skips the record.
bool VirtualRelation::fill_from(size_t part) {
  for (size_t i = part; i < parts_.size(); ++i) {
    Part& p = parts_[i];
    find_equal(*p.file, p.join_keys, p.sorted, structure_, current_, p.join_values, p.search, settings_.search);
    p.at = 0;
    if (p.search.matches.empty() || !read_part(i, p.search.matches[0])) {
      if (settings_.skip_unmatched) return false;
      place(i, p.blank);
    }
  }
  return true;
}

bool VirtualRelation::next(Bytes& record) {
  // A failed read leaves no run open behind it.
  struct EndOnThrow {
    VirtualRelation& v;
    bool done = false;
    ~EndOnThrow() { if (!done) v.end_batch(); }
  } guard{*this};
  begin_batch();
  // Advance the last sub-relation that has another match.
  if (pending_) {
    for (size_t i = parts_.size(); i-- > 1;) {
      Part& p = parts_[i];
      while (p.at + 1 < p.search.matches.size()) {
        ++p.at;
        if (!read_part(i, p.search.matches[p.at])) continue;
        if (fill_from(i + 1)) {
          record = current_;
          guard.done = true;
          return true;
        }
      }
    }
    pending_ = false;
  }
  DataFile& main = *parts_[0].file;
  Part& m = parts_[0];
  // The count is re-read from the file only once the records known are used
  // up, not for every main record.
  while (main_next_ <= main.count() || main_next_ <= main.refresh_count()) {
    if (batch_left_ == 0) {
      // A new batch looks at the files again.
      end_batch();
      begin_batch();
    }
    --batch_left_;
    if (ahead_) {
      if (ahead_left_ == 0) look_ahead();
      --ahead_left_;
    }
    std::string_view seen;
    int status = main.read_view(main_next_++, seen, m.read);
    if (status < 0) break;
    if (status & status_deleted) continue;
    place(0, seen);
    if (!fill_from(1)) continue;
    pending_ = true;
    record = current_;
    guard.done = true;
    return true;
  }
  return false;  // the guard ends the pass's run
}

void VirtualRelation::rewind() {
  end_batch();
  main_next_ = 1;
  pending_ = false;
}

void VirtualRelation::close() {
  end_batch();
  for (Part& p : parts_)
    if (p.file) p.file->close();
}

}  // namespace sestava::store
