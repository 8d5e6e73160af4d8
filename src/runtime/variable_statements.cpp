// Statements that set and remove variables, and the assignments written as
// a name and an operator.
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/koi8.h"
#include "base/bytes_equal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/atomic_file.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variable_statements.h"
#include "platform/files.h"

namespace sestava {
namespace {

Line& L(Runtime& rt) { return rt.line; }

// Leaves the position on the offending character when no "=" follows, so the caller chooses the
// error to report.
bool expect_equals(Runtime& rt) {
  L(rt).skip_blanks();
  if (L(rt).peek_statement() == '=') {
    ++L(rt).stmt;
    return true;
  }
  return false;
}

// The raw text of a string assignment: a quoted text expression, or the rest
// of the line with substitution applied.
std::string string_right_side(Runtime& rt) {
  L(rt).skip_blanks();
  uint8_t c = L(rt).peek_statement();
  if (c == '"' || c == 172 || c == '@') return eval_text(rt);
  std::string t = L(rt).rest();
  // The text takes everything left on the line, a ";" included, so `a:=x;y` stores "x;y" and
  // nothing remains to run as a further statement.
  L(rt).stmt = L(rt).text.size();
  return rt.substitute ? rt.substitute(rt, t) : t;
}

Value number_value(Decimal d) {
  Value v;
  v.kind = Value::Kind::number;
  v.number = d;
  return v;
}

// Changes the number whose value lies at `value_offset` of the variable area.
void arithmetic_in_place(Runtime& rt, size_t value_offset, const std::string& name, char op,
                         std::optional<Decimal> operand) {
  static const Decimal one = from_int(1);
  Decimal a = rt.vars.number_value_at(value_offset);
  Decimal b = operand ? *operand : one;
  // The larger count of the two operands, so 2 when they have 2 and 1. Only multiply and divide
  // are given it; add and subtract work without a limit on places.
  int places = std::max(effective_places(a), effective_places(b));
  DecimalResult r = op == '+' ? add(a, b) : op == '-' ? subtract(a, b) : op == '*' ? multiply(a, b, places)
                                                                                : divide(a, b, places);
  // Tested before the write, so an overflow leaves the old number in the variable area.
  if (r.status == DecimalStatus::overflow) fail_statement(rt, errors::overflow, name);
  rt.vars.write_number_value_at(value_offset, to_bytes(r.value));
}

void arithmetic_assign(Runtime& rt, const std::string& name, char op, std::optional<Decimal> operand) {
  // A number variable of the variable area is changed where it lies: found
  // once, its record rewritten in place.
  if (!rt.vars.global_assignments) {
    if (auto f = rt.vars.find(name); f && f->type == VarType::number && name.find('.') == std::string::npos) {
      arithmetic_in_place(rt, rt.vars.value_offset(f->offset), name, op, operand);
      return;
    }
  }
  Value cur = variable_value(rt, name);
  if (cur.kind != Value::Kind::number) fail_statement(rt, errors::not_a_number, name);
  Decimal b = operand ? *operand : from_int(1);
  int places = std::max(effective_places(cur.number), effective_places(b));
  DecimalResult r;
  switch (op) {
    case '+': r = add(cur.number, b); break;
    case '-': r = subtract(cur.number, b); break;
    case '*': r = multiply(cur.number, b, places); break;
    default: r = divide(cur.number, b, places); break;
  }
  if (r.status == DecimalStatus::overflow) fail_statement(rt, errors::overflow, name);
  store_value(rt, name, number_value(r.value));
}

// Reads what follows the name in `.inc` and `.dec`, with or without "=": `n 5` and `n = 5` both
// give 5. Nullopt means that the statement ended, or a "," came, before any operand;
// arithmetic_assign then counts it as 1. After `n -=` the caller has passed only the sign, and the
// "=" is taken here.
std::optional<Decimal> optional_operand(Runtime& rt) {
  L(rt).skip_blanks();
  if (L(rt).peek_statement() == '=') ++L(rt).stmt;
  L(rt).skip_blanks();
  if (L(rt).at_end() || L(rt).peek_statement() == ';' || L(rt).peek_statement() == ',') return std::nullopt;
  return eval_number(rt);
}

StatementResult setn(Runtime& rt) {
  std::string name = read_name(rt);
  if (!expect_equals(rt)) fail_statement(rt, errors::missing_name, name);
  store_value(rt, name, number_value(eval_number(rt)));
  return StatementResult::continue_line;
}

StatementResult sets(Runtime& rt) {
  std::string name = read_name(rt);
  if (!expect_equals(rt)) fail_statement(rt, errors::missing_name, name);
  Value v;
  v.kind = Value::Kind::text;
  v.text = string_right_side(rt);
  store_value(rt, name, v);
  return StatementResult::continue_line;
}

StatementResult sete(Runtime& rt) {
  std::string name = read_name(rt);
  if (!expect_equals(rt)) fail_statement(rt, errors::missing_name, name);
  store_value(rt, name, eval_value(rt));
  return StatementResult::continue_line;
}

StatementResult set_logical(Runtime& rt) {
  std::string name = read_name(rt);
  rt.vars.set_logical(name, rt.regs.is(kw::sett));
  return StatementResult::continue_line;
}

// `.inc name` and `.dec name` without an operand are remembered per place
// of their source: the bytes from the name to the end of the statement, and
// where the number was found while the variable area keeps its generation.
bool increment_place(Runtime& rt, uint64_t& key) {
  const Line& line = rt.line;
  if (!rt.settings.remembered_forms || !rt.source().is_file() || line.source_offset < 0 || line.stmt >= 2048)
    return false;
  key = expression_place_of(size_t(line.source_offset), line.stmt, rt.regs.is(kw::inc));
  return true;
}

bool run_remembered_increment(Runtime& rt) {
  uint64_t key;
  if (rt.vars.global_assignments || !increment_place(rt, key)) return false;
  Source& src = rt.source();
  std::shared_ptr<RememberedAssignment>* found = src.increment_cache.find(key);
  if (!found) return false;
  RememberedAssignment& a = **found;
  Line& line = L(rt);
  if (line.stmt + a.text.size() > line.text.size() ||
      !bytes_equal(line.text.data() + line.stmt, a.text.data(), a.text.size()) ||
      (a.at_line_end && line.stmt + a.text.size() != line.text.size()))
    return false;
  uint64_t g = rt.vars.generation();
  if (a.target_generation != g) {
    auto f = rt.vars.find(a.name);
    if (!f || f->type != VarType::number) return false;
    a.target = rt.vars.value_offset(f->offset);
    a.target_generation = g;
  }
  arithmetic_in_place(rt, a.target, a.name, rt.regs.is(kw::inc) ? '+' : '-', std::nullopt);
  line.stmt += a.consumed;
  return true;
}

void remember_increment(Runtime& rt, size_t start, const std::string& name) {
  uint64_t key;
  Line& line = L(rt);
  size_t at = line.stmt;
  // The key is built from the current position, and the lookup happens with the line standing at
  // the name. The position is therefore set back to the name for the call and restored afterwards.
  line.stmt = start;
  bool place = increment_place(rt, key);
  line.stmt = at;
  if (!place || rt.vars.global_assignments) return;
  Source& src = rt.source();
  // A full cache takes no more places; statements not in it are simply parsed each time.
  if (src.increment_cache.size() >= 65536) return;
  // The byte that ended the statement decided it too.
  size_t end = std::min(line.text.size(), at + 1);
  // For `n;` at position 5 with more text behind it, the statement ends at 6: the text kept is
  // "n;", consumed is 1 and at_line_end is false.
  auto a = std::make_shared<RememberedAssignment>();
  a->text = line.text.substr(start, end - start);
  a->at_line_end = end == line.text.size();
  a->consumed = at - start;
  a->name = name;
  src.increment_cache[key] = std::move(a);
}

StatementResult inc_dec(Runtime& rt) {
  if (run_remembered_increment(rt)) return StatementResult::continue_line;
  size_t start = L(rt).stmt;
  std::string name = read_name(rt);
  bool plain_name = L(rt).text.find_first_of("<{.", start) >= L(rt).stmt;
  L(rt).skip_blanks();
  char op = rt.regs.is(kw::inc) ? '+' : '-';
  uint8_t c = L(rt).peek_statement(), d = L(rt).at(L(rt).stmt + 1);
  if ((c == '-' || c == '+' || c == '*' || c == '/') && (d == '=' || d == c)) {
    op = char(c);
    L(rt).stmt += 1;
    if (d == c) {
      ++L(rt).stmt;
      arithmetic_assign(rt, name, op, std::nullopt);
      return StatementResult::continue_line;
    }
  }
  std::optional<Decimal> operand = optional_operand(rt);
  arithmetic_assign(rt, name, op, operand);
  if (!operand && plain_name && op == (rt.regs.is(kw::inc) ? '+' : '-')) remember_increment(rt, start, name);
  return StatementResult::continue_line;
}

StatementResult erase(Runtime& rt) {
  L(rt).skip_blanks();
  if (L(rt).at_end() || L(rt).peek_statement() == ';') {
    rt.vars.erase_scope_variables();
    return StatementResult::continue_line;
  }
  if (std::isdigit(L(rt).peek_statement())) {
    rt.vars.erase_to(size_t(to_int64(eval_number(rt))));
    return StatementResult::continue_line;
  }
  std::string name = read_name(rt);
  if (L(rt).peek_statement() == '*') {
    ++L(rt).stmt;
    rt.vars.erase_prefix(name);
  } else {
    rt.vars.erase_name(name);
  }
  return StatementResult::continue_line;
}

std::string file_argument(Runtime& rt) {
  L(rt).skip_blanks();
  std::string name;
  while (!L(rt).at_end() && L(rt).peek_statement() != ';' && L(rt).peek_statement() != ' ')
    name.push_back(char(L(rt).take_statement()));
  return name;
}

StatementResult varsave(Runtime& rt) {
  std::string name = file_argument(rt);
  std::string path = to_linux_path(name, rt.settings.drives);
  // The dump holds every variable of the scope, secrets included: it is
  // written to a private file that no planted link can redirect, and a dump
  // that cannot be finished leaves the old one in place.
  auto r = platform::replace_file_contents(path, rt.vars.save_scope());
  if (!r.ok()) fail_file(rt, name, errors::cannot_open, r.error);
  return StatementResult::continue_line;
}

// A variable file is a plain file no larger than the variable area and its
// 4-byte export mark: its size is checked before anything is allocated, and
// a device or a pipe, which has no size to check, is no variable file.
std::string read_variable_file(Runtime& rt, const std::string& name, const std::string& path) {
  // Opened without waiting: a pipe with no writer must not hold the run.
  platform::OsFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.is_open()) fail_file(rt, name, errors::cannot_open, errno);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) fail_file(rt, name, errors::cannot_open, errno);
  if (!S_ISREG(st.st_mode)) fail_statement(rt, errors::variable_file, name);
  constexpr size_t export_mark_size = 4;
  if (uint64_t(st.st_size) > variable_area_max_size + export_mark_size)
    fail_statement(rt, errors::variable_memory_full, name);
  std::string bytes(size_t(st.st_size), '\0');
  int64_t got = file.read_at(0, bytes.data(), bytes.size());
  if (got < 0) fail_file(rt, name, errors::disk_read_error, int(-got));
  bytes.resize(size_t(got));  // a file cut meanwhile is read as it now is
  return bytes;
}

