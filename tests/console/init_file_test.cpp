/*
 * Feeds settings text to read_init_file and read_key_settings and checks the fields they fill,
 * along with the suffix and search order used to find the file. The main sample holds its sections
 * in order: colours, user colours and pairs, the screen, print and option lines, three key label
 * tables, then directories. The screen, print and option lines are read by column, so at_columns
 * builds them. Short texts ending in a slash line leave later sections at their defaults.
 */
#include "console/init_file.h"

#include <gtest/gtest.h>

#include <set>

namespace sestava::console {
namespace {

// A screen line with settings at their columns (1-based).
std::string at_columns(std::initializer_list<std::pair<int, std::string>> parts) {
  // Text replaces as many blanks as it is long, so a part does not shift the ones after it; each
  // must fit within the 70 cells.
  std::string line(70, ' ');
  for (auto& [c, text] : parts) line.replace(size_t(c - 1), text.size(), text);
  return line;
}

const std::string sample =
    ".; colours\n"
    "7\n"
    "31\n"
    "$12=99\n"
    "112\n"
    ":::\n"
    "0,0,0, 63,0,0, 0,63,0\n"
    "14!\n"
    "10,20,30,40,50,60-a 1,2,3,4,5,6\n"
    "7,8,9,10,11,12/\n"
    "\n" +
    at_columns({{1, "VCW13"}, {7, "C"}, {18, "64"}, {25, "MAX"}, {37, "+DX25"}, {45, "X90"}, {57, "017"}}) + "\n" +
    at_columns({{1, "+"}, {22, "-FO12"}}) + "\n" +
    "\n" +
    at_columns({{1, "+"}, {4, "!"}, {21, "6"}, {31, "!"}, {41, "35"}, {45, "3"}, {61, "+"}}) + ":: kn vl=3\n" +
    "315,316,317\n"
    "<Zpět,>Dál,#skryté,^Nahoru,a very long label that is cut\n"
    "1,2\n"
    "a,b\n"
    "3\n"
    "c\n"
    "no quote here\n"
    "\"\"\n"
    "\"/opt/app/cmd/\"\n"
    "\"/opt/app/sys\"\n";

TEST(InitFile, ReadsAllSections) {
  InitSettings s = read_init_file(sample, 0, init_colour_entries, "/etc/app/");
  // Colours: "$12=" sets entry 12 without moving the running position.
  EXPECT_EQ(s.colours[0], 7);
  EXPECT_EQ(s.colours[1], 31);
  EXPECT_EQ(s.colours[2], 112);
  EXPECT_EQ(s.colours[12], 99);
  // The three running entries count; the one set by number does not.
  EXPECT_EQ(s.colour_count, 3);
  EXPECT_FALSE(s.colour_given[3]);
  EXPECT_EQ(s.user_colour_count, 3);
  EXPECT_EQ(s.user_colours[1], (Rgb{63, 0, 0}));
  ASSERT_EQ(s.user_pairs.size(), 3u);
  EXPECT_EQ(s.user_pairs[0].fg, (Rgb{10, 20, 30}));
  EXPECT_EQ(s.user_pairs[0].bg, (Rgb{40, 50, 60}));
  EXPECT_EQ(s.user_pairs[0].attribute, 'a');
  EXPECT_EQ(s.user_pairs[2].bg, (Rgb{10, 11, 12}));
  // Screen line.
  EXPECT_EQ(s.adapter, 3);
  EXPECT_EQ(s.colour_scheme, 1);
  EXPECT_EQ(s.graphics, 'W');
  EXPECT_EQ(s.screen_mode, 1);  // the graphic-text mode reads 13 as 1
  EXPECT_EQ(s.layout, 'C');
  EXPECT_EQ(s.memory_units, 64);
  EXPECT_TRUE(s.start_maximised);
  EXPECT_TRUE(s.fixed_size);
  EXPECT_TRUE(s.fixed_variant);
  EXPECT_TRUE(s.fix_rows_later);
  EXPECT_TRUE(s.fix_columns_later);
  EXPECT_EQ(s.fixed_rows, 25);
  EXPECT_EQ(s.fixed_columns, 90);
  // The field is read as octal, like the literal here: 017 is 15.
  EXPECT_EQ(s.default_attribute, 017);
  // Print line.
  EXPECT_TRUE(s.print_wait_long);
  EXPECT_EQ(s.print_fo, "FO12");
  // Option line: the part after "::" is options, its columns blank.
  EXPECT_EQ(s.flags[8], 1);
  // A plus reads as 1 and an exclamation mark as 2.
  EXPECT_EQ(s.flags[9], 2);
  EXPECT_EQ(s.flags[18], 2);  // column 31
  EXPECT_EQ(s.flags[43], 1);
  EXPECT_EQ(s.flags[33], 0);
  EXPECT_EQ(s.decimal_groups, 6);
  EXPECT_EQ(s.frame_style, 2);
  EXPECT_TRUE(s.alternative_frames);
  EXPECT_EQ(s.second_style, 4);
  EXPECT_EQ(s.caret_size, 3);
  EXPECT_EQ(s.two_letter_options, (std::vector<std::string>{"kn", "vl=3"}));
  // Key label tables.
  EXPECT_EQ(s.key_labels[0].keys, (std::vector<KeyCode>{315, 316, 317}));
  // The number of keys does not limit the labels: three keys, five labels.
  ASSERT_EQ(s.key_labels[0].labels.size(), 5u);
  EXPECT_EQ(s.key_labels[0].labels[0], "\x1bZpět");
  // The literal is split because D is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(s.key_labels[0].labels[1], "\x1a" "Dál");
  // The leading # sets no_room and is not kept in the label.
  EXPECT_TRUE(s.key_labels[0].no_room[2]);
  EXPECT_EQ(s.key_labels[0].labels[2], "skryté");
  EXPECT_EQ(s.key_labels[0].labels[4].size(), 18u);
  EXPECT_EQ(s.key_labels[2].keys, (std::vector<KeyCode>{3}));
  // Directories: an empty home keeps the init file's directory.
  EXPECT_EQ(s.home_dir, "/etc/app/");
  // A trailing slash is removed and a semicolon added, so paths written with and without the slash
  // end alike.
  EXPECT_EQ(s.command_path, "/opt/app/cmd;");
  EXPECT_EQ(s.system_path, "/opt/app/sys;");
}

TEST(InitFile, ColourEntryLimits) {
  std::string many;
  // 51 entries are one more than the default table takes, while the larger table holds them.
  for (int i = 0; i < 51; ++i) many += "7\n";
  EXPECT_TRUE(read_init_file(many + "/\n").too_many_colours);
  EXPECT_FALSE(read_init_file(many + "/\n", 1, initx_colour_entries).too_many_colours);
  // "$NN=" takes 00..99; entries beyond this read's table are dropped.
  InitSettings s = read_init_file("$49=1\n$50=2\n$99=3\n/\n");
  EXPECT_TRUE(s.colour_given[49]);
  EXPECT_FALSE(s.colour_given[50]);
  InitSettings x = read_init_file("$99=3\n/\n", 1, initx_colour_entries);
  EXPECT_EQ(x.colours[99], 3);
}

// Found by fuzzing: a colour component of 36 digits overflowed while it
// was read; it is the largest component, 255.
TEST(InitFile, OverlongPairComponentSaturates) {
  InitSettings s = read_init_file("7!\n1,2,3,4,5," + std::string(36, '8') + "/\n");
  ASSERT_EQ(s.user_pairs.size(), 1u);
  EXPECT_EQ(s.user_pairs[0].bg, (Rgb{4, 5, 255}));
}

TEST(InitFile, MissingSectionsKeepDefaults) {
  InitSettings s = read_init_file("7\n/\n");
  EXPECT_EQ(s.screen_mode, 0);
  EXPECT_FALSE(s.home_given);
  EXPECT_FALSE(s.key_labels[0].given);
  EXPECT_EQ(s.decimal_groups, 4);
}

TEST(InitFile, SuffixAndSearchOrder) {
  // A known width gives its tenth in three digits: 640 is 064, 1024 is 102. 1920 is not among them
  // and gives no suffix.
  EXPECT_EQ(init_file_suffix(640), "064");
  EXPECT_EQ(init_file_suffix(800), "080");
  EXPECT_EQ(init_file_suffix(1024), "102");
  EXPECT_EQ(init_file_suffix(1280), "128");
  EXPECT_EQ(init_file_suffix(1600), "160");
  EXPECT_EQ(init_file_suffix(1920), "");
  std::set<std::string> files;
  // files is captured by reference, so the next search sees each insert below. Files are added
  // from the least to the most preferred: init4w, init5w, then init5w with a suffix; the name
  // outranks the directory.
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  EXPECT_FALSE(find_init_file(1024, "/h", "/c", "/p", exists));
  files = {"/p/init4w"};
  EXPECT_EQ(find_init_file(1024, "/h", "/c", "/p", exists), "/p/init4w");
  files.insert("/h/init4w");
  EXPECT_EQ(find_init_file(1024, "/h", "/c", "/p", exists), "/h/init4w");
  files.insert("/h/init5w");
  EXPECT_EQ(find_init_file(1024, "/h", "/c", "/p", exists), "/h/init5w");
  files.insert("/c/init5w");
  EXPECT_EQ(find_init_file(1024, "/h", "/c", "/p", exists), "/c/init5w");
  files.insert("/h/init5w.102");
  EXPECT_EQ(find_init_file(1024, "/h", "/c", "/p", exists), "/h/init5w.102");
  EXPECT_EQ(find_init_file(1920, "/h", "/c", "/p", exists), "/c/init5w");
}

TEST(KeySettings, SectionsInOrder) {
  // Each section runs to its slash line. vst gets 25 codes, 100 to 124, of which 21 are kept. xyz
  // stands where the table editor's section is expected, and its codes are skipped so that erad is
  // still found.
  std::string text = "edi\n1\n2\n/\nvst\n";
  for (int i = 0; i < 25; ++i) text += std::to_string(100 + i) + "\n";  // beyond the table's 21
  text += "/\nxyz\n9\n/\nerad\n331\n/\n";
  KeySettings k = read_key_settings(text);
  EXPECT_EQ(k.editor, (std::vector<KeyCode>{1, 2}));
  ASSERT_TRUE(k.form);
  EXPECT_EQ(k.form->size(), 21u);
  EXPECT_FALSE(k.table_editor) << "a section whose name does not match is skipped";
  EXPECT_EQ(k.line_editor, (std::vector<KeyCode>{331}));
  // The text ends before a list section, so list stays unset.
  EXPECT_FALSE(k.list);
}

}  // namespace
}  // namespace sestava::console
