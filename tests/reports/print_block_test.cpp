/*
 * Compiles print and count blocks from text against a small three-field structure, runs them on
 * records built in memory and compares the lines handed to the output callback, or the changed
 * record. Print blocks produce lines, while count blocks alter the record they are given. Errors
 * arrive as Unwind exceptions, and the error tables compare their numbers. Values such as page,
 * clock, colours and the break key reach a run through PrintContext. A last test feeds random
 * mixtures of language pieces to the same compile and run path.
 */
#include "reports/print_block.h"
#include "reports/report_settings.h"

#include <gtest/gtest.h>

#include "base/error_numbers.h"
#include "error_of.h"
#include "reports/attributed_line.h"
#include "store/field_value.h"
#include "store/structure_text.h"

namespace sestava::reports {
namespace {

using sestava::testing::error_of;
using store::Bytes;

class PrintBlockTest : public ::testing::Test {
 protected:
  // The helpers and tests reach these fields by position: 0 is jmeno, 1 is pocet, 2 is kod.
  // Reordering the lines breaks record() and each check that reads s.fields[1].
  store::Structure s = store::parse_structure_text(
      "20 3\n"
      "jmeno 2 2 0 12 58 12 13\n"
      "pocet 1 8 0 8 32 3 13\n"
      "kod 2 9 0 4 58 4 13\n"
      "$\n");
  Bytes record(const char* name, int count, const char* code) {
    Bytes rec(size_t(s.record_bytes), '\0');
    store::set_text(s, rec, s.fields[0], name);
    store::set_integer(rec, s.fields[1], count);
    store::set_text(s, rec, s.fields[2], code);
    return rec;
  }
  // The lines a block makes for each of the counts 1..4, joined with "|".
  std::string run(std::string_view text) {
    // Compiled once and run on four fresh records, so a case also shows that a compiled block can
    // be reused.
    PrintBlock b = compile_print_block(text, s);
    std::string out;
    for (int n = 1; n <= 4; ++n) {
      // Odd counts carry AB and even ones CD, which lets a case branch on kod as well as on pocet.
      Bytes rec = record("Novak", n, n % 2 ? "AB" : "CD");
      run_print_block(b, rec, s, [&](const std::string& l) { out += l + "|"; });
    }
    return out;
  }
};

// A record whose condition fails adds nothing, not even a "|": (pocet > 2) kod prints only for
// counts 3 and 4, giving AB and CD. In the first loop case q1 stops at 3 for each record while q2
// gains pocet every round, so count 2 prints "3 6". In the second, six rounds add 1 for AB or 10
// for CD, and the seventh breaks before adding. The nested case makes three outer rounds of two
// inner ones, so q4 is 6.
TEST_F(PrintBlockTest, Forms) {
  const struct {
    const char* text;
    const char* lines;
  } cases[] = {
      {"", ""},
      {"$", ""},
      {".print()", ""},
      {"\"n=\" pocet:0:2", "n= 1|n= 2|n= 3|n= 4|"},
      {"(pocet > 2) kod", "AB  |CD  |"},
      {".pr(\"a\":3) .then .pr(\"b\")", "  a|  a|  a|  a|"},
      {".bpr\n.se(pocet 1,2)\n.pr(\"x\" pocet:0:2)\n.then .pr(\"y\")\n.epr", "x 1|x 2|y|y|"},
      // A group with .else; the clause after the group runs for every record.
      {".bpr\n.se(kod AB)\n.begin\n.pr(\"odd\")\n.else\n.pr(\"even\")\n.end\n.pr(\"all\")\n.epr",
       "odd|all|even|all|odd|all|even|all|"},
      // Nested groups.
      {".bpr\n.se(pocet > 1)\n.begin\n.se(kod CD)\n.begin\n.pr(\"big even\")\n.end\n.end\n.epr",
       "big even|big even|"},
      // Count parts run before the line, registers shared with the condition.
      {".bpr\n.co(q1 = pocet * 10)\n.pr(q[1])\n.epr", "10|20|30|40|"},
      {".bpr\n.bco\nq2 = pocet\nq2 += 1\n.eco\n.se(q2 > 4) .pr(\"big\")\n.epr", "big|"},
      {".bpr\n.pr(\"a\")\n.pr(\"b\")\n.epr", "a|b|a|b|a|b|a|b|"},
      // Loops in a count part: q1 counts up to the record's count, the
      // sum of 1..n lands in q2; .continue skips the even rounds for q3.
      {".bpr\n.bco\nq1 = 0\nq2 = 0\n.do()\nq1 += 1\nq2 += pocet\n.se(q1 >= 3) .begin .break; .end\n.end_do\n"
       ".eco\n.pr(q[1] \" \" q[2])\n.epr",
       "3 3|3 6|3 9|3 12|"},
      {".bpr\n.bco\nq1 = 0\nq3 = 0\n.do()\nq1 += 1\n.se(q1 > 6)\n.begin\n.break\n.end\n"
       ".se(kod AB)\n.begin\nq3 += 1\n.continue\n.else\nq3 += 10\n.end\n.end_do\n.eco\n.pr(q[3])\n.epr",
       "6|60|6|60|"},
      // Nested loops: the inner .break leaves only the inner loop.
      {".bpr\n.bco\nq1 = 0\nq4 = 0\n.do()\nq1 += 1\n.se(q1 > 3) .begin .break .end\nq2 = 0\n.do()\n"
       "q2 += 1\nq4 += 1\n.se(q2 >= 2) .begin .break .end\n.end_do\n.end_do\n.eco\n.pr(q[4])\n.epr",
       "6|6|6|6|"},
  };
  for (const auto& c : cases) {
    // Catching here turns an unexpected error into a failure of this one case, and the remaining
    // cases still run.
    try {
      EXPECT_EQ(run(c.text), c.lines) << c.text;
    } catch (const Unwind& u) {
      ADD_FAILURE() << c.text << ": error " << u.number << " " << u.detail;
    }
  }
}

// These errors come from compiling alone; no record is needed. An opener left without its closer
// gives block_not_ended, while a closer without an opener, or a .break outside a loop, gives
// block_end_out_of_place.
TEST_F(PrintBlockTest, Errors) {
  const struct {
    const char* text;
    int error;
  } cases[] = {
      {".bpr\n.se(kod AB)\n.begin\n.pr(\"a\")\n.else\n.pr(\"b\")\n.else\n.end\n.epr", errors::second_else},
      {".bpr\n.pr(\"a\")\n", errors::block_not_ended},
      {".bpr\n.se(kod AB)\n.begin\n.pr(\"a\")\n.epr", errors::block_not_ended},
      {".bpr\n.end\n.epr", errors::block_end_out_of_place},
      {".bpr\n.foo(1)\n.epr", errors::bad_print_keyword},
      {".bpr\n.bco\n.pr(\"a\")\n.eco\n.epr", errors::paren_out_of_place},
      {"pocet:1:2:3:4:5:6:7", errors::too_many_item_attributes},
      {"pocet:", errors::item_without_width},
      {"neznama", errors::no_such_field},
      {".bpr\n.bco\n.do()\nq1 += 1\n.eco\n.epr", errors::block_not_ended},
      {".bpr\n.bco\nq1 += 1\n.break\n.eco\n.epr", errors::block_end_out_of_place},
      {".bpr\n.bco\n.end_do\n.eco\n.epr", errors::block_end_out_of_place},
      {".bpr\n.bco\n.se(q1 > 1)\n.begin\nq1 = 1\n.else\nq1 = 2\n.else\n.end\n.eco\n.epr", errors::second_else},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of([&] { compile_print_block(c.text, s); }), c.error) << c.text;
  // The item xq is accepted in an ordinary line, as the built-in items test shows, but not inside
  // .gpr.
  EXPECT_EQ(error_of([&] { compile_print_block(".gpr(xq)", s); }), errors::bad_print_keyword);
}

// In a finished line byte 1 starts an attribute switch and byte 2 a graphic object. Field data
// holding them would be read as such, so they must not reach the line unchanged.
TEST_F(PrintBlockTest, FieldBytesThatLookLikeEscapesAreBlanked) {
  PrintBlock b = compile_print_block("jmeno", s);
  Bytes rec = record("a\x01\x02z", 1, "AB");
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; });
  EXPECT_EQ(line.find('\x01'), std::string::npos);
  EXPECT_EQ(line.find('\x02'), std::string::npos);
}

