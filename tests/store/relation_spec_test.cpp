/*
 * Checks how a one-line relation spec turns into an opened relation or a join of two. The spec
 * text is first split into source, marks, alias and data name, without any file being touched;
 * resolving then finds the structure in a structure file, a data file's own header, a definition
 * file or a library on the search path. Structures written inline in parentheses go through their
 * own parser, which the later tests also use to build their relations. The join tests write small
 * relations to a temporary directory, describe the join as text and read the joined records back
 * in order.
 */
#include "store/relation_spec.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/virtual_relation.h"
#include "temp_dir.h"
#include "error_of.h"

namespace sestava::store {
namespace {

using testing::TempDir;
using testing::write_file;

using sestava::testing::error_of;

TEST(RelationSpec, MarksAliasCodePageAndDataName) {
  RelationSpec s = parse_relation_spec("osoby(3)[os]+>  data/lide");
  EXPECT_EQ(s.source, "osoby");
  EXPECT_EQ(s.code_page, 3);
  EXPECT_EQ(s.alias, "os");
  EXPECT_TRUE(s.marks.append);
  EXPECT_TRUE(s.marks.join_next);
  EXPECT_FALSE(s.marks.rename);
  EXPECT_EQ(s.data_name, "data/lide.rda");
  // A data name that already has an extension keeps it; "data/lide" above had none and got ".rda".
  EXPECT_EQ(parse_relation_spec("a#?! b.dat").data_name, "b.dat");
  RelationSpec m = parse_relation_spec("x\"<*");
  EXPECT_TRUE(m.marks.foreign_crlf && m.marks.foreign_fixed && m.marks.pattern);
  EXPECT_EQ(m.data_name, "");
  // An alias in brackets must not be empty, and the nine letters of the next case are already too
  // many.
  EXPECT_EQ(error_of([] { parse_relation_spec("osoby[]"); }), errors::bad_alias_length);
  EXPECT_EQ(error_of([] { parse_relation_spec("osoby[devetznak]"); }), errors::bad_alias_length);
  // The blanks, colons and "+" inside the parentheses belong to the structure, so the source runs
  // to the matching closing parenthesis and the alias is read after it.
  RelationSpec in = parse_relation_spec("(+ a(re:10:0) b(dd:5:2))[t] out");
  EXPECT_TRUE(in.inline_structure);
  EXPECT_EQ(in.source, "(+ a(re:10:0) b(dd:5:2))");
  EXPECT_EQ(in.alias, "t");
  EXPECT_EQ(in.data_name, "out.rda");
}

TEST(RelationSpec, InlineStructures) {
  FileTable files;
  // The literal is split after \xAC because a hex escape takes every hex digit that follows, and
  // the "ca" of "castka" would be swallowed by it.
  Structure s = parse_inline_structure(
      files, "(~ jmeno(re:20:0) castka(dd*:7:2) stav(kn:3:6 1 volno 2 \"plno\") dvakrat(vc:8:2\xAC" "castka*2\xAC))");
  // The four declared fields come first, at indexes 0 to 3; the other four are added behind them.
  ASSERT_EQ(s.fields.size(), 4u + 4u);
  EXPECT_EQ(s.fields[0].word, 1);  // after the status word
  EXPECT_EQ(s.fields[1].width, -11);
  // List texts are padded to the width given in "kn:3:6": "plno" has four letters, so two blanks
  // follow.
  EXPECT_EQ(s.lists[0].entries[1].second, "plno  ");
  EXPECT_EQ(s.fields[3].expression, "castka*2");
  EXPECT_TRUE(s.has_audit());
  // Here no status word precedes the fields: 3 + 4 bytes make a record of 7, and "b" starts at
  // byte 3, in the middle of a word, hence word * 2 + subpos.
  Structure packed = parse_inline_structure(files, "(# a(re:3:0) b(re:4:0))");
  EXPECT_TRUE(packed.headerless());
  EXPECT_EQ(packed.record_bytes, 7);
  EXPECT_EQ(packed.fields[1].word * 2 + packed.fields[1].subpos, 3);
  Structure var = parse_inline_structure(files, "(/2/3/ t(rv:40:0))");
  EXPECT_TRUE(var.variable_length());
  EXPECT_EQ(var.storage_d, 2);
  EXPECT_EQ(var.storage_s, 3);
  // In order: a missing closing parenthesis, a field without a type, an unknown type code, and a
  // type without its opening parenthesis.
  for (const char* bad : {"(a(re:10:0)", "(a(re:10:0) b)", "(a(qq:1:0))", "(a re:1:0)"})
    EXPECT_NE(error_of([&] { parse_inline_structure(files, bad); }), 0) << bad;
  EXPECT_EQ(error_of([&] { parse_inline_structure(files, "(a(qq:1:0))"); }), errors::unknown_code);
}

TEST(RelationSpec, StructureSources) {
  TempDir dir;
  FileTable files;
  write_file(dir.file("osoby.rvs"), "8 6\njmeno 2 2 0 10 58 10 13\n$\n");
  // A structure file and a data file without extension.
  ResolvedRelation a = resolve_relation(files, parse_relation_spec(dir.file("osoby") + " " + dir.file("lide")));
  EXPECT_EQ(a.data_name, dir.file("lide.rda"));
  // Without an alias the short name is taken from the data name, less directory and extension; the
  // "[L]" below replaces it.
  EXPECT_EQ(a.structure.short_name, "lide");
  EXPECT_FALSE(a.self_describing);
  // Resolving needed no data file, but the next case reads the header written here.
  DataFile::create(files, a.data_name, a.structure, {});
  // Only the native data file: its header describes it.
  ResolvedRelation b = resolve_relation(files, parse_relation_spec(dir.file("lide.rda") + "[L]"));
  EXPECT_TRUE(b.self_describing);
  EXPECT_EQ(b.data_name, dir.file("lide.rda"));
  EXPECT_EQ(b.structure.short_name, "L");
  EXPECT_EQ(b.structure.fields[0].name, "jmeno");
  // A ".rda" that is not native takes its ".rdf" definition.
  write_file(dir.file("cizi.rda"), "abcdefghijklmnop");
  write_file(dir.file("cizi.rdf"), "8#\nt 1 1 0 16 58 16 13\n$\n");
  ResolvedRelation c = resolve_relation(files, parse_relation_spec(dir.file("cizi.rda")));
  EXPECT_TRUE(c.structure.headerless());
  // A structure library on the search path.
  Structure lib = a.structure;
  lib.short_name = "";
  // No file is called ZBOZI, so the name can be found only inside the library, through the search
  // path set below.
  write_file(dir.file("sada.xdf"), build_structure_library({{"ZBOZI", lib}}));
  SpecSettings ss;
  ss.structure_path = {dir.path()};
  ResolvedRelation d = resolve_relation(files, parse_relation_spec("ZBOZI " + dir.file("z")), ss);
  EXPECT_EQ(d.structure.fields[0].name, "jmeno");
  EXPECT_EQ(error_of([&] { resolve_relation(files, parse_relation_spec("NIKDE"), ss); }), errors::file_cannot_open);
  // Written last because it lies on the search path: the same lookup of NIKDE now stops at the
  // damaged library with a different error instead of reporting a name not found.
  write_file(dir.file("vadna.xdf"), std::string("\xFF\xFF\0\0", 4));
  EXPECT_EQ(error_of([&] { resolve_relation(files, parse_relation_spec("NIKDE"), ss); }), errors::cannot_open);
  // The failed lookups must give back their slots too, and the results still alive here hold none.
  EXPECT_EQ(files.slots_in_use(), 0);
}

// Pairs are old/new, separated by commas and ended by a period. The structure is changed in place,
// so the later calls must use the new name "bb".
TEST(RelationSpec, RenameList) {
  FileTable files;
  Structure s = parse_inline_structure(files, "(aa(re:1:0) cc(re:1:0))");
  rename_fields(s, "aa/bb,cc/dd.");
  EXPECT_EQ(s.fields[0].name, "bb");
  EXPECT_EQ(s.fields[1].name, "dd");
  EXPECT_EQ(error_of([&] { rename_fields(s, "bb."); }), errors::bad_rename_pair);
  EXPECT_EQ(error_of([&] { rename_fields(s, "bb/nesmirnedlouhejmeno."); }), errors::name_too_long);
}

// Members are destroyed in reverse order, so the file table goes before the directory its files
// lie in.
class VirtualTest : public ::testing::Test {
 protected:
  TempDir dir;
  FileTable files;
  // The structure must have a text field first and a number second, since rows are stored by
  // position. Records are numbered in the order of the rows.
  void make(const std::string& name, const std::string& inline_structure,
            const std::vector<std::pair<std::string, int>>& rows) {
    Structure s = parse_inline_structure(files, inline_structure);
    DataFile::create(files, dir.file(name), s, {});
    auto d = DataFile::open(files, dir.file(name), FileMode::read_write, &s, {});
    for (auto& [text, number] : rows) {
      Bytes r = d->blank_record();
      set_text(s, r, s.fields[0], text);
      set_integer(r, s.fields[1], number);
      d->append(r);
    }
  }
};

TEST_F(VirtualTest, JoinsSubRelationsByKeys) {
  make("obj.rda", "(zak(re:6:0) kus(dd:4:0))", {{"novak", 3}, {"dvorak", 1}, {"cerny", 2}});
  // Not sorted by the join key: searched sequentially, with the message.
  make("zak.rda", "(zak(re:6:0) mesto(dd:4:0))", {{"novak", 20}, {"dvorak", 10}, {"novak", 21}});
  // The ">" after the first relation announces a joined one. The single list "zak." serves both
  // sides: it names the key in the second relation and the value looked up from the first.
  std::string text = dir.file("obj.rda") + "[O]>\n" + dir.file("zak.rda") + "[Z]\nzak.\n";
  write_file(dir.file("spoj.vir"), text);
  VirtualDefinition def = read_virtual_file(files, dir.file("spoj"));
  ASSERT_EQ(def.parts.size(), 2u);
  std::string message;
  VirtualSettings vs;
  // Set before opening, because the message is sent while the relation opens; the view is copied
  // into a string that outlives the call.
  vs.search.message_line = [&](std::string_view m) { message = m; };
  auto v = VirtualRelation::open(files, def, vs);
  EXPECT_NE(koi8::to_utf8(message).find("setříděna na"), std::string::npos);
  const Structure& s = v->structure();
  const Field* zak = s.find("zak");
  const Field* zzak = s.find("Z.zak");
  const Field* mesto = s.find("mesto");
  ASSERT_TRUE(zak && zzak && mesto);
  EXPECT_NE(zak, zzak);  // the unqualified name is the main relation's
  std::vector<std::string> rows;
  Bytes r;
  while (v->next(r))
    rows.push_back(get_text(s, r, *zak) + ":" + std::to_string(get_integer(r, *mesto)) + ":" + get_text(s, r, *zzak));
  // A main record gives one row per match, so "novak" appears twice, in record order. "cerny" has
  // no match and still gives a row, with zero and blank in the joined fields.
  EXPECT_EQ(rows, (std::vector<std::string>{"novak:20:novak", "novak:21:novak", "dvorak:10:dvorak", "cerny:0:"}));
}

TEST_F(VirtualTest, SecondListAndKeyCountMismatch) {
  make("a.rda", "(kod(re:3:0) n(dd:2:0))", {{"x", 1}, {"y", 2}});
  make("b.rda", "(jm(re:3:0) k(dd:2:0))", {{"p", 2}, {"q", 1}});
  // With "!" a second list follows: "k" is the key in the joined relation and "n" the main field
  // that supplies its value. The first main record has n = 1, which matches k = 1, the record "q".
  VirtualDefinition def = parse_virtual_answers(dir.file("a.rda") + ">\n" + dir.file("b.rda") + "\nk!\nn.\n");
  ASSERT_EQ(def.parts[1].join_values, "n.");
  auto v = VirtualRelation::open(files, def);
  Bytes r;
  ASSERT_TRUE(v->next(r));
  EXPECT_EQ(get_text(v->structure(), r, *v->structure().find("jm")), "q");
  // Two values for the single key "k"; the mismatch is reported on opening, before any record is
  // read.
  def.parts[1].join_values = "n,kod.";
  EXPECT_EQ(error_of([&] { VirtualRelation::open(files, def); }), errors::join_key_counts_differ);
}

}  // namespace
}  // namespace sestava::store
