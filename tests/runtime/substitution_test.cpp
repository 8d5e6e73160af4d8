/*
 * Checks how quoted parts of command text are replaced by values, and how a value is laid out as a
 * field by the format after "%". The formatting tests call the parser and formatter directly with
 * values built here, without a runtime. The fixture tests set variables in a batch runtime, run
 * the substitution on a string or on the current line, and compare the resulting text. For the
 * current line, rt.line is set first, and the tests then read back its text and its marks of which
 * characters are data. Failures show up as a thrown Unwind and as text collected by the host.
 */
#include "runtime/substitution.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/key_ring.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// Window text and message lines go into separate strings, so a test can look for an error text
// without matching ordinary output. Input counts as exhausted from the start, and the other calls
// do nothing.
class QuietHost : public Host {
 public:
  void window_text(std::string_view text, int) override { window += text; }
  void window_newline() override { window += '\n'; }
  void message_line(std::string_view text) override { messages += std::string(text) + '\n'; }
  void status_line(std::string_view) override {}
  void message_box(std::string_view, std::string_view) override {}
  void beep() override {}
  void idle_wait(int) override {}
  bool input_exhausted() const override { return true; }
  std::string window, messages;
};

struct SubstitutionFixture : ::testing::Test {
  QuietHost host;
  KeyRing keys;
  Settings settings = [] {
    Settings s;
    s.batch = true;
    return s;
  }();
  // Declared after the three members it is built from: members are made in order of declaration
  // and destroyed in reverse, so the runtime goes before its host, keys and settings.
  Runtime rt{host, keys, settings};

  // The quote substitution is off at start; these cases run with it on.
  SubstitutionFixture() { rt.substitution_on = true; }

  void text(const std::string& name, const std::string& value) { rt.vars.set_string(name, value); }
  void number(const std::string& name, const char* literal) {
    rt.vars.set_number(name, to_bytes(*parse_decimal(literal)));
  }
};

Value text_value(std::string t) { return Value{Value::Kind::text, false, std::move(t), {}}; }
Value number_value(const char* literal) { return Value{Value::Kind::number, false, {}, *parse_decimal(literal)}; }
Value logical_value(bool b) { return Value{Value::Kind::logical, b, {}, {}}; }

// A spec that does not parse marks the test as failed but lets it go on with a default format, so
// the remaining cases of a table still run.
FieldFormat format(const char* spec) {
  size_t brace;
  auto f = parse_field_format(spec, brace);
  EXPECT_TRUE(f.has_value()) << spec;
  return f.value_or(FieldFormat{});
}

// Two rows traced: "c10" leaves 10 - 4 = 6 free places around "abcd", three on each side. "u-12"
// first groups 1234567 into the nine characters "1 234 567", and the "-" width then puts three
// blanks in front.
TEST(FormatField, PlacesValuesByTypeLettersAndWidth) {
  struct Case {
    Value value;
    const char* spec;  // "" for a reference without "%"
    const char* field;
  } cases[] = {
      {text_value("abc   "), "", "abc"},            // trailing blanks dropped without a width
      {text_value("abcdef"), "4", "abcd"},           // cut to the width
      {text_value("ab"), "5", "ab   "},
      {text_value("abcd"), "c10", "   abcd   "},     // centred: offset 3
      {text_value("  ab "), "r6", "    ab"},         // alignment trims first
      {text_value("ab-"), "x6", "ab----"},           // filled with the last character
      {logical_value(true), "", "y"},
      {logical_value(false), "2", "n"},              // below 3: the stored letter, width 1
      {logical_value(true), "3", "Ano"},
      {logical_value(false), "5", "Ne   "},
      {number_value("42.5"), "", "42.5"},
      {number_value("42.5"), "8", "000042.5"},      // a written width pads with zeros
      {number_value("42.5"), "-8", "    42.5"},     // a "-" width with blanks
      {number_value("42.5"), "z8", "    42.5"},     // "z" keeps the sign as written
      {number_value("42.5"), "z-8", "000042.5"},
      {number_value("-7"), "6", "-00007"},
      {number_value("-7"), "-6", "    -7"},
      {number_value("42.5"), "l-8", "42.5    "},
      {number_value("0"), "n5", "     "},
      {number_value("0"), "nx*5", "*****"},
      {number_value("0"), "-5", "    0"},
      {number_value("1234567"), "u-12", "   1 234 567"},
      {number_value("0"), "k4", "    "},
      {number_value("12.75"), "h5", "   12"},
      {number_value("123456"), "3", "123456"},        // a longer text widens the field
  };
  FieldContext ctx;
  for (const auto& c : cases) {
    FieldFormat f = *c.spec ? format(c.spec) : FieldFormat{};
    EXPECT_EQ(format_field(c.value, f, ctx), c.field) << "spec " << c.spec;
  }
}

// With the switch off the "r" is still accepted by the parser but has no effect, while the width
// counts: "ab" is filled up to five on the right.
TEST(FormatField, AlignmentLettersNeedTheStrictSwitch) {
  FieldContext ctx;
  ctx.strict_alignment = false;
  EXPECT_EQ(format_field(text_value("ab"), format("r5"), ctx), "ab   ");
}

TEST(FormatField, NeverGrowsPastTheRoomGiven) {
  FieldContext ctx;
  ctx.max_field = 6;
  EXPECT_EQ(format_field(text_value("ab"), format("5000"), ctx).size(), 6u);
}

