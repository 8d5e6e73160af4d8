/*
 * Checks how a record structure is read from its text form or declared in code, packed into a
 * block, and used to set and get field values in a record. The value tests parse a structure, fill
 * a zeroed buffer through a setter, then look at the raw words with word_at as well as at the
 * value read back, so a setter and getter that are wrong in the same way still fail. Words count
 * from 1 in the text but from 0 in Structure and word_at. Refusals are compared by the number
 * error_of returns. The tests share no changing state and can run in any order.
 */
#include "store/structure.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/field_value.h"
#include "store/structure_text.h"
#include "error_of.h"

namespace sestava::store {
namespace {

using sestava::testing::error_of;

// A field's type number counts from 1, as "vt" shows: it gives 35 in a table of 35 entries. The
// key "xx" is left out of the uniqueness check and can't be looked up, so it gives no type, just
// like the unknown "qq".
TEST(FieldTypes, TableHasThirtyFiveEntriesWithUniqueKeys) {
  EXPECT_EQ(field_types.size(), 35u);
  for (size_t i = 0; i < field_types.size(); ++i)
    for (size_t k = i + 1; k < field_types.size(); ++k)
      if (field_types[i].key != "xx") {
        EXPECT_NE(field_types[i].key, field_types[k].key);
      }
  EXPECT_EQ(field_type_by_key("dt"), 18);
  EXPECT_EQ(field_type_by_key("vt"), 35);
  EXPECT_FALSE(field_type_by_key("xx"));
  EXPECT_FALSE(field_type_by_key("qq"));
}

TEST(StructureText, FirstLineForms) {
  // A dot after the word count drops the last byte, so 25 words give 2 * 25 - 1 = 49 bytes. Names
  // get one word when the line gives no width, but the journal and audit marks raise that to two,
  // even over the explicit 1 in "40 1 +". The slash part sets d and then s: "/2//3", "/2/3" and
  // "/2/3/" mean the same, and "/7" changes d while s keeps its default 2.
  struct Case {
    const char* text;
    int words, bytes, name_words;
    uint16_t flags;
    int d, s;
  } cases[] = {
      {"10\n$\n", 10, 20, 1, 0, 4, 2},
      {"25.\n$\n", 25, 49, 1, 0, 4, 2},
      {"25#.\n$\n", 25, 49, 1, structure_headerless, 4, 2},
      {"30 6 !\n$\n", 30, 60, 6, structure_arrays, 4, 2},
      {"40 1 +\n$\n", 40, 80, 2, structure_journal, 4, 2},
      {"40 ~\n$\n", 40, 80, 2, structure_audit_auto, 4, 2},
      {"20 6 /2//3\n$\n", 20, 40, 6, 0, 2, 3},
      {"20 6 /2/3\n$\n", 20, 40, 6, 0, 2, 3},
      {"20 6 /2/3/\n$\n", 20, 40, 6, 0, 2, 3},
      {"20 6 /7\n$\n", 20, 40, 6, 0, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Structure s = parse_structure_text(c.text);
    EXPECT_EQ(s.record_words, c.words);
    EXPECT_EQ(s.record_bytes, c.bytes);
    EXPECT_EQ(s.name_words, c.name_words);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.storage_d, c.d);
    EXPECT_EQ(s.storage_s, c.s);
  }
}

TEST(StructureText, FieldLinesAndTheirErrors) {
  // After the name come type, word, subposition, length, layout, width and separator. The
  // subposition depends on the type: for castka 200 means two decimals, for the bit field vm 14 is
  // a bit position. jmeno in word 2 of the text is word 1 in the structure.
  Structure s = parse_structure_text(
      "12 6\n"
      "jmeno        2 2 0 10 58 10 13\n"
      "castka       4 7 200 2 32 9 32\n"
      "vm           1 1 14 1 32 1 13\n"
      "druh/x       1 8 0 3 32 1 13\n"
      "$\n");
  ASSERT_EQ(s.fields.size(), 3u + 0u + 1u);
  EXPECT_EQ(s.fields[0].name, "jmeno");
  EXPECT_EQ(s.fields[0].word, 1);
  EXPECT_EQ(s.fields[1].decimals, 2);
  EXPECT_EQ(s.fields[2].subpos, 14);
  // Each line is put alone into a 12-word record with 6-word names, so one rule is broken at a
  // time. Seven numbers are required, and one too few gives the same error as one too many. Ten
  // bytes from word 12 need five words where one is left; 8 bits from position 10 would end at 18
  // of 16; a name of 14 characters doesn't fit the 12 bytes of six words.
  struct Bad {
    const char* line;
    int error;
  } bad[] = {
      {"a 2 2 0 10 58 10 13 5", errors::field_line_too_long},
      {"a 2 2 0 10 58 10", errors::field_line_too_long},
      {"a[3] 2 2 0 10 58 10 13", errors::bad_structure_line},  // no "!" in line 1
      {"a 13 2 0 10 58 10 13", errors::bad_structure_line},    // no type 13
      {"a 2 12 0 10 58 10 13", errors::bad_structure_line},    // beyond the record
      {"a 1 1 10 8 32 3 13", errors::bad_structure_line},      // bits cross the word
      {"a 4 2 0 5 32 3 13", errors::number_field_too_long},          // dd of 5 words
      {"abcdefghijklmn 2 2 0 2 58 2 13", errors::bad_structure_line},
      {"a 2 x 0 10 58 10 13", errors::bad_structure_line},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    EXPECT_EQ(error_of([&] { parse_structure_text(std::string("12 6\n") + b.line + "\n$\n"); }), b.error);
  }
  // The field lines must be closed by "$"; running out of text first is an error even when the
  // fields themselves are good.
  EXPECT_EQ(error_of([&] { parse_structure_text("12 6\na 2 2 0 10 58 10 13\n"); }), errors::bad_structure_line);
}

TEST(StructureText, ValueListsSharedListAndExpressions) {
  // What follows "$" is taken in field order: the list of stav, then the expression of vzorec. A
  // list is a count and that many number and text pairs; it may run over a line end, and a text
  // may be enclosed in different delimiters. stav2 has width 0 and no list of its own, and ends up
  // with list 0 and width 8. The literal is split after \xAC because the "d" that follows would be
  // read as another hex digit.
  std::string text =
      "10 6\n"
      "stav         9 2 0 2 32 8 13\n"
      "stav2        9 2 2 2 32 0 13\n"
      "vzorec       7 0 0 0 32 10 13\n"
      "$\n"
      "3 0 \"volno\" 1 @obsazeno@\n"
      "2 \xAC" "dlouh\xC1 text\xAC\n"
      "castka*2\n";
  Structure s = parse_structure_text(text);
  ASSERT_EQ(s.lists.size(), 1u);
  EXPECT_EQ(s.fields[1].list, 0);
  EXPECT_EQ(s.fields[1].width, 8);
  // Texts are stored at exactly the field width: shorter ones are filled with spaces, longer ones
  // cut to 8 bytes.
  EXPECT_EQ(s.lists[0].entries[0].second, "volno   ");
  EXPECT_EQ(s.lists[0].entries[1].second, "obsazeno");
  EXPECT_EQ(s.lists[0].entries[2].second, "dlouh\xC1 t");
  EXPECT_EQ(s.fields[2].type, type_rj);
  EXPECT_EQ(s.fields[2].expression, "castka*2");
}

TEST(StructureText, AuditFieldsSitInTheLastElevenWords) {
  // The four system fields take 2, 3, 3 and 2 words from word 19 on, and the checksum stays last
  // in word 29, which makes eleven. They follow the user's fields in the list, hence the index i +
  // 1 below.
  Structure s = parse_structure_text("30 6 +\njmeno 2 2 0 10 58 10 13\n$\n");
  ASSERT_EQ(s.fields.size(), 5u);
  const char* names[] = {"#cv", "#dv", "#dz", "#au"};
  int words[] = {19, 21, 24, 27};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.fields[i + 1].name, names[i]);
    EXPECT_EQ(s.fields[i + 1].word, words[i]);
    EXPECT_EQ(s.fields[i + 1].layout, 32);
    EXPECT_EQ(s.fields[i + 1].separator, 32);
  }
  EXPECT_EQ(s.checksum_word(), 29);
  // A user field in the audit words is refused.
  EXPECT_EQ(error_of([&] { parse_structure_text("30 6 +\njmeno 20 2 0 10 58 10 13\n$\n"); }), errors::bad_structure_line);
}