// Column and width are far beyond the buffer; the block must still compile and run, with the line
// held to line_width_max.
TEST_F(PrintBlockTest, ColumnsAndWidthsStayInsideTheLineBuffer) {
  PrintBlock b = compile_print_block("\"x\":99999:99999", s);
  Bytes rec = record("a", 1, "AB");
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; });
  EXPECT_LE(line.size(), size_t(line_width_max));
}

TEST_F(PrintBlockTest, CountBlocks) {
  Bytes rec = record("a", 3, "AB");
  // Both blocks work on the same record, so the results add up: 3 becomes 4, then two increments
  // make 6.
  ArithmeticBlock one = compile_count_block(".pco(pocet = pocet + 1)", s);
  one.run(rec);
  EXPECT_EQ(store::get_integer(rec, s.fields[1]), 4);
  ArithmeticBlock many = compile_count_block(".bpco\npocet++\npocet++\n.epco", s);
  many.run(rec);
  EXPECT_EQ(store::get_integer(rec, s.fields[1]), 6);
  EXPECT_EQ(error_of([&] { compile_count_block(".bpco\n.pr(\"a\")\n.epco", s); }), errors::paren_out_of_place);
}

TEST_F(PrintBlockTest, ALoopAsksForTheBreakKeyEveryRound) {
  PrintBlock b = compile_print_block(".bpr\n.bco\nq1 = 0\n.do()\nq1 += 1\n.end_do\n.eco\n.pr(q[1])\n.epr", s);
  Bytes rec = record("a", 1, "AB");
  int asked = 0;
  PrintContext context;
  // The loop has no .break, so only this callback ends it. The fifth call answers true after the
  // fifth q1 += 1, and the block then goes on to print 5: the request leaves the loop, not the
  // whole block.
  context.break_requested = [&] { return ++asked == 5; };
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; }, context);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(line, "5");
}