TEST(FieldFormatParse, RejectsWhatIsNoFormat) {
  size_t brace;
  EXPECT_FALSE(parse_field_format("5q", brace));
  EXPECT_FALSE(parse_field_format("-", brace));
  // Parsing stops at the brace and reports its index, here 1, just after the letter. What stands
  // inside the braces is not judged by this call.
  auto f = parse_field_format("C{w+1}", brace);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->centre);
  EXPECT_EQ(brace, 1u);
}

TEST_F(SubstitutionFixture, TwoQuotesAreOneQuoteAndNothingIsLookedUp) {
  EXPECT_EQ(substitute_in_text(rt, "it''s ''x''"), "it's 'x'");
}

// The quotes in the result belong to the value of "a". Those around the name were used up by the
// substitution, and "b" is not looked up although it exists.
TEST_F(SubstitutionFixture, AValueHoldingQuotesIsNotSubstitutedAgain) {
  text("a", "'b'");
  text("b", "B");
  EXPECT_EQ(substitute_in_text(rt, "[a]='a'"), "[a]='b'");
}

// The second pass takes only a quoted plain name: 'a' gives 'b', which gives B. A call or an
// expression that arrives inside a value stays as it is, quotes included.
TEST_F(SubstitutionFixture, DoubleSubstitutionShowsNamedVariablesButNeverEvaluatesData) {
  rt.subst.double_substitution = true;
  text("a", "'b'");
  text("b", "B");
  text("call", "'f(1)' 'b+1'");
  text("self", "'self'");
  EXPECT_EQ(substitute_in_text(rt, "'a'"), "B");
  EXPECT_EQ(substitute_in_text(rt, "'call'"), "'f(1)' 'b+1'");
  EXPECT_EQ(substitute_in_text(rt, "'self'"), "'self'");  // stops, does not loop
}

// The failure leaves by an exception, so the option has to be put back on that way out too. The
// marking variant meets the same unknown name but returns a fixed text instead of throwing, and
// leaves no abort pending.
TEST_F(SubstitutionFixture, AnUnknownNameFailsWithTheMessagesAndRestoresTheOption) {
  try {
    substitute_in_text(rt, "x 'nic' y");
    FAIL() << "no failure";
  } catch (const Unwind& u) {
    EXPECT_TRUE(u.reported);
  }
  EXPECT_NE(host.messages.find("nic"), std::string::npos);
  EXPECT_TRUE(rt.substitution_on);
  EXPECT_EQ(substitute_or_mark(rt, "'nic'"), substitution_failed_text);
  EXPECT_EQ(rt.regs.abort_state, 0);
}

// With n = 4, n*2+1 gives 9. Positions count from 1 and include both ends, so [2,4] picks "bcd".
// [5] picks "e", which %3 fills to three places, and %{n} takes its width from the variable and
// cuts to "abcd".
TEST_F(SubstitutionFixture, ExpressionsAndSelectionsInsideQuotes) {
  number("n", "4");
  text("s", "abcdef");
  EXPECT_EQ(substitute_in_text(rt, "'n*2+1' 's[2,4]' 's[5]%3' 's%{n}'"), "9 bcd e   abcd");
}

// The semicolon inside the double quotes does not end the statement, since 'w' after it is still
// replaced. The semicolon and comma that came in with the value of "v" are marked as data, which
// tells them from the real statement end at "; ;".
TEST_F(SubstitutionFixture, TheLineIsSubstitutedToTheStatementEndAndValuesBecomeData) {
  text("v", "1; .beep, 2");
  text("w", "W");
  rt.line.set("x = 'v' + \"a;'w'\"; ;'w'");
  substitute_current_statement(rt);
  EXPECT_EQ(rt.line.text, "x = 1; .beep, 2 + \"a;W\"; ;'w'");  // the second statement waits
  size_t semicolon = rt.line.text.find(';');
  EXPECT_TRUE(rt.line.in_data(semicolon));
  EXPECT_TRUE(rt.line.in_data(rt.line.text.find(',')));
  EXPECT_FALSE(rt.line.in_data(rt.line.text.find("; ;")));
}

TEST_F(SubstitutionFixture, ASubstitutedStatementIsNotSubstitutedAgainByItsHandler) {
  text("q", "it's");
  rt.line.set(".test q, 'q'");
  rt.regs.group = kw::test.group;
  rt.regs.code = kw::test.code;
  // Offset 6 is the first character after ".test ", where the operands begin.
  rt.line.stmt = 6;
  substitute_before_statement(rt);
  EXPECT_EQ(rt.line.text, ".test q, it's");
  EXPECT_EQ(substitute_in_text(rt, "it's"), "it's");  // no lookup of "s"
}

// Only the backslash directly before the closing quote is doubled; the one after "c:" stays
// single. With the compatibility option off the value goes in unchanged.
TEST_F(SubstitutionFixture, ABackslashBeforeAClosingDoubleQuoteIsDoubled) {
  text("p", "c:\\dir\\");
  EXPECT_EQ(substitute_in_text(rt, "\"'p'\""), "\"c:\\dir\\\\\"");
  rt.options.compat.backslash = false;
  EXPECT_EQ(substitute_in_text(rt, "\"'p'\""), "\"c:\\dir\\\"");
}

// The four characters "y = " and a field of 5000 would make 5004, so the field is cut to whatever
// the line still has room for.
TEST_F(SubstitutionFixture, TheLineNeverGrowsPastItsCapacity) {
  text("s", "x");
  rt.line.set("y = 's%5000'");
  substitute_current_statement(rt);
  EXPECT_EQ(rt.line.text.size(), line_max_chars);
}

}  // namespace
}  // namespace sestava