TEST(StructureText, AutomaticAuditGrowsTheRecord) {
  StructureSettings st;
  st.automatic_audit = true;
  // Ten words of audit fields are added to the ten of the text. The fields start at word 9, where
  // the checksum was, and the checksum moves to word 19.
  Structure s = parse_structure_text("10 6\njmeno 2 2 0 10 58 10 13\n$\n", st);
  EXPECT_EQ(s.record_words, 20);
  EXPECT_TRUE(s.flags & structure_audit_auto);
  EXPECT_EQ(s.fields[1].word, 9);  // #cv takes the old checksum word
  // When a user field reaches into the last word, one more word is added.
  Structure t = parse_structure_text("10 6\njmeno 2 2 0 18 58 18 13\n$\n", st);
  // Here jmeno takes 18 bytes from word 1, so it fills words 1 to 9 and the audit fields can't
  // start before word 10.
  EXPECT_EQ(t.record_words, 21);
  EXPECT_GE(t.fields[1].word, 10);
}

TEST(FieldValues, BitFieldsAndArrays) {
  // Bit positions count from the top of the word. vm at position 14 is therefore the bit of value
  // 2, which lies in the low byte r[0], and the first element of pole fills the top five bits.
  Structure s = parse_structure_text("4 6 !\nvm 1 1 14 1 32 1 13\npole[4] 1 2 0 5 32 2 13\n$\n");
  Bytes r(8, '\0');
  r[0] = 0x02;  // bit 1 of the first byte: the dBASE '*' is 0x2A, ' ' 0x20
  EXPECT_EQ(get_integer(r, s.fields[0]), 1);
  r[0] = 0x20;
  EXPECT_EQ(get_integer(r, s.fields[0]), 0);
  const Field& a = s.fields[1];
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(set_integer(r, a, 17 + k, k));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(get_integer(r, a, k), 17 + k);
  EXPECT_EQ(element_word(a, 3), 2);  // three per word, the fourth in the next
  EXPECT_EQ(word_at(r, 1), (17 << 11) | (18 << 6) | (19 << 1));
  // Five bits hold 0 to 31, so 32 is refused.
  EXPECT_FALSE(set_integer(r, a, 32, 0));
}