TEST_F(PrintBlockTest, BuiltInItemsAndRegisters) {
  PrintContext c;
  c.page = 7;
  c.record_number = 12;
  // Years count from 1900 and months from 0, so the date is 03.01.2027.
  c.clock.tm_year = 127;
  c.clock.tm_mon = 0;
  c.clock.tm_mday = 3;
  c.clock.tm_hour = 9;
  c.clock.tm_min = 5;
  c.clock.tm_sec = 7;
  c.relation = "osoby";
  c.file = "osoby.rda";
  // xh prints only the first line of a heading with several lines.
  c.heading = "Seznam\ndruhy";
  // xs prints 5 for this 4, the number of the line about to be printed.
  c.line_on_page = 4;
  c.lines_printed = 40;
  c.left_margin = 3;
  c.underline_char = '=';
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"xp \"/\" xr \"/\" xn", "7/12/12"},
      {"xc \" \" xt \" \" xy", "03.01.2027 09:05:07 2027"},
      {"xo \" \" xf \" \" xh", "osoby osoby.rda Seznam"},
      {"xs \" \" xq \" \" xm", "5 40 3"},
      {"xz:1:6 \"|\"", "======|"},
      {"\"a\" xx:6 \"b\"", "a    b"},
      // xa prints the positions the ranges name, in their order.
      {"xa\"Sestava\",1/3,7,5", "Sesaa"},
      {"xa 'ab', 1/100 \"!\"", "ab!"},
      // Registers by number, with or without brackets.
      {".bpr\n.co(q7 = pocet + 1; q12 = 5)\n.pr(q[ 7 ] \" \" q12 \" \" q[12])\n.epr", "4 5 5"},
  };
  // With seven letters in "Sestava", the ranges 1/3,7,5 pick S, e, s, then the seventh and the
  // fifth letter, both a. A range past the end of the text, such as 1/100 on 'ab', is cut to what
  // exists. The register case has pocet 3, so q7 is 4.
  for (const auto& k : cases) {
    try {
      PrintBlock b = compile_print_block(k.text, s);
      Bytes rec = record("Novak", 3, "AB");
      std::string line;
      run_print_block(b, rec, s, [&](const std::string& l) { line = l; }, c);
      EXPECT_EQ(line, k.line) << k.text;
    } catch (const Unwind& u) {
      ADD_FAILURE() << k.text << ": error " << u.number << " " << u.detail;
    }
  }
}

