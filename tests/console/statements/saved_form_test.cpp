/*
 * Checks that a form written to bytes is read back with its state, and that bytes which do not add
 * up are refused. The tests start from the same sample form: write_saved_form turns it into a
 * block of fixed size, and read_saved_form turns that block into a form or gives an empty result.
 * The reader also takes a callback that decides whether a saved position fits the command file, so
 * bytes and positions can be tested apart.
 */
#include "console/statements/saved_form.h"

#include <gtest/gtest.h>

namespace sestava {
namespace {

// A form of two items, the second named and started at its `.ba^`, over a
// record table, in the middle of a run.
FormSlot sample_form() {
  FormSlot f;
  FormItem a;
  a.place = {1, 2, 0, 10};
  a.statement = a.start = 100;
  a.after = 120;
  FormItem b;
  b.place = {3, 20, 4, 6};
  b.start = 130;
  b.statement = 150;
  b.after = 170;
  b.name = "druha";
  b.loop_depth = 2;
  // The second item starts at 130, before its own statement at 150, so a reader that mixed up the
  // two positions would be caught.
  f.items = {a, b};
  f.defined = f.running = true;
  f.current = 1;
  f.leave_to = 200;
  f.auto_keys = -3;
  f.attrs = {112, 113, 114, 115, 31};
  f.last = {13, 4, 2, true, false, true, true};
  f.table = std::make_unique<RecordTable>();
  f.table->relation = "osoby";
  f.table->rows_per_record = 2;
  f.table->current_row = 3;
  f.table->row_records = {5, 6, 7, 8};
  return f;
}

// Accepts each position, so that a refusal in the tests using it comes from the bytes alone.
bool any_position(long, SavedPosition) { return true; }

TEST(SavedForm, ComesBackAsSavedWithoutTheRecordCache) {
  const std::string bytes = write_saved_form(sample_form());
  ASSERT_EQ(bytes.size(), saved_form_size);
  auto f = read_saved_form(bytes, any_position);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->items.size(), 2u);
  EXPECT_EQ(f->items[1].name, "druha");
  EXPECT_EQ(f->items[1].start, 130);
  EXPECT_EQ(f->items[1].statement, 150);
  // The centre is the column plus 4 plus half the width: 20 + 4 + 6 / 2 = 27.
  EXPECT_EQ(f->items[1].place.centre(), 20 + 4 + 3);
  EXPECT_EQ(f->items[1].loop_depth, 2);
  EXPECT_TRUE(f->running);
  EXPECT_EQ(f->current, 1);
  EXPECT_EQ(f->auto_keys, -3);
  EXPECT_EQ(f->attrs[4], 31);
  EXPECT_TRUE(f->last.changed && f->last.by_key && !f->last.past_last);
  ASSERT_TRUE(f->table);
  EXPECT_EQ(f->table->relation, "osoby");
  EXPECT_EQ(f->table->current_row, 3);
  // The rows' records are read again from the relation, never from the file.
  EXPECT_EQ(f->table->row_records, std::vector<uint32_t>(4, 0));
  EXPECT_FALSE(f->table->condition);
}

TEST(SavedForm, DamagedFilesAreRefused) {
  const std::string good = write_saved_form(sample_form());
  struct Case {
    const char* what;
    size_t at;
    char byte;
  };
  // The offsets follow the saved layout and must move with it. Items begin at byte 72 and take 44
  // bytes each, so 72 + 44 + 18 = 134 lies in the second item, the one with a name.
  const Case cases[] = {
      {"more items than a form holds", 2, char(100)},
      {"a current item past the last", 0, char(2)},
      {"a running flag that is no flag", 5, char(7)},
      {"counters that disagree with the state", 72 + 4400 + 4, char(0)},
      {"an item of no width", 72 + 44 + 18, char(0)},
      {"a name with a control byte", 72 + 44 + 20, char(1)},
      {"a record row past the table", 34, char(9)},
      {"a relation name with a blank inside", 21, ' '},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    bad[c.at] = c.byte;
    // Letters on both sides put the blank within the name, not at its end.
    if (c.at == 21) bad[20] = 'x', bad[22] = 'y';
    EXPECT_FALSE(read_saved_form(bad, any_position)) << c.what;
  }
  EXPECT_FALSE(read_saved_form(good.substr(0, saved_form_size - 1), any_position)) << "cut short";
  EXPECT_FALSE(read_saved_form(good + "x", any_position)) << "too long";
}

// Positions must name the right statements of the running command file.
TEST(SavedForm, PositionsTheSourceDoesNotHoldAreRefused) {
  const std::string bytes = write_saved_form(sample_form());
  // Refuses one position in one role only; the same number in another role still passes.
  auto refuse = [&bytes](long refused, SavedPosition kind) {
    return read_saved_form(bytes, [=](long p, SavedPosition k) { return !(p == refused && k == kind); });
  };
  // No position of the sample is 999, so this read succeeds and shows that the refusals below come
  // from the position named.
  EXPECT_TRUE(refuse(999, SavedPosition::item_statement));
  EXPECT_FALSE(refuse(150, SavedPosition::item_statement));
  EXPECT_FALSE(refuse(130, SavedPosition::item_start));
  EXPECT_FALSE(refuse(200, SavedPosition::line_start));
}

}  // namespace
}  // namespace sestava