TEST(FieldValues, DecimalWordsWithNegativesAndEmptyMark) {
  // A dd number is split into groups of four digits, the highest in the first word. A negative one
  // is the two's complement over the three words together, so a word loses one more only when
  // something below it isn't zero: for -10000 the last word is 0, the middle one is plain -1, and
  // the first becomes 0 - 1.
  Structure s = parse_structure_text("6 6\nc 4 2 200 3 32 14 13\n$\n");
  const Field& f = s.fields[0];
  Bytes r(12, '\0');
  struct Case {
    int64_t v;
    std::array<uint16_t, 3> words;
  } cases[] = {
      {0, {0, 0, 0}},
      {123456789, {1, 2345, 6789}},
      {-10000, {0xFFFF, 0xFFFF, 0}},           // magnitude words 0,1,0
      {-123456789, {0xFFFE, 0xF6D6, 0xE57B}},  // -1-1, -2345-1, -6789
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_integer(r, f, c.v));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(word_at(r, 1 + i), c.words[i]) << c.v;
    EXPECT_EQ(get_integer(r, f), c.v);
  }
  // Three words hold twelve digits, and this value has thirteen.
  EXPECT_FALSE(set_integer(r, f, 1000000000000LL));
  // Damaged words of a positive number read as the nearest digits.
  set_word(r, 1, 1);
  set_word(r, 2, 0x9000);
  set_word(r, 3, 12000);
  // The word 0x9000 has its sign bit set and counts as 0, and 12000 is held at 9999, the largest
  // group, giving 1 | 0000 | 9999.
  EXPECT_EQ(get_integer(r, f), 100009999);
  set_dd_empty(r, f);
  EXPECT_TRUE(dd_is_empty(r, f));
  EXPECT_EQ(format_value(s, r, f), std::string(14, ' '));
  set_integer(r, f, -1234);
  EXPECT_EQ(format_value(s, r, f), "        -12.34");
}

