#include "reports/print_block.h"
#include "reports/report_settings.h"

#include <gtest/gtest.h>

#include "base/error_numbers.h"
#include "error_of.h"
#include "store/field_value.h"
#include "store/structure_text.h"

namespace sestava::reports {
namespace {

using sestava::testing::error_of;
using store::Bytes;

class PrintBlockTest : public ::testing::Test {
 protected:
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
    PrintBlock b = compile_print_block(text, s);
    std::string out;
    for (int n = 1; n <= 4; ++n) {
      Bytes rec = record("Novak", n, n % 2 ? "AB" : "CD");
      run_print_block(b, rec, s, [&](const std::string& l) { out += l + "|"; });
    }
    return out;
  }
};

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
    try {
      EXPECT_EQ(run(c.text), c.lines) << c.text;
    } catch (const Unwind& u) {
      ADD_FAILURE() << c.text << ": error " << u.number << " " << u.detail;
    }
  }
}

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
  EXPECT_EQ(error_of([&] { compile_print_block(".gpr(xq)", s); }), errors::bad_print_keyword);
}

TEST_F(PrintBlockTest, FieldBytesThatLookLikeEscapesAreBlanked) {
  PrintBlock b = compile_print_block("jmeno", s);
  Bytes rec = record("a\x01\x02z", 1, "AB");
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; });
  EXPECT_EQ(line.find('\x01'), std::string::npos);
  EXPECT_EQ(line.find('\x02'), std::string::npos);
}

TEST_F(PrintBlockTest, ColumnsAndWidthsStayInsideTheLineBuffer) {
  PrintBlock b = compile_print_block("\"x\":99999:99999", s);
  Bytes rec = record("a", 1, "AB");
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; });
  EXPECT_LE(line.size(), size_t(line_width_max));
}

TEST_F(PrintBlockTest, CountBlocks) {
  Bytes rec = record("a", 3, "AB");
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
  context.break_requested = [&] { return ++asked == 5; };
  std::string line;
  run_print_block(b, rec, s, [&](const std::string& l) { line = l; }, context);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(line, "5");
}

}  // namespace
}  // namespace sestava::reports
