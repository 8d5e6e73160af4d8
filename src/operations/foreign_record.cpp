/*
 * Builds records in a foreign file's layout from records of a relation. The constructor derives a
 * work structure from the definition, in which each computed field gets real storage behind the
 * foreign record, so that compiled statements can calculate it. A work record starts from blank(),
 * takes numbers and dates as text through fill_value_texts, and is turned into the final record by
 * assemble, which runs the calculations first. to_file_page comes last, because the earlier steps
 * work in the internal code page.
 */
#include "operations/foreign_record.h"

#include <algorithm>
#include <cstdio>

#include "base/day_number.h"
#include "base/decimal.h"

#include "store/field_value.h"

namespace sestava::operations {

namespace {

constexpr int computed_number_words = 4;  // the longest number: 16 digits
constexpr uint8_t computed_text_subtype = 1;

bool is_computed(const store::Field& f) { return f.storage() == store::StorageClass::computed; }

// Fields are placed by 16-bit word plus a byte within it: word 3 with subpos 1 is byte 7.
int byte_offset(const store::Field& f) { return 2 * f.word + f.subpos; }

// The dBASE kinds of a string field (its subtype) that shape a value's text.
namespace dbase_kind {
inline constexpr uint8_t numeric = 2, date = 3, logical = 5, integer = 6;
}

bool is_date(const store::Field& f) { return f.storage() == store::StorageClass::date_word; }

// Numbers and dates, which the field transfer does not turn into texts.
bool has_value_text(const store::Field& f) {
  switch (f.storage()) {
    case store::StorageClass::bits:
    case store::StorageClass::words:
    case store::StorageClass::nibbles:
    case store::StorageClass::floating:
    case store::StorageClass::date_word: return f.list < 0;  // a kn field's text is its list entry
    default: return false;
  }
}

// Works for all-blank text too: the first erase then removes everything, and the second starts at
// npos + 1, which wraps to 0.
std::string trimmed(std::string t) {
  t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

}  // namespace

ForeignRecordAssembly::ForeignRecordAssembly(const store::Structure& definition, const store::Structure& source,
                                             const SelectionSettings& settings, int internal_page, int code_page)
    : definition_(definition), source_(source), work_(definition), internal_page_(internal_page),
      code_page_(code_page) {
  // Each computed field gets storage of its own after the foreign record:
  // a text of its display width, or a number of its decimals.
  int end = (work_.record_bytes + 1) / 2 * 2;
  std::string statements;
  for (store::Field& f : work_.fields) {
    if (f.system || !is_computed(f)) continue;
    const bool text = f.subtype == computed_text_subtype;
    // A copy is changed and put back only at the end of the loop body, since the statement still
    // needs the field's expression. Fields are replaced in place, so an index means the same field
    // in definition_ and work_.
    store::Field stored = f;
    stored.subtype = 0;
    stored.aux = 0;
    stored.word = uint16_t(end / 2);
    stored.subpos = 0;
    if (text) {
      stored.type = store::type_re;
      stored.length = uint16_t(std::max(1, f.display_width()));
    } else {
      stored.type = store::type_dd;
      stored.length = computed_number_words;
    }
    // The space taken is rounded up to whole words: a text of 7 characters moves the end by 8
    // bytes, and a number always by 8.
    end += (text ? stored.length + 1 : 2 * computed_number_words) / 2 * 2;
    if (!statements.empty()) statements += '\n';
    statements += f.name + " = " + f.expression;
    f = stored;
  }
  // The enlarged size is set before compiling, as the block is compiled against the work
  // structure.
  work_.record_bytes = end;
  work_.record_words = end / 2;
  if (!statements.empty()) computed_ = compile_arithmetic_block(statements, work_, settings);

  for (size_t i = 0; i < definition_.fields.size(); ++i) {
    const store::Field& f = definition_.fields[i];
    if (f.system) continue;
    if (f.type == store::type_re || is_computed(f)) order_.push_back(int(i));
  }
  // assemble writes in this order, so where fields overlap, the one starting later wins. Fields at
  // the same offset keep their order in the definition.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
    const store::Field& fa = definition_.fields[size_t(a)];
    const store::Field& fb = definition_.fields[size_t(b)];
    return byte_offset(fa) < byte_offset(fb);
  });
  // Collects the source numbers and dates whose namesake is a string field; fill_value_texts turns
  // these into text.
  for (size_t i = 0; i < source_.fields.size(); ++i) {
    const store::Field& f = source_.fields[i];
    if (f.system || !has_value_text(f)) continue;
    const int t = definition_.find_index(f.name);
    if (t >= 0 && definition_.fields[size_t(t)].type == store::type_re && !definition_.fields[size_t(t)].system)
      value_texts_.emplace_back(int(i), t);
  }
  if (code_page_ != internal_page_)
    conversion_ = std::make_unique<CharacterClassTable>(build_class_table(internal_page_));
}