TEST(FieldValues, DatesPeriodsDateTimesPackedAndNibbles) {
  Structure s = parse_structure_text(
      "16 6\n"
      "d 10 2 0 16 32 10 13\n"
      "n 14 3 0 16 32 8 13\n"
      "m 3 4 0 12 32 7 13\n"
      "t 18 5 0 6 32 21 13\n"
      "p 11 8 0 6 58 6 13\n"
      "b 5 10 1 5 32 5 13\n"
      "$\n");
  Bytes r(32, '\0');
  const auto& f = s.fields;
  // Day numbers treat every month as 31 days and a year as 12 * 31 = 372, counted from 1830. This
  // date gives 341 + 30 + 62868 = 63239, which fits 16 bits; the largest word, 65535, falls on 2
  // March 2006.
  int dn = (12 - 1) * 31 + (31 - 1) + (1999 - 1830) * 372;
  ASSERT_TRUE(set_day_number(r, f[0], dn));
  EXPECT_EQ(word_at(r, 1), dn);
  EXPECT_EQ(format_value(s, r, f[0]), "31.12.1999");
  // da ends in March 2006; nd reaches 2076.
  EXPECT_FALSE(set_day_number(r, f[0], (2007 - 1830) * 372));
  // nd uses the same day number less 70 years, so 74405 is stored as 74405 - 26040 = 48365. The
  // getter adds the 70 years back.
  int later = (2030 - 1830) * 372 + 5;
  ASSERT_TRUE(set_day_number(r, f[1], later));
  EXPECT_EQ(word_at(r, 2), later - 70 * 372);
  EXPECT_EQ(get_day_number(r, f[1]), later);
  // With the pivot at 30 a year "30" reads back as 1930: the other separator.
  EXPECT_EQ(format_value(s, r, f[1]), "06.01#30");
  DisplaySettings pivot50;
  pivot50.century_pivot = 50;
  EXPECT_EQ(format_value(s, r, f[1], 0, pivot50), "06.01.30");
  // A period counts months from January 1840, with the month from 0: 12 * 161 + 2 = 1934 for March
  // 2001.
  ASSERT_TRUE(set_period(r, f[2], {3, 2001}));
  EXPECT_EQ(get_integer(r, f[2]), 12 * (2001 - 1840) + 2);
  EXPECT_EQ(format_value(s, r, f[2]), "03.2001");
  // The three words are the year, the hours since the start of the year with 31 days to a month
  // (744 hours), and the tenths of a second within the hour. Month and day count from 0, so 29
  // February at 13 h is 744 + 672 + 13 = 1429.
  DateTime t{2024, 2, 29, 13, 45, 7, 3};
  set_date_time(r, f[3], date_time_words_of(t));
  EXPECT_EQ(word_at(r, 4), 2024);
  EXPECT_EQ(word_at(r, 5), 744 * 1 + 24 * 28 + 13);
  EXPECT_EQ(word_at(r, 6), 600 * 45 + 70 + 3);
  EXPECT_EQ(format_value(s, r, f[3]), "29.02.2024 13:45:07.3");
  // Three characters share a word in base 40, the first one being the lowest digit. Letters lose
  // their accent and become capitals, and "!", which has no code here, is gone when the text is
  // read back.
  set_text(s, r, f[4], koi8::from_utf8("Žák-1!"));
  EXPECT_EQ(get_text(s, r, f[4]), "ZAK-1");
  EXPECT_EQ(word_at(r, 7), 39 + 40 * 14 + 1600 * 24);  // Z A K
  // One decimal digit takes four bits. The subposition 1 skips the top four bits of word 9, so 123
  // fills the rest of it and 45 the high byte of word 10. Five digits are the limit.
  ASSERT_TRUE(set_integer(r, f[5], 12345));
  EXPECT_EQ(get_integer(r, f[5]), 12345);
  EXPECT_EQ(word_at(r, 9) & 0x0FFF, 0x123);
  EXPECT_EQ(word_at(r, 10) >> 8, 0x45);
  EXPECT_FALSE(set_integer(r, f[5], 123456));
}

