#include "runtime/variables.h"

#include <gtest/gtest.h>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "error_of.h"

namespace sestava {
namespace {

std::array<int16_t, 4> groups(const NumberBytes& b) {
  std::array<int16_t, 4> g{};
  // Each group is stored low byte first, so the bytes FB FF make 0xFFFB, which as a signed 16-bit
  // number is -5.
  for (int i = 0; i < 4; ++i) g[size_t(i)] = int16_t(b[size_t(2 * i)] | b[size_t(2 * i + 1)] << 8);
  return g;
}

TEST(VariableArea, NumbersInStorageForm) {
  EXPECT_EQ(groups(number_from_int(-5)), (std::array<int16_t, 4>{-1, -1, -1, -5}));
  EXPECT_EQ(number_to_int(number_from_int(-5)), -5);
  // Too large for one signed 16-bit group, so the value has to be put together from several, each
  // with its sign.
  EXPECT_EQ(number_to_int(number_from_int(-100010005)), -100010005);
  NumberBytes half = to_bytes(*parse_decimal("0.5"));
  EXPECT_EQ(groups(half), (std::array<int16_t, 4>{0, 0, 0, 5}));
  // The ninth byte counts decimal places: 0.5 is stored as 5 with one place.
  EXPECT_EQ(half[8], 1);
  EXPECT_EQ(number_to_int(half), 0);  // the fraction is dropped, 0.5 is not 5
}

// Places remembered by the interpreter hold an offset found by `find` for as
// long as the generation stays: every change that can move a record or give
// it another type must change it, writes of a value in place must not.
TEST(VariableArea, GenerationChangesWhenRecordsMoveOrChangeType) {
  struct Step {
    const char* what;
    void (*run)(VariableArea&);
    bool changes;
  };
  const Step steps[] = {
      {"number written in place", [](VariableArea& v) { v.set_number("n", number_from_int(7)); }, false},
      {"logical written in place", [](VariableArea& v) { v.set_logical("l", true); }, false},
      {"value rewritten at its offset",
       [](VariableArea& v) { v.write_number_value_at(v.value_offset(v.find("n")->offset), number_from_int(8)); },
       false},
      {"system number", [](VariableArea& v) { v.set_system_number(SysVar::strlen_, number_from_int(3)); }, false},
      {"new variable", [](VariableArea& v) { v.set_number("m", number_from_int(1)); }, true},
      // "1234567" as a short string takes the 9 bytes of a number's value.
      {"same size, another type", [](VariableArea& v) { v.set_string("n", "1234567"); }, true},
      {"erased", [](VariableArea& v) { v.erase_name("m"); }, true},
      // An empty scope hides nothing; closed again, the area is as it was.
      {"scope opened", [](VariableArea& v) { v.push_scope(false); }, false},
      {"local made", [](VariableArea& v) { v.set_number("x", number_from_int(1)); }, true},
      {"scope closed", [](VariableArea& v) { v.pop_scope(); }, true},
      {"erased by prefix", [](VariableArea& v) { v.erase_prefix("l"); }, true},
      {"reset", [](VariableArea& v) { v.reset(); }, true},
  };
  VariableArea v;
  v.set_number("n", number_from_int(1));
  v.set_logical("l", false);
  for (const Step& s : steps) {
    uint64_t before = v.generation();
    s.run(v);
    EXPECT_EQ(v.generation() != before, s.changes) << s.what;
  }
  auto f = v.find("n");
  EXPECT_FALSE(f);
}

// A procedure's scope closes on the generation it opened at, so that the
// caller's places stay found across calls, but only while the caller's
// records stayed put; and a place found inside one call is never taken for
// one of the next call, whose locals may lie elsewhere.
TEST(VariableArea, ClosingAScopeBringsBackItsGenerationOnlyWhenTheCallerKeptItsRecords) {
  VariableArea v;
  v.set_number("i", number_from_int(1));
  const uint64_t caller = v.generation();

  v.push_scope(false);
  v.set_number("a", number_from_int(2));
  const uint64_t first_call = v.generation();
  v.set_number("i", number_from_int(5));  // written in place in the caller's scope
  v.pop_scope();
  EXPECT_EQ(v.generation(), caller);

  v.push_scope(false);
  v.set_string("b", "text");  // another local where "a" lay
  EXPECT_NE(v.generation(), first_call);
  EXPECT_NE(v.generation(), caller);
  v.pop_scope();
  EXPECT_EQ(v.generation(), caller);

  struct Change {
    const char* what;
    void (*run)(VariableArea&);
  };
  const Change outer_changes[] = {
      {"caller's variable made", [](VariableArea& v) {
         v.global_assignments = true;
         v.set_number("g", number_from_int(3));
         v.global_assignments = false;
       }},
      {"caller's variable erased", [](VariableArea& v) { v.erase_name("i"); }},
      {"caller's variable changes type", [](VariableArea& v) { v.set_string("i", "now a text"); }},
  };
  for (const Change& c : outer_changes) {
    VariableArea w;
    w.set_number("i", number_from_int(1));
    w.set_number("j", number_from_int(1));
    const uint64_t before = w.generation();
    w.push_scope(false);
    w.set_number("a", number_from_int(2));
    const uint64_t inside = w.generation();
    c.run(w);
    const uint64_t changed = w.generation();
    w.pop_scope();
    EXPECT_NE(w.generation(), before) << c.what;
    EXPECT_NE(w.generation(), inside) << c.what;
    EXPECT_NE(w.generation(), changed) << c.what;
  }

  // A scope that shares its caller's variables makes them in the caller's scope.
  VariableArea w;
  w.set_number("i", number_from_int(1));
  const uint64_t before = w.generation();
  w.push_scope(true);
  w.set_number("made_for_caller", number_from_int(1));
  w.pop_scope();
  EXPECT_NE(w.generation(), before);
  EXPECT_TRUE(w.find("made_for_caller"));
}

TEST(VariableArea, ShortStringsKeepTheirCapacity) {
  VariableArea v;
  v.set_string("s", "0123456789");
  auto f = v.find("s");
  ASSERT_TRUE(f);
  size_t size10 = v.record_size(f->offset);
  v.set_string("s", "abcde");
  // A shorter value leaves the record at the size made for ten characters, so nothing behind it
  // has to move. Twelve characters no longer fit, and the record grows.
  EXPECT_EQ(v.record_size(v.find("s")->offset), size10);
  EXPECT_EQ(v.string_at(v.find("s")->offset), "abcde");
  v.set_string("s", "abcdefghijkl");
  EXPECT_GT(v.record_size(v.find("s")->offset), size10);
  std::string long_text(130, 'x');
  v.set_string("l", long_text);
  f = v.find("l");
  EXPECT_EQ(v.string_at(f->offset), long_text);
  EXPECT_EQ(v.record_size(f->offset), 1 + 4 + 130u);  // n + 4 + L: 2-byte length, no capacity byte
}

TEST(VariableArea, ScopesHideNothingAndEraseByPrefix) {
  VariableArea v;
  v.set_logical("x", true);
  v.set_logical("x1", true);
  v.set_logical("xyz", false);
  v.set_logical("y", true);
  // The name "x" itself counts as having the prefix, so x, x1 and xyz go and y stays.
  EXPECT_EQ(v.erase_prefix("x"), 3u);
  EXPECT_FALSE(v.find("x"));
  EXPECT_FALSE(v.find("xyz"));
  EXPECT_TRUE(v.find("y"));
  v.push_scope(false);
  EXPECT_TRUE(v.find("y"));  // outer variables stay visible
  v.set_logical("local", true);
  v.set_logical("y", false);  // assigns the outer one
  v.pop_scope();
  EXPECT_FALSE(v.find("local"));
  // The value false set inside the scope is still there after the scope closes, which shows that
  // no local copy of y was made.
  EXPECT_FALSE(v.logical_at(v.find("y")->offset));
}

TEST(VariableArea, SavedScopeRoundTripsAndBadFilesAreRefused) {
  VariableArea v;
  v.set_string("jmeno", "Novák");
  v.set_number("n", number_from_int(42));
  std::string saved = v.save_scope();
  VariableArea w;
  ASSERT_EQ(w.load_scope(saved, false), VariableArea::LoadError::none);
  EXPECT_EQ(w.string_at(w.find("jmeno")->offset), "Novák");
  EXPECT_EQ(number_to_int(w.number_at(w.find("n")->offset)), 42);

  // The damaged copies are a file cut short, a record of a type that may not be loaded, an unknown
  // type, and a single byte that cannot hold a record.
  std::string truncated = saved.substr(0, saved.size() - 6);
  std::string file_record = saved;
  // The type byte follows one leading byte and the five letters of the name, which puts it at
  // offset 6. This relies on jmeno being the first variable saved.
  file_record[1 + 5] = char(VarType::file);  // "jmeno" becomes an open file
  std::string bad_type = saved;
  bad_type[1 + 5] = 42;
  for (const std::string& bad : {truncated, file_record, bad_type, std::string("\x01")}) {
    VariableArea z;
    // Set before the load so that a refused file can be seen to leave the existing variables
    // alone.
    z.set_logical("kept", true);
    EXPECT_NE(z.load_scope(bad, false), VariableArea::LoadError::none);
    EXPECT_TRUE(z.find("kept"));  // nothing half-loaded
  }
}

TEST(VariableArea, ArraysRefuseOverflowingBounds) {
  VariableArea v;
  EXPECT_TRUE(v.create_array("a", VarType::array_number, {3, 4}, 9));
  // The product is 2^48 elements. In 32-bit arithmetic 65536 * 65536 already wraps to 0, so an
  // unchecked product would look small.
  EXPECT_FALSE(v.create_array("b", VarType::array_number, {65536, 65536, 65536}, 9));
  // Only 2^11 = 2048 elements, but eleven bounds.
  EXPECT_FALSE(v.create_array("c", VarType::array_number, std::vector<uint32_t>(11, 2), 9));
  auto info = v.array_info(v.find("a")->offset);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->bounds, (std::vector<uint32_t>{3, 4}));
}

// Every way a record leaves the area takes its element block with it, and a
// block number given back is taken again without sharing storage.
TEST(VariableArea, ArrayBlocksGoWithTheirRecords) {
  struct Way {
    const char* what;
    void (*drop)(VariableArea&);
  };
  const Way ways[] = {
      {"scope of the procedure ends", [](VariableArea& v) { v.pop_scope(); }},
      {"erased by name", [](VariableArea& v) { v.erase_name("pole"); }},
      {"erased by prefix", [](VariableArea& v) { v.erase_prefix("po"); }},
      {"scope erased", [](VariableArea& v) { v.erase_scope_variables(); }},
      {"erased from an offset inside the record",
       [](VariableArea& v) { v.erase_to(v.find("pole")->offset + 3); }},
      {"replaced by a number", [](VariableArea& v) { v.set_number("pole", number_from_int(1)); }},
      {"replaced by a smaller array",
       [](VariableArea& v) { v.create_array("pole", VarType::array_logical, {1}, 1); }},
      {"scope replaced by a loaded file",
       [](VariableArea& v) { ASSERT_EQ(v.load_scope(std::string(4, '\0'), false), VariableArea::LoadError::none); }},
  };
  for (const Way& w : ways) {
    VariableArea v;
    v.set_number("stale", number_from_int(5));
    v.push_scope(false);
    v.set_number("pred", number_from_int(1));  // the cut from an offset keeps it
    ASSERT_TRUE(v.create_array("pole", VarType::array_number, {1000, 100}, 9));
    EXPECT_EQ(v.array_block_bytes(), 900000u) << w.what;
    w.drop(v);
    EXPECT_LE(v.array_block_bytes(), 1u) << w.what;
    EXPECT_LE(v.array_block_count(), 1u) << w.what;
  }

  VariableArea v;
  ASSERT_TRUE(v.create_array("a", VarType::array_number, {2}, 9));
  ASSERT_TRUE(v.create_array("b", VarType::array_number, {2}, 9));
  v.erase_name("a");
  ASSERT_TRUE(v.create_array("c", VarType::array_number, {2}, 9));
  NumberBytes seven = number_from_int(7);
  v.set_array_element(v.find("c")->offset, 1, std::string_view(reinterpret_cast<const char*>(seven.data()), 9));
  EXPECT_EQ(v.array_element(v.find("b")->offset, 1), std::string(9, '\0'));
  EXPECT_EQ(v.array_block_count(), 2u);
}

// The header names the element block in 16 bits: the array that would need
// a 65,536th block is refused instead of sharing the first one's storage.
TEST(VariableArea, ArraysStopWhenEveryBlockNumberIsTaken) {
  VariableArea v;
  for (size_t i = 0; i < array_block_limit; ++i)
    ASSERT_TRUE(v.create_array("a" + std::to_string(i), VarType::array_logical, {1}, 1)) << i;
  v.set_array_element(v.find("a0")->offset, 0, "y");
  EXPECT_EQ(testing::error_of([&] { v.create_array("navic", VarType::array_logical, {1}, 1); }),
            errors::variable_memory_full);
  EXPECT_FALSE(v.find("navic"));
  // One given back makes room for exactly one more, with storage of its own.
  v.erase_name("a7");
  ASSERT_TRUE(v.create_array("navic", VarType::array_logical, {1}, 1));
  EXPECT_EQ(v.array_element(v.find("navic")->offset, 0), "n");
  EXPECT_EQ(v.array_element(v.find("a0")->offset, 0), "y");
}

// An array named without indices stands for the element last read or
// written, kept in its record.
TEST(VariableArea, ArrayRecordKeepsTheCurrentElement) {
  VariableArea v;
  ASSERT_TRUE(v.create_array("p", VarType::array_logical, {3}, 1));
  size_t at = v.find("p")->offset;
  EXPECT_EQ(v.array_current_element(at), "n");
  v.set_array_element(at, 2, "y");
  EXPECT_EQ(v.array_current_element(at), "y");
  v.array_element(at, 0);
  EXPECT_EQ(v.array_current_element(at), "n");
}

// A string holds at most 32,767 characters: one more is refused, and the old
// value stays.
TEST(VariableArea, TextPastItsLengthIsRefusedNotCut) {
  VariableArea v;
  v.set_string("s", std::string(string_max_length, 'x'));
  EXPECT_EQ(v.string_at(v.find("s")->offset).size(), string_max_length);
  EXPECT_EQ(testing::error_of([&] { v.set_string("s", std::string(string_max_length + 1, 'y')); }),
            errors::variable_memory_full);
  EXPECT_EQ(v.string_at(v.find("s")->offset), std::string(string_max_length, 'x'));
}

}  // namespace
}  // namespace sestava
