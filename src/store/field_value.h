// Reading and writing field values inside a record buffer, one function per
// kind of value. Numbers decode to 64 bits: an integer scaled by the field's
// decimals. Element numbers are 0-based.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "store/byte_order.h"
#include "store/structure.h"

namespace sestava::store {

constexpr uint16_t dd_empty_mark = 0x4000;  // first word of an empty dd value
constexpr int da_base_year = 1830;
constexpr int nd_base_year = 1900;
constexpr int mr_base_year = 1840;
constexpr int no_base_year = 1900;
constexpr int days_per_year_slots = 372;

// The 40 characters of packed (pz) fields; index 0 is the space.
constexpr std::string_view packed_alphabet = " /.-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Byte offset of an element's first byte (re fields) or word position.
int element_word(const Field& f, int element);

// --- Numbers -----------------------------------------------------------------
// cc, kn (unsigned bits), bc (digits), dd (scaled, signed), dd subtype 1,
// mr, no (the 12-bit period), da, nd (the 16-bit value).
int64_t get_integer(const Bytes& record, const Field& f, int element = 0);
// False (record unchanged) when the value does not fit the field.
bool set_integer(Bytes& record, const Field& f, int64_t value, int element = 0);
bool dd_is_empty(const Bytes& record, const Field& f, int element = 0);
void set_dd_empty(Bytes& record, const Field& f, int element = 0);

// The value as the command language's decimal number: numeric fields with
// their decimals, da/nd as day numbers, dt as a date-time value (places 60).
Decimal get_decimal(const Bytes& record, const Field& f, int element = 0);
// Rounds to the field's decimals; false (record unchanged) when it does not
// fit or the field holds no number.
bool set_decimal(Bytes& record, const Field& f, const Decimal& value, int element = 0);

// --- Dates and periods --------------------------------------------------------
// A day number of the command language (base 1830) from a da or nd field;
// 0 for "no date".
int get_day_number(const Bytes& record, const Field& f, int element = 0);
// False when the date lies outside the field's range. A da word holds the
// day number itself, 1 (2.1.1830) to 65535 (2.3.2006); an nd word counts from
// 1900 and reaches 2.3.2076. 0 clears the field.
bool set_day_number(Bytes& record, const Field& f, int day_number, int element = 0);
struct Period {
  int month = 0;  // 1..12
  int year = 0;
};
Period get_period(const Bytes& record, const Field& f, int element = 0);
bool set_period(Bytes& record, const Field& f, Period p, int element = 0);

// A dt value: the three words (year, hour of the 372-day year, tenths of a
// second within the hour); they are the groups G1..G3 of a date-time value.
using DateTimeWords = std::array<uint16_t, 3>;
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, tenth = 0;
};
DateTimeWords date_time_words_of(const DateTime& t);
DateTime date_time_of(const DateTimeWords& w);
DateTimeWords get_date_time(const Bytes& record, const Field& f, int element = 0);
void set_date_time(Bytes& record, const Field& f, const DateTimeWords& w, int element = 0);

// fp fields hold an IEEE 754 double, little-endian, in their four words.
double get_float(const Bytes& record, const Field& f, int element = 0);
void set_float(Bytes& record, const Field& f, double v, int element = 0);

// --- Texts ------------------------------------------------------------------
// re, pz and rv fields (and computed fields: empty). re and rv keep trailing
// blanks trimmed off on reading.
std::string get_text(const Structure& s, const Bytes& record, const Field& f, int element = 0);
// Cut to the field's length; pz converts to its alphabet.
void set_text(const Structure& s, Bytes& record, const Field& f, std::string_view text, int element = 0);
// pz character conversion: upper case without diacritics, others a space.
uint8_t packed_code(uint8_t c);

// --- References -------------------------------------------------------------
struct Reference {
  uint64_t offset = 0;   // 0 = no value
  int64_t length = 0;    // -1 = stored compressed
};
Reference get_reference(const Bytes& record, const Field& f, int element = 0);
void set_reference(Bytes& record, const Field& f, Reference r, int element = 0);

// --- Display ----------------------------------------------------------------
struct DisplaySettings {
  int century_pivot = 30;      // two-digit years below it are 20xx
  char year_separator = '.';   // before a two-digit year read back right
  char other_century_separator = '#';
  char decimal_point = '.';
};
// The value as shown in a listing: the display width, numbers right-aligned.
std::string format_value(const Structure& s, const Bytes& record, const Field& f, int element = 0,
                         const DisplaySettings& settings = {});

}  // namespace sestava::store