TEST(Declarations, InlineKeysGiveTheTabledLengthsAndWidths) {
  StructureBuilder b;
  // The meaning of a and b depends on the key. For cc, a is the highest value: 999 needs 10 bits
  // and 3 digits, and two decimals add a place for the point. For dd, a is the digits before the
  // point and b those after: 7 and 2 make nine digits in three words, with width 11 for point and
  // sign. For bc, a counts all digits, so no more than its point is added.
  struct Case {
    const char* key;
    long a, b;
    int type, length, width;
  } cases[] = {
      {"cc", 999, 0, type_cc, 10, 3},   {"cc", 65535, 2, type_cc, 16, 6}, {"kn", 5, 7, type_kn, 3, 7},
      {"re", 20, 0, type_re, 20, 20},   {"dd", 7, 2, type_dd, 3, 11},     {"ds", 5, 0, type_dd, 2, 6},
      {"bc", 6, 2, type_bc, 6, 7},      {"da", 0, 0, type_da, 16, 8},     {"nd", 10, 0, type_nd, 16, 10},
      {"mr", 0, 0, type_mr, 12, 5},     {"pz", 7, 0, type_pz, 9, 7},      {"sl", 4, 0, type_pz, 6, 4},
      {"fp", 0, 0, type_fp, 4, 18},     {"dt", 0, 0, type_dt, 6, 21},     {"rv", 300, 0, type_rv, 0, 255},
      {"tx", 30, 0, type_tx, 0, 30},    {"ob", 58, 12, type_ob, 0, 12},   {"me", 0, 0, type_me, 0, 10},
      {"vc", 5, 2, type_rj, 0, 9},      {"vr", 12, 0, type_rj, 0, 12},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Field& f = b.declare("f" + std::to_string(i++), c.key, ' ', c.a, c.b);
    // set_value_list names no field, so it is called straight after the declaration it belongs to,
    // before the next declare.
    if (f.type == type_kn) b.set_value_list({0, {{1, "jedna"}}});
    EXPECT_EQ(f.type, c.type);
    // The length 0 given in the table for rj and rv rows isn't an expected value; those types are
    // checked by type, width and layout.
    if (f.type != type_rj && f.type != type_rv) {
      EXPECT_EQ(f.length, c.length);
    }
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.layout, 32);
  }
  Structure s = b.finish();
  EXPECT_TRUE(s.variable_length());
  // ds shares its type number with dd, and aux is what tells the two apart.
  EXPECT_EQ(s.fields[5].aux, 1u);  // ds
  // The checksum is the last word of the fixed part, also when the record has a variable part.
  EXPECT_EQ(s.checksum_word(), s.fixed_bytes() / 2 - 1);
}

TEST(Declarations, Refusals) {
  // dd with 10 and 7 digits would need five words, bc can't have more decimals than digits, and
  // 70000 is more than a 16-bit cc can hold.
  struct Case {
    const char* key;
    long a, b;
    int error;
  } cases[] = {
      {"qq", 1, 0, errors::unknown_code}, {"dd", 10, 7, errors::number_field_too_long},
      {"bc", 3, 4, errors::bad_inline_structure}, {"cc", 0, 0, errors::bad_inline_structure},
      {"cc", 70000, 0, errors::number_field_too_long}, {"dd", 2, -1, errors::bad_inline_structure},
      {"rv", -1, 0, errors::bad_inline_structure},
  };
  for (const Case& c : cases) {
    StructureBuilder b;
    EXPECT_EQ(error_of([&] { b.declare("x", c.key, ' ', c.a, c.b); }), c.error) << c.key;
  }
  StructureBuilder b;
  // A negative last argument picks a special kind of re field instead of giving a width. The
  // integer of 9 places is stored in 4 bytes, and its width stays at -4.
  EXPECT_EQ(b.declare("l", "re", '!', 1, -3).subtype, 5);  // logical
  EXPECT_EQ(b.declare("i", "re", '*', 9, -4).length, 4);   // integer
  EXPECT_EQ(b.fields_for_test().back().width, -4);
}

TEST(DescribeField, OneLinePerField) {
  Structure s = parse_structure_text(
      "12 6\njmeno 2 2 0 10 58 10 13\ncastka 4 7 200 2 32 9 13\npocet 1 9 4 7 32 3 13\n$\n");
  // The word is printed as in the text, counted from 1. For pocet the size shown is the highest
  // value, 127 for its 7 bits, rather than the bit count.
  EXPECT_EQ(describe_field(s, s.fields[0], false), "jmeno(re:   10:  0[   2/ 0])");
  EXPECT_EQ(describe_field(s, s.fields[1], false), "castka(dd:    6:  2[   7/ 0])");
  EXPECT_EQ(describe_field(s, s.fields[2], false), "pocet(cc:  127:  0[   9/ 4])");
  StructureBuilder b;
  b.declare("datum_dbf", "re", ' ', 8, -1);
  Structure d = b.finish();
  std::string line = describe_field(d, d.fields[0], false);
  EXPECT_EQ(line.substr(12, 2), "D ");
  // With true as the last argument the line must fit into 40 characters.
  EXPECT_LE(describe_field(d, d.fields[0], true).size(), 40u);
}