StatementResult varload(Runtime& rt) {
  std::string name = file_argument(rt);
  auto path = resolve_existing(name, rt.settings.drives);
  if (!path) fail_file(rt, name, errors::cannot_open, ENOENT);
  std::string bytes = read_variable_file(rt, name, *path);
  auto r = rt.vars.load_scope(bytes, rt.regs.is(kw::varload_plus));
  if (r != VariableArea::LoadError::none) fail_statement(rt, errors::variable_file, name);
  return StatementResult::continue_line;
}

StatementResult clear_key(Runtime& rt) {
  rt.keys.clear();
  rt.vars.set_system_string(SysVar::key, " ");
  return StatementResult::continue_line;
}

StatementResult put_key(Runtime& rt) {
  int count = 0;
  for (;;) {
    L(rt).skip_blanks();
    if (L(rt).at_end() || L(rt).peek_statement() == ';') break;
    if (L(rt).peek_statement() == '"') {
      std::string t = eval_text(rt);
      for (uint8_t c : t)
        if (count++ < 78) rt.keys.push(c);
    } else {
      int64_t k = to_int64(eval_number(rt));
      if (count++ < 78) rt.keys.push(KeyCode(k));
    }
    L(rt).skip_blanks();
    if (L(rt).peek_statement() == ',') ++L(rt).stmt;
  }
  return StatementResult::next_line;
}