// Positions in xa count from 1, so 0 is refused, as are 129, a range running backwards and one
// without its end. An xa with no ranges, or with no quoted text, is a different error,
// bad_conditional.
TEST_F(PrintBlockTest, ItemErrors) {
  const struct {
    const char* text;
    int error;
  } cases[] = {
      {"xa\"abc\",0", errors::bad_character_range},
      {"xa\"abc\",129", errors::bad_character_range},
      {"xa\"abc\",5/2", errors::bad_character_range},
      {"xa\"abc\",2/", errors::bad_character_range},
      {"xa\"abc\"", errors::bad_conditional},
      {"xa 12", errors::bad_conditional},
      {"q[100]", errors::bad_index},
      {"q[a]", errors::bad_index},
      {"q[]", errors::bad_index},
      {".gpl(1 2 3)", errors::item_without_width},
      {".gpl(0 0 10 10 3 1 1)", errors::bad_print_keyword},
      {".gpl(0 0 10 10 4 1 1 |bez konce)", errors::missing_parenthesis},
      {".bpr\n.bco\n.gpl(0 0 1 1)\n.eco\n.epr", errors::paren_out_of_place},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of([&] { compile_print_block(c.text, s); }), c.error) << c.text;
}

TEST_F(PrintBlockTest, TableModeColoursAndGraphicObjects) {
  PrintContext c;
  c.table_mode = true;
  c.attribute = 0x11;
  c.field_colour = 3;
  c.text_colour = 4;
  PrintBlock b = compile_print_block("\"n=\" pocet:0:2 kod", s);
  Bytes rec = record("a", 5, "AB");
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; }, c);
  // A text in colour 4, the fields in colour 3, cells between items, a row end.
  EXPECT_EQ(line, std::string("\x01\x11\x04n=\x14\x01\x11\x03 5\x14" "AB  \x13"));
  // With true as second argument both the cell and the row end become tabs, and the attribute
  // switches vanish.
  EXPECT_EQ(plain_text(line, true), "n=\t 5\tAB  \t");

  // xg switches the attribute (octal digits) and colour; xl draws a line.
  b = compile_print_block(".pr(xg:21:2 \"A\" xl:1:2:30:2:1:1)", s);
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; });
  // Octal 21 is 0x11. The line object is an L followed by its six numbers, each padded to six
  // places.
  EXPECT_EQ(line, std::string("\x01\x11\x02" "A\x02L     1     2    30     2     1     1"));
  // A layout: its frame and elements, coordinates times ten; a picture
  // without extension is a PCX file.
  b = compile_print_block(".gpl(1 2 30 40, 1 0 0 5 0, 4 1 1 |Nadpis|, 100 2 2 3 3 logo)", s);
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; });
  std::vector<LineRun> runs = decode_line(line);
  ASSERT_EQ(runs.size(), 4u);
  // The frame's 30 and 40 are added to its corner before scaling: (1 + 30) * 10 is 310 and (2 +
  // 40) * 10 is 420. The elements below are scaled too, but not shifted by the corner.
  EXPECT_EQ(runs[0].text, "L    10    20   310   420     0     2");
  EXPECT_EQ(runs[1].text, "L     0     0    50     0     0     1");
  EXPECT_EQ(runs[2].text.substr(0, 22), "S  4    10    10Nadpis");
  // The length 26 is given so that the closing zero byte is compared too; a plain C string would
  // end before it.
  EXPECT_EQ(runs[3].text, std::string("P100;20;20;30;30;logo.PCX\0", 26));
  EXPECT_EQ(plain_text(line), "");
}