void ForeignRecordAssembly::fill_value_texts(const store::Bytes& source, store::Bytes& work_record) const {
  for (auto [from, to] : value_texts_) {
    const store::Field& f = source_.fields[size_t(from)];
    const store::Field& g = work_.fields[size_t(to)];
    const size_t width = size_t(g.length);
    std::string text;
    // The displayed form decides what is empty, so a number without a value is not written out as
    // 0.
    if (trimmed(store::format_value(source_, source, f)).empty()) {
      text.clear();  // an empty number or no date stays blank
    } else if (is_date(f)) {
      const int day = store::get_day_number(source, f);
      // A dBASE date is stored as year, month and day without separators: 7 March 2024 becomes
      // "20240307". Other string fields get the date as it is displayed.
      if (g.subtype == dbase_kind::date) {
        const CalendarDate d = calendar_date(day);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
        text = buf;
      } else {
        text = trimmed(store::format_value(source_, source, f));
      }
    } else {
      const Decimal d = store::get_decimal(source, f);
      NumberLayout layout;
      layout.width = int(width);
      if (g.subtype == dbase_kind::logical) {
        text = is_zero(d) ? "F" : "T";
      } else {
        // Numeric fields use their own decimals and integers none; any other string kind keeps the
        // decimals of the source field.
        layout.places = g.subtype == dbase_kind::numeric ? g.decimals
                        : g.subtype == dbase_kind::integer ? 0
                                                           : f.decimals;
        text = format_number(d, layout);
      }
    }
    // A number wider than its field is not cut to other digits: the field
    // shows that it overflowed.
    if (text.size() > width) text.assign(width, '*');
    store::set_text(work_, work_record, g, text);
  }
}

// Spaces suit the string fields, but dd fields need a proper value: zero for subtype 1, the empty
// number for the rest. The storage added for computed numbers is covered too, because it has the
// dd type in work_.
store::Bytes ForeignRecordAssembly::blank() const {
  store::Bytes r(size_t(work_.record_bytes), ' ');
  for (const store::Field& f : work_.fields) {
    if (f.type != store::type_dd) continue;
    for (int e = 0; e < f.elements(); ++e) {
      if (f.subtype == 1) store::set_decimal(r, f, Decimal{}, e);
      else store::set_dd_empty(r, f, e);
    }
  }
  return r;
}

// The record must have the work layout, as blank() makes it. It is changed here, because the
// computed fields are calculated into it before the output is built.
store::Bytes ForeignRecordAssembly::assemble(store::Bytes& work_record) {
  if (computed_) computed_->run(work_record);
  const size_t record_bytes = size_t(definition_.record_bytes);
  store::Bytes out(record_bytes, ' ');
  for (int i : order_) {
    const store::Field& f = definition_.fields[size_t(i)];
    const store::Field& w = work_.fields[size_t(i)];
    const size_t at = size_t(byte_offset(f));
    // Skipping a field that starts past the record's end also keeps the subtraction in the final
    // cut from wrapping below zero.
    if (at >= record_bytes) continue;
    std::string text;
    if (!is_computed(f)) {
      // All elements of a string array are taken in one piece, since they lie one after another.
      const size_t n = std::min<size_t>(size_t(f.length) * size_t(f.elements()), work_record.size() - at);
      text.assign(work_record, at, n);
    } else if (f.subtype == computed_text_subtype) {
      text = store::get_text(work_, work_record, w);
      // Padded to the full width, so a short text also blanks whatever an earlier overlapping
      // field left there.
      text.resize(size_t(w.length), ' ');
    } else {
      text = store::format_value(work_, work_record, w);
    }
    // A text that would run past the end is cut, so the output keeps the definition's record
    // length.
    text.resize(std::min(text.size(), record_bytes - at));
    out.replace(at, text.size(), text);
  }
  return out;
}

void ForeignRecordAssembly::to_file_page(store::Bytes& record) const {
  // The table exists only when the two code pages differ; otherwise the record stays as it is.
  if (conversion_) convert_text(*conversion_, record, internal_page_, code_page_);
}

}  // namespace sestava::operations