// ".array name[b1:b2...] [n|l|s size]": numbers unless a type letter follows.
StatementResult array_statement(Runtime& rt) {
  std::string name = read_name(rt);
  Line& line = L(rt);
  line.skip_blanks();
  if (line.peek_statement() != '[') fail_statement(rt, errors::bad_index, name);
  ++line.stmt;
  std::vector<uint32_t> bounds;
  for (;;) {
    int64_t b = to_int64(eval_number(rt));
    if (b < 1 || b > int64_t(array_max_elements)) fail_statement(rt, errors::bad_index, name);
    bounds.push_back(uint32_t(b));
    line.skip_blanks();
    if (line.peek_statement() == ':') {
      ++line.stmt;
      continue;
    }
    if (line.peek_statement() != ']') fail_statement(rt, errors::bad_index, name);
    ++line.stmt;
    break;
  }
  line.skip_blanks();
  VarType type = VarType::array_number;
  size_t size = decimal_storage_size;
  uint8_t t = rt.lower(line.peek_statement());
  if (t == 'l' || t == 's' || t == 'n') {
    ++line.stmt;
    if (t == 'l') {
      type = VarType::array_logical;
      size = 1;
    } else if (t == 's') {
      type = VarType::array_string;
      line.skip_blanks();
      int64_t len = std::isdigit(line.peek_statement()) ? to_int64(eval_number(rt)) : 80;
      if (len < 1 || len > 255) fail_statement(rt, errors::bad_index, name);
      size = size_t(len) + 1;
    }
  }
  if (!rt.vars.create_array(name, type, bounds, size)) fail_statement(rt, errors::bad_index, name);
  return StatementResult::continue_line;
}

}  // namespace