// The flag belongs to the caller and is reached by pointer. It must come down when the output
// callback throws as well, or the caller would go on seeing a block as running.
TEST_F(PrintBlockTest, TheRunningFlagIsUpWhileTheBlockRunsAndDownAfterAnError) {
  bool running = false;
  PrintContext c;
  c.running = &running;
  bool seen = false;
  PrintBlock b = compile_print_block("\"a\"", s);
  Bytes rec = record("a", 1, "AB");
  run_print_block(b, rec, s, [&](const std::string&) { seen = running; }, c);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(running);
  EXPECT_THROW(run_print_block(b, rec, s, [&](const std::string&) { throw Unwind{}; }, c), Unwind);
  EXPECT_FALSE(running);
}

TEST_F(PrintBlockTest, CountBlocksHaveGroupsAndLoops) {
  Bytes rec = record("a", 3, "AB");
  ArithmeticBlock b = compile_count_block(
      ".bpco\nq1 = 0\n.do()\nq1 += 1\npocet += 2\n.se(q1 >= 4) .begin .break; .end\n.end_do\n"
      ".se(kod AB)\n.begin\npocet += 100\n.else\npocet = 0\n.end\n.epco",
      s);
  EXPECT_FALSE(b.empty());
  b.run(rec);
  // Four rounds add 2 each, then kod AB takes the branch adding 100, not the one setting zero: 3 +
  // 8 + 100 is 111.
  EXPECT_EQ(store::get_integer(rec, s.fields[1]), 3 + 8 + 100);
  EXPECT_EQ(error_of([&] { compile_count_block(".bpco\n.do()\nq1 += 1\n.epco", s); }), errors::block_not_ended);
  EXPECT_TRUE(compile_count_block("", s).empty());
}

}  // namespace
}  // namespace sestava::reports

#include <random>

namespace sestava::reports {
namespace {

// Blocks made of the language's own pieces in random order: each compiles
// or fails with a numbered error, and what compiles runs.
TEST_F(PrintBlockTest, ScrambledBlocksGiveNumberedErrorsOnly) {
  constexpr const char* pieces[] = {".bpr\n", ".epr\n", ".se(", "pocet > 1", ")", ".begin\n", ".end\n", ".else\n",
                                    ".pr(", ".gpr(", ".gpl(", ".co(", "q1 += 1", ".bco\n", ".eco\n", ".do()\n",
                                    ".end_do\n", ".break", "xa", "\"ab\"", ",", "1/", "128", "0", "q[", "]", "|t|",
                                    " 4 ", " 100 ", "xl:1:2", "xg:21", "xz:1:3", "jmeno", ":", "$", ".then "};
  // A fixed seed and plain modulo give the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20270103);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int n = 1 + int(random() % 12);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    try {
      PrintBlock b = compile_print_block(text, s);
      PrintContext c;
      int rounds = 0;
      // Random text can contain an endless .do loop; from the 21st request on the answer is true
      // and ends it.
      c.break_requested = [&] { return ++rounds > 20; };
      Bytes rec = record("Novak", 2, "AB");
      run_print_block(b, rec, s, [](const std::string& l) { ASSERT_LE(l.size(), size_t(line_width_max)); }, c);
    } catch (const Unwind& u) {
      // Only Unwind is caught. Another exception type fails the test, and so does an Unwind
      // without a positive number.
      EXPECT_GT(u.number, 0) << text;
    }
  }
}

}  // namespace
}  // namespace sestava::reports
