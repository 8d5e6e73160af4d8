#include "console/statements/init_statements.h"

#include <fstream>
#include <iterator>

#include "base/error_numbers.h"
#include "base/text_codec.h"
#include "console/console_host.h"
#include "console/console_setup.h"
#include "console/form_key_settings.h"
#include "console/init_file.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "platform/paths.h"
#include "runtime/keyword_ids.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// The runtime switch each flag slot of the option line starts. Slot 8 is
// quote substitution; the others were chosen for the switches an
// installation most often wants on from the start.
struct InitFlagOption {
  int slot;
  uint8_t option;
};
constexpr InitFlagOption init_flag_options[] = {
    {8, option::substitution}, {9, option::display},        {10, option::quiet},    {11, option::comment},
    {12, option::radian},      {13, option::binary_search}, {14, option::asterisk}, {15, option::esc},
    {16, option::f8},          {17, option::insert},        {18, option::minus},    {19, option::key},
    {20, option::cache},       {21, option::long_name},
};

console::FrameStyle frame_of_style(int style) {
  switch (style) {
    case 1: return console::FrameStyle::dbl;
    case 2: return console::FrameStyle::mixed;
    default: return console::FrameStyle::single;
  }
}

// The file a statement names, read whole; error 44 when it cannot be.
std::string read_named_file(Runtime& rt, const std::string& name, std::string& path) {
  auto found = resolve_existing(name, rt.settings.drives);
  std::ifstream in(found ? *found : std::string(), std::ios::binary);
  if (!found || !in) fail_file(rt, name, errors::file_cannot_open, ENOENT);
  path = *found;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The rest of the statement as a file name (blanks at its ends dropped).
std::string file_name_arg(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ';') name.push_back(char(L.take_statement()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

// `.init file`: the whole file read again and applied.
StatementResult init_statement(Runtime& rt) {
  std::string name = file_name_arg(rt);
  if (name.empty()) fail_statement(rt, errors::missing_name, ".init");
  console::ConsoleHost& c = console_of(rt);
  std::string path;
  std::string text = read_named_file(rt, name, path);
  console::InitSettings s = console::read_init_file(text, 0, console::init_colour_entries, directory_of(path));
  if (s.too_many_colours) c.message_box(console::from_utf8("Mnoho barev - nad 50!"), console::from_utf8("Chyba"));
  apply_init_file(rt, c, s);
  rt.settings.init_file = path;
  return StatementResult::continue_line;
}

// `.initx n, file`: section n of the file read again: 1 the colours, 2 to 4
// the key label tables of the entry form, 5 the home directory, 6 the
// command search path, 7 the system search path. The colours and the
// command search path take effect; the other sections are read and
// checked, and wait for the entry form and the file search to use them.
StatementResult initx_statement(Runtime& rt) {
  int section = read_number_arg(rt).value;
  expect_comma(rt);
  std::string name = file_name_arg(rt);
  if (section < 1 || section > 7) fail_statement(rt, errors::invalid_number, std::to_string(section));
  console::ConsoleHost& c = console_of(rt);
  std::string path;
  std::string text = read_named_file(rt, name, path);
  console::InitSettings s = console::read_init_file(text, section, console::initx_colour_entries, directory_of(path));
  if (s.too_many_colours) c.message_box(console::from_utf8("Mnoho barev - nad 50!"), console::from_utf8("Chyba"));
  if (section == 1) console::apply_init_settings(c, s);
  if (section == 2) console::keep_form_line(rt, s);
  if (section == 6 && s.command_path_given) rt.options.command_path = s.command_path;
  return StatementResult::continue_line;
}

}  // namespace

void apply_init_flags(Runtime& rt, const console::InitSettings& s) {
  for (const InitFlagOption& f : init_flag_options)
    if (s.flags[size_t(f.slot)] != 0) set_option(rt, f.option, true);
}

void apply_init_file(Runtime& rt, console::ConsoleHost& c, const console::InitSettings& s) {
  console::apply_init_settings(c, s);
  console::keep_form_line(rt, s);
  apply_init_flags(rt, s);
  console_state(rt).default_frame = frame_of_style(s.frame_style);
}

void register_init_statements(Runtime& rt) {
  rt.statements.add(kw::init, init_statement);
  rt.statements.add(kw::initx, initx_statement);
}

}  // namespace sestava
