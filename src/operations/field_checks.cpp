/*
 * Turns a text typed into a field into the stored form of the field's type and writes it into the
 * record buffer, or returns the message that says why not. The field's storage class picks the
 * path: numbers, dates, a file read into the memo data, or the general text conversion. An empty
 * optional means the value was stored, while trouble in reading or storing a file is raised as a
 * numbered error instead of a message. Number and plain date values are tried on a copy of the
 * record first, so a refused text leaves the buffer as it was.
 */
#include "operations/field_checks.h"

#include <algorithm>

#include "base/day_number.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "operations/number_reader.h"
#include "operations/record_text.h"
#include "platform/files.h"
#include "store/data_file.h"
#include "store/field_value.h"

namespace sestava::operations {

using store::StorageClass;

namespace {

constexpr std::string_view signed_refused = "Číslo nesmí mít znaménko!";
constexpr std::string_view value_out_of_range = "číslo z rozsahu";
constexpr std::string_view wrong_separator = "chybný oddělovač";
constexpr std::string_view date_out_of_range = "Datum z rozsahu";
constexpr std::string_view day_out_of_range = "Den z rozsahu";
constexpr std::string_view no_such_file = "Soubor neexistuje";
constexpr std::string_view date_separators = "./-";

std::string said(std::string_view utf8) { return koi8::from_utf8(utf8); }

// Counts decimal digits by repeated division; zero still counts as one digit.
int digits_of(uint64_t v) {
  int n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

std::string trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}

// True only when the bytes follow the UTF-8 pattern and at least one character takes several
// bytes. Plain ASCII gives false as well, because it reads the same in both encodings and needs no
// conversion.
bool valid_utf8_with_letters(std::string_view s) {
  bool wide = false;
  for (size_t i = 0; i < s.size();) {
    const auto c = uint8_t(s[i]);
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // The extra 1 for a single byte keeps a last ASCII character from counting as cut off. For
    // longer characters the test fails when the last continuation byte would lie past the end: a
    // two-byte lead at the last index gives i + 1 >= size.
    if (more < 0 || i + size_t(more) >= s.size() + (more == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= more; ++k)
      if ((uint8_t(s[i + size_t(k)]) & 0xC0) != 0x80) return false;
    wide = wide || more > 0;
    i += size_t(more) + 1;
  }
  return wide;
}

// Reads up to `most` digits; -1 when there is none.
int read_digits(std::string_view t, size_t& i, int most, int& count) {
  int v = 0;
  count = 0;
  while (i < t.size() && count < most && t[i] >= '0' && t[i] <= '9') v = v * 10 + (t[i++] - '0'), ++count;
  return count ? v : -1;
}

// The text is read against the digits and decimals the field can hold, and a message from the
// reader is passed on unchanged. A period field is read as a whole number whatever decimals it
// declares.
std::optional<std::string> enter_number(store::Bytes& record, const store::Field& f, std::string_view text,
                                        const EntrySettings& settings) {
  const bool unsigned_field = f.type == store::type_cc || f.type == store::type_bc;
  const int decimals = f.storage() == StorageClass::period ? 0 : f.decimals;
  NumberReading n = read_number(text, field_digit_count(f), decimals, settings.arithmetic_mode,
                                settings.decimal_point);
  if (!n.ok) return n.message;
  if (n.no_value) {
    // A text without a number clears the field. Fields stored in words have an empty value of
    // their own; the other classes get zero, so there an empty entry and a typed 0 look the same.
    if (f.storage() == StorageClass::words) store::set_dd_empty(record, f);
    else store::set_integer(record, f, 0);
    return std::nullopt;
  }
  if (unsigned_field && n.had_sign) return said(signed_refused);
  // The value goes into a copy that replaces the record only on success, so a refusal cannot leave
  // a half-changed field.
  store::Bytes copy = record;
  if (!store::set_decimal(copy, f, n.value)) return said(value_out_of_range);
  record = std::move(copy);
  return std::nullopt;
}

// An empty text or a lone "?" stores zero, the value for no date. Otherwise read_date reads the
// date part, and what may follow it depends on whether the field also holds a time.
std::optional<std::string> enter_date(store::Bytes& record, const store::Field& f, std::string_view text,
                                      const EntrySettings& settings) {
  std::string t = trimmed(text);
  if (t.empty() || t == "?") {
    if (f.storage() == StorageClass::date_time) store::set_date_time(record, f, {0, 0, 0});
    else store::set_day_number(record, f, 0);
    return std::nullopt;
  }
  DateReading d = read_date(t, settings.century_pivot);
  if (!d.message.empty()) return d.message;
  if (f.storage() != StorageClass::date_time) {
    // A plain date must use up the whole text: "1.2.2024 8" is refused here, though a date-time
    // field would take it.
    if (d.used != t.size()) return said(wrong_separator);
    store::Bytes copy = record;
    if (!store::set_day_number(copy, f, d.day_number)) return said(date_out_of_range);
    record = std::move(copy);
    return std::nullopt;
  }
  // A date-time: the date, then optionally " hh:mm[:ss]".
  store::DateTime when;
  when.year = d.year, when.month = d.month, when.day = d.day;
  size_t i = d.used;
  if (i < t.size()) {
    if (t[i] != ' ') return said(wrong_separator);
    while (i < t.size() && t[i] == ' ') ++i;
    int count = 0;
    int parts[3] = {0, 0, 0};
    // Parts not typed stay zero, so "1.2.2024 8:05" gives 8:05:00. A colon with no digits after it
    // is refused by read_digits returning -1, and a fourth part by the check that the text was
    // used up.
    for (int p = 0; p < 3 && i < t.size(); ++p) {
      if (p > 0) {
        if (t[i] != ':') return said(wrong_separator);
        ++i;
      }
      parts[p] = read_digits(t, i, 2, count);
      if (parts[p] < 0) return said(wrong_separator);
    }
    if (i != t.size()) return said(wrong_separator);
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return said(date_out_of_range);
    when.hour = parts[0], when.minute = parts[1], when.second = parts[2];
  }
  store::set_date_time(record, f, store::date_time_words_of(when));
  return std::nullopt;
}

// The text is a file name in KOI8, converted to UTF-8 for the system calls. An empty name stores
// an empty memo, and a missing file gives a message the user can answer by retyping.
std::optional<std::string> enter_file(store::DataFile& file, store::Bytes& record, const store::Field& f,
                                      std::string_view text) {
  const std::string name = trimmed(text);
  if (name.empty()) {
    file.store_memo(record, f, {});
    return std::nullopt;
  }
  const std::string path = koi8::to_utf8(name);
  if (!platform::file_exists(path)) return said(no_such_file);
  // Only a regular file within the memo limit is taken: a directory, a
  // pipe or a device would be read without end or not at all.
  std::string contents;
  platform::SysResult r = platform::read_regular_file(path, size_t(store::memo_value_limit), contents);
  if (!r.ok()) fail(errors::disk_full_or_write_failed, name + ": " + platform::system_error_text(r.error));
  // A UTF-8 text with letters beyond ASCII is converted to the program's KOI8; other contents are
  // stored byte for byte.
  if (valid_utf8_with_letters(contents)) contents = koi8::from_utf8(contents);
  try {
    // A failed memo write is raised again with the file name as its detail.
    file.store_memo(record, f, contents);
  } catch (const Unwind&) {
    fail(errors::disk_full_or_write_failed, name);
  }
  return std::nullopt;
}

}  // namespace

// The length means something different in each storage class. Nibbles hold one digit each and
// words four, so a field of 3 words holds 12 digits, with 16 as the limit. For bits it is the
// digit count of the largest value: 8 bits reach 255, which is 3 digits.
int field_digit_count(const store::Field& f) {
  switch (f.storage()) {
    case StorageClass::nibbles: return std::clamp<int>(f.length, 1, 16);
    case StorageClass::bits: return digits_of((uint64_t(1) << std::min<int>(f.length, 16)) - 1);
    case StorageClass::period: return 4;
    case StorageClass::words: return f.subtype == 1 ? 10 : std::clamp(4 * int(f.length), 1, 16);
    case StorageClass::floating: return 15;
    default: return 16;
  }
}

// Among reference fields only the so type can be typed into, since its text names a file to be
// read; enter_value refuses the other references.
bool editable_field(const store::Field& f) {
  if (f.system) return false;
  StorageClass k = f.storage();
  if (k == StorageClass::reference) return f.type == store::type_so;
  return k != StorageClass::computed && k != StorageClass::declaration && k != StorageClass::unused;
}

// Reads from the left and stops at the first failure with the message set. Text after the year is
// not an error here: `used` tells the caller where the date ended, and the caller decides what may
// follow.
DateReading read_date(std::string_view t, int century_pivot) {
  DateReading d;
  size_t i = 0;
  int count = 0;
  d.day = read_digits(t, i, 2, count);
  if (d.day < 0) {
    d.message = said(wrong_separator);
    return d;
  }
  if (i >= t.size() || date_separators.find(t[i]) == std::string_view::npos) {
    d.message = said(wrong_separator);
    return d;
  }
  // The second separator must repeat the first, so "1.2-2024" is refused.
  const char separator = t[i++];
  d.month = read_digits(t, i, 2, count);
  if (d.month < 0 || i >= t.size() || t[i] != separator) {
    d.message = said(wrong_separator);
    return d;
  }
  ++i;
  d.year = read_digits(t, i, 4, count);
  if (d.year < 0) {
    d.message = said(date_out_of_range);
    return d;
  }
  // The century is added only to a year typed with one or two digits. With the pivot at 30, "29"
  // becomes 2029 and "30" becomes 1930, while "0029" stays 29.
  if (count <= 2) d.year += d.year < century_pivot ? 2000 : 1900;
  d.used = i;
  // The month is checked before the day because days_in_month needs a valid month.
  if (d.year < calendar_first_year || d.year > calendar_last_year || d.month < 1 || d.month > 12) {
    d.message = said(date_out_of_range);
    return d;
  }
  // The real calendar: 29 February only in leap years, and a century is one
  // only when divisible by 400 (29.2.1900 does not exist).
  if (d.day < 1 || d.day > days_in_month(d.month, d.year)) {
    d.message = said(day_out_of_range);
    return d;
  }
  d.day_number = day_number(d.day, d.month, d.year);
  return d;
}

std::optional<std::string> enter_value(store::DataFile& file, store::Bytes& record, const store::Field& f,
                                       std::string_view text, const EntrySettings& settings) {
  switch (f.storage()) {
    case StorageClass::bits:
    case StorageClass::nibbles:
    case StorageClass::words:
    case StorageClass::floating:
      // A kn field leaves the switch although its storage is numeric, so its text is converted by
      // set_field_text like the remaining types.
      if (f.type == store::type_kn) break;
      return enter_number(record, f, text, settings);
    case StorageClass::date_word:
    case StorageClass::date_time:
      return enter_date(record, f, text, settings);
    case StorageClass::reference:
      if (f.type == store::type_so) return enter_file(file, record, f, text);
      return said(value_out_of_range);
    default: break;
  }
  if (!set_field_text(file.structure(), record, f, text, settings.decimal_point)) return said(value_out_of_range);
  return std::nullopt;
}

}  // namespace sestava::operations