// "s = s + t" for a string s: t is appended where s lies instead of joining
// a copy of s and storing it again. Taken only where nothing in the value
// can run a procedure or a function that might change s meanwhile (no "(",
// "{"), no "|" that would trim what stands before it, and no substituted
// text; false, with nothing consumed, when the general path is to be taken.
static bool append_in_place(Runtime& rt, const std::string& name) {
  Line& line = L(rt);
  if (!rt.settings.remembered_forms || rt.vars.global_assignments || !line.data_spans.empty()) return false;
  size_t at = line.stmt;
  while (line.at(at) == ' ' || line.at(at) == '\t') ++at;
  if (line.text.compare(at, name.size(), name) != 0) return false;
  size_t after = at + name.size();
  uint8_t next = line.at(after);
  if (std::isalnum(next) || next == '_' || next == '$' || next >= 128) return false;
  while (line.at(after) == ' ' || line.at(after) == '\t') ++after;
  if (line.at(after) != '+' || line.at(after + 1) == '=') return false;
  if (line.text.find_first_of("|({", after) != std::string::npos) return false;
  auto f = rt.vars.find(name);
  if (!f || f->type != VarType::string || f->offset < rt.vars.system_size()) return false;
  line.stmt = after + 1;
  std::string more = eval_text_appended(rt, rt.vars.string_length_at(f->offset));
  size_t length = rt.vars.string_length_at(f->offset) + more.size();
  if (!rt.vars.append_string(f->offset, more)) rt.vars.set_string(name, rt.vars.string_at(f->offset) + more);
  rt.vars.set_system_number(SysVar::strlen_, to_bytes(from_int(int32_t(length))));
  return true;
}
constexpr uint8_t memory_file_line_break = 18;