TEST(Lookup, ByNameOverTheNameWidthAndQualified) {
  Structure s = parse_structure_text("12\njmeno 2 2 0 10 58 10 13\n$\n");
  EXPECT_EQ(s.fields[0].name, "jm");  // one-word names hold two characters
  s.short_name = "OSOBY";
  // The name looked for is cut to the stored width too, so "jmeno" finds "jm". With a qualifier
  // the field is found only when that equals the structure's short name; another one gives -1,
  // while one that is too long is an error.
  EXPECT_EQ(s.find_index("jmeno"), 0);
  EXPECT_EQ(s.find_index("OSOBY.jm"), 0);
  EXPECT_EQ(s.find_index("JINE.jm"), -1);
  EXPECT_EQ(error_of([&] { s.find_index("PRILISDLOUHE.jm"); }), errors::qualifier_too_long);
}

TEST(StructureBlock, PackAndUnpackAgree) {
  Structure s = parse_structure_text(
      "60 6 + /3//3\n"
      "stav 9 2 0 2 32 6 13\n"
      "jmeno 21 3 0 0 58 40 13\n"
      "pozn 22 4 0 0 58 20 13\n"
      "vz 8 0 0 0 32 10 13\n"
      "$\n2 1 jedna 2 dva\n\"x\"\n");
  s.short_name = "TEST";
  std::string block = pack_structure(s);
  Structure t = unpack_structure(block);
  ASSERT_EQ(t.fields.size(), s.fields.size());
  for (size_t i = 0; i < s.fields.size(); ++i) {
    EXPECT_EQ(t.fields[i].name, s.fields[i].name);
    EXPECT_EQ(t.fields[i].word, s.fields[i].word);
    EXPECT_EQ(t.fields[i].type, s.fields[i].type);
    EXPECT_EQ(t.fields[i].system, s.fields[i].system);
  }
  EXPECT_EQ(t.flags, s.flags);
  EXPECT_EQ(t.storage_d, 3);
  EXPECT_EQ(t.storage_s, 3);
  EXPECT_EQ(t.lists[0].entries[1].second, "dva   ");
  EXPECT_EQ(t.fields[3].expression, "\"x\"");
  // Packing the unpacked structure again must give the same bytes, which also covers what the
  // checks above don't compare, such as lengths and widths.
  EXPECT_EQ(pack_structure(t), block);
  // Damaged blocks are error 43, never a crash.
  for (size_t cut : {size_t{10}, size_t{40}, block.size() - 3}) {
    // The cuts fall inside the 38-byte block header, just after the start of the first field
    // entry, and close to the end of the block.
    EXPECT_EQ(error_of([&] { unpack_structure(block.substr(0, cut)); }), errors::header_unreadable);
  }
  std::string bad = block;
  // A hundred entries of 28 bytes would reach far beyond the end of this block, so the count has
  // to be checked against its size.
  bad[10] = 100;  // field count
  EXPECT_EQ(error_of([&] { unpack_structure(bad); }), errors::header_unreadable);
}

}  // namespace
}  // namespace sestava::store

namespace sestava::store {
namespace {

TEST(FieldValues, DecimalNumbersOfTheLanguage) {
  Structure s = parse_structure_text("10 6\nc 4 2 200 3 32 14 13\nt 18 5 0 6 32 21 13\n$\n");
  Bytes r(20, '\0');
  auto d = parse_decimal("-1234.567");
  ASSERT_TRUE(d);
  // -1234.567 becomes -1234.57, held as the integer -123457.
  ASSERT_TRUE(set_decimal(r, s.fields[0], *d));  // rounded to 2 places
  EXPECT_EQ(get_integer(r, s.fields[0]), -123457);
  EXPECT_EQ(to_string(get_decimal(r, s.fields[0])), "-1234.57");
  // Eleven digits and two decimal places make thirteen, one more than the three words can hold.
  EXPECT_FALSE(set_decimal(r, s.fields[0], *parse_decimal("99999999999")));
  set_date_time(r, s.fields[1], date_time_words_of({2024, 2, 29, 13, 45, 7, 3}));
  // A date and time travels as a Decimal marked by its special number of places, with the year in
  // group 1. Setting it into an empty record must give back the same moment.
  Decimal t = get_decimal(r, s.fields[1]);
  EXPECT_EQ(t.places, date_time_places);
  EXPECT_EQ(t.groups[1], 2024);
  Bytes copy(20, '\0');
  ASSERT_TRUE(set_decimal(copy, s.fields[1], t));
  EXPECT_EQ(get_date_time(copy, s.fields[1]), get_date_time(r, s.fields[1]));
}

}  // namespace
}  // namespace sestava::store
