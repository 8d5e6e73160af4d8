#include "console/pull_down_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace sestava::console {
namespace {

const std::vector<std::string> sample = {
    "\"Soubor\",+",
    "  \"Nový\",,SN,CSN",
    "  \"Další\",+,DA,,\"r2,et\",\"Titul\",\"Dole\"",
    "    \"Jedna\",,J1",
    "  \"Konec\",*,KO",
    ".; a comment",
    "",
    "\"Nápověda\",,NApomoc <* the rest is ignored",
};

PullDownMenu compiled() {
  MenuDefinitionError e;
  auto m = compile_menu_definition(sample, nullptr, e);
  EXPECT_TRUE(m) << e.number << " line " << e.line;
  return m ? *m : PullDownMenu{};
}

TEST(PullDownMenu, CompilesLevelsFieldsAndMarks) {
  PullDownMenu m = compiled();
  ASSERT_EQ(m.items.size(), 6u);
  ASSERT_EQ(m.bar, (std::vector<int>{0, 5}));
  EXPECT_EQ(m.items[0].children, (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(m.items[0].preselected);  // the first line's item always
  EXPECT_EQ(m.items[1].code, "SN");
  EXPECT_EQ(m.items[1].key, 0x184u);   // Ctrl+Page Up
  // A submenu below the bar gets a blank before and the submenu mark after.
  EXPECT_EQ(m.items[2].caption, " Další\x10");
  EXPECT_EQ(m.items[2].title, "Titul");
  EXPECT_EQ(m.items[2].style[list_byte::frame], 0x2F);
  EXPECT_EQ(m.items[2].style[list_byte::markable], 1);
  EXPECT_TRUE(m.items[4].preselected);
  EXPECT_EQ(m.items[5].code, "NA");
  EXPECT_EQ(m.items[5].prefix, "pomoc");
  // First-level submenus are left on Left and Right to their neighbours.
  EXPECT_EQ(m.items[0].style[list_byte::leave_edges], list_edge::left | list_edge::right);
}

TEST(PullDownMenu, DefinitionErrors) {
  struct Case {
    std::vector<std::string> lines;
    int number, line;
  };
  const Case cases[] = {
      {{"Soubor"}, 187, 1},
      {{"\"Soubor"}, 188, 1},
      {{"\"A\",x"}, 189, 1},
      {{"\"A\" junk"}, 189, 1},
      {{"\"A\",,0123456789012345678901234567890123"}, 190, 1},
      {{"\"A\",,AB,Q"}, 191, 1},
      {{"\"A\",,AB,ABCD"}, 191, 1},
      {{"\"A\",,AB,XYZ"}, 191, 1},
      {{"\"A\",+,AB,,zz"}, 192, 1},
      {{"\"A\",+", "      \"B\""}, 193, 2},
      {{"\"A\"", "  \"B\""}, 193, 2},  // deeper than an item without "+"
      {{"\"A\",,,,,\"t\",\"l\",x"}, 189, 1},
  };
  for (const Case& c : cases) {
    MenuDefinitionError e;
    EXPECT_FALSE(compile_menu_definition(c.lines, nullptr, e)) << c.lines[0];
    EXPECT_EQ(e.number, c.number) << c.lines.back();
    EXPECT_EQ(e.line, c.line) << c.lines.back();
  }
}

TEST(PullDownMenu, CompiledFileRoundTrip) {
  PullDownMenu m = compiled();
  m.items[3].marked = true;
  const std::string file = write_compiled_menu(m);
  auto back = read_compiled_menu(file);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->items.size(), m.items.size());
  for (size_t i = 0; i < m.items.size(); ++i) {
    EXPECT_EQ(back->items[i].caption, m.items[i].caption);
    EXPECT_EQ(back->items[i].children, m.items[i].children);
    EXPECT_EQ(back->items[i].code, m.items[i].code);
    EXPECT_EQ(back->items[i].marked, m.items[i].marked);
    EXPECT_EQ(back->items[i].style, m.items[i].style);
  }
  EXPECT_EQ(write_compiled_menu(*back), file);
}

void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Where the item records of a compiled file start (offsets in the store).
std::vector<uint32_t> record_offsets(const std::string& file) {
  std::vector<uint32_t> at;
  for (size_t pos = 4; pos < file.size();) {
    at.push_back(uint32_t(pos - 4));
    pos += pull_down_record_size + (uint8_t(file[pos + 42]) | uint8_t(file[pos + 43]) << 8);
  }
  return at;
}

// Damaged files: each is refused, none loops.
std::vector<std::pair<std::string, std::string>> damaged_files() {
  const std::string good = write_compiled_menu(compiled());
  std::vector<std::pair<std::string, std::string>> out;
  out.push_back({"truncated", good.substr(0, good.size() - 5)});
  std::string longer = good + "x";
  out.push_back({"length_not_size", longer});
  const std::vector<uint32_t> at = record_offsets(good);
  std::string cyclic = good;
  put32(cyclic, 4 + at[4] + 30, at[1]);  // the last item of a submenu goes on with its first
  out.push_back({"cyclic", cyclic});
  std::string self = good;
  put32(self, 4 + at[5] + 30, at[5]);  // an item that follows itself
  out.push_back({"follows_itself", self});
  std::string lost = good;
  put32(lost, 4 + 30, 0);  // the bar ends before its second item
  out.push_back({"unreachable_item", lost});
  std::string inside = good;
  put32(inside, 4 + 34, 3);  // a submenu link into the middle of a record
  out.push_back({"link_inside_record", inside});
  std::string open_text = good;
  const size_t first_text = 4 + pull_down_record_size;
  for (size_t i = first_text; i < first_text + 7; ++i) open_text[i] = 'x';  // caption without its end
  open_text[4 + 42] = 7, open_text[4 + 43] = 0;
  out.push_back({"caption_not_ended", open_text});
  return out;
}

TEST(PullDownMenu, DamagedFilesAreRefused) {
  for (const auto& [name, bytes] : damaged_files()) EXPECT_FALSE(read_compiled_menu(bytes)) << name;
  EXPECT_FALSE(read_compiled_menu(""));
  EXPECT_FALSE(read_compiled_menu(std::string(3, '\0')));
}

// The fuzz corpus holds a sound file and the damaged ones; each is replayed
// here so that the checks hold in every build, with or without the fuzzer.
TEST(PullDownMenu, CorpusReplays) {
  const std::filesystem::path dir = std::filesystem::path(SESTAVA_SOURCE_DIR) / "tests/console/corpus/pull_down_menu";
  if (std::getenv("SESTAVA_WRITE_MENU_CORPUS")) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "sound", std::ios::binary) << write_compiled_menu(compiled());
    for (const auto& [name, bytes] : damaged_files()) std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto menu = read_compiled_menu(ss.str());
    EXPECT_EQ(bool(menu), entry.path().filename() == "sound") << entry.path();
    ++files;
  }
  EXPECT_GT(files, 1);
}

}  // namespace
}  // namespace sestava::console