StatementResult assignment_or_command(Runtime& rt) {
  Line& line = L(rt);
  line.skip_blanks();
  size_t start = line.stmt;
  if (run_remembered_assignment(rt)) return StatementResult::continue_line;
  if (!name_starts_here(rt)) fail_statement(rt, errors::not_a_keyword, line.rest());
  std::string name = read_name(rt);
  // A name written out as it stands: no "<...>", no "{...}" and no field of
  // a cursor, which could name another variable next time.
  bool plain_name = line.text.find_first_of("<{.", start) >= line.stmt;
  if (line.peek_statement() == '[') {
    // An array element: "name[i:j] = value".
    auto f = rt.vars.find(name);
    auto info = f ? rt.vars.array_info(f->offset) : std::nullopt;
    if (!info) fail_statement(rt, errors::bad_index, name);
    size_t index = array_index(rt, name, info->bounds);
    line.skip_blanks();
    if (line.peek_statement() == ':' && line.at(line.stmt + 1) == '=') {
      line.stmt += 2;
      Value v;
      v.kind = Value::Kind::text;
      v.text = string_right_side(rt);
      store_array_element(rt, name, index, v);
    } else if (line.peek_statement() == '=') {
      ++line.stmt;
      store_array_element(rt, name, index, eval_value(rt));
    } else {
      fail_statement(rt, errors::not_a_keyword, line.rest());
    }
    return StatementResult::continue_line;
  }
  line.skip_blanks();
  uint8_t c = line.peek_statement(), d = line.at(line.stmt + 1), e = line.at(line.stmt + 2);
  auto take = [&](int n) { line.stmt += size_t(n); };
  if (c == '=' && d != '=') {
    take(1);
    size_t value_at = line.stmt;
    while (line.at(value_at) == ' ' || line.at(value_at) == '\t') ++value_at;
    if (plain_name && append_in_place(rt, name)) return StatementResult::continue_line;
    Value v = eval_value(rt);
    store_value(rt, name, v);
    if (plain_name && v.kind == Value::Kind::number) remember_assignment(rt, start, name, value_at);
  } else if (c == ':' && d == '=') {
    take(2);
    Value v;
    v.kind = Value::Kind::text;
    v.text = string_right_side(rt);
    store_value(rt, name, v);
  } else if (c == '@' && d == '=') {
    // A memory file: a byte 18 in the text is a line break.
    take(2);
    std::string text;
    for (char ch : string_right_side(rt)) {
      if (uint8_t(ch) == memory_file_line_break) text += "\r\n";
      else text.push_back(ch);
    }
    rt.vars.set_memory_file(name, text);
  } else if (c == ':' && d == ':' && e == '=') {
    take(3);
    auto f = rt.vars.find(name);
    if (!f) fail_statement(rt, errors::no_such_field, name);
    Value cur = *find_value(rt, name);
    Value v = eval_value(rt);
    if (cur.kind == Value::Kind::text) v = Value{Value::Kind::text, false, value_text(v), {}};
    store_value(rt, name, v);
  } else if ((c == '+' || c == '-') && d == c) {
    take(2);
    arithmetic_assign(rt, name, char(c), std::nullopt);
  } else if ((c == '+' || c == '-' || c == '*' || c == '/') && d == '=') {
    take(2);
    arithmetic_assign(rt, name, char(c), eval_number(rt));
  } else if (c == '?' && d == '=') {
    take(2);
    rt.vars.set_logical(name, eval_condition(rt));
  } else {
    line.stmt = start;
    fail_statement(rt, errors::not_a_keyword, line.rest());
  }
  return StatementResult::continue_line;
}

void register_variable_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  rt.general_executor = assignment_or_command;
  t.add(kw::setn, setn);
  t.add(kw::sets, sets);
  t.add(kw::sete, sete);
  t.add(kw::setf, set_logical);
  t.add(kw::sett, set_logical);
  t.add(kw::inc, inc_dec);
  t.add(kw::dec, inc_dec);
  t.add(kw::erase, erase);
  t.add(kw::varsave, varsave);
  t.add(kw::varload, varload);
  t.add(kw::varload_plus, varload);
  t.add(kw::array, array_statement);
  t.add(kw::clear_key, clear_key);
  t.add(kw::put_key, put_key);
}

}  // namespace sestava
