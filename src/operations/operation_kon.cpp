// kon: a relation written out as text by a conversion description. The
// description's first line is the relation's structure source; the lines
// after it list the fields to write, in order, each optionally with its
// label separator and layout character, up to "end". Every record is
// written in the default form layout of those fields and, unless the
// description name ends in '!', closed by a line ";" and written without
// padding. An output whose name ends in "rdv" receives only the two lines
// that define the relation for later use. The output is written beside
// its name and renamed over it when complete.
#include "base/decimal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "base/text_file_encoding.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/relation_answers.h"
#include "operations/replacing_file.h"
#include "operations/record_text.h"
#include "store/field_value.h"
#include "store/relation_spec.h"

namespace sestava::operations {

constexpr const char* kon_end_word = "end";
constexpr const char* kon_not_in_description = " v RVS";
constexpr const char* kon_definition_suffix = "rdv";
constexpr const char* kon_record_end = ";";
constexpr char kon_more_questions = '+';
constexpr char kon_padded = '!';
constexpr uint64_t kon_description_limit = 1u << 20;

namespace {

struct ConvertedField {
  std::string name;
  int index = -1;         // in the structure, once it is known
  char separator = 0;     // 0: the field's own
  int layout = -1;        // -1: the field's own
};

struct Conversion {
  std::string structure_source;
  std::vector<ConvertedField> fields;
};

std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string w;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    out.push_back(w);
  }
  return out;
}

Conversion read_description(OperationRun& run, const std::string& name) {
  std::string text = run.files.read_whole(name, kon_description_limit, errors::bad_structure_line);
  Conversion c;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::vector<std::string> w = words_of(std::string_view(text).substr(at, nl - at));
    at = nl + 1;
    if (w.empty()) continue;
    if (first) {
      c.structure_source = w[0];
      first = false;
      continue;
    }
    if (w[0] == kon_end_word) break;
    ConvertedField f;
    f.name = w[0];
    if (w.size() > 1) f.separator = w[1][0];
    if (w.size() > 2) {
      std::optional<Decimal> d = parse_decimal(w[2], '.');
      int64_t v = d ? to_int64(*d) : -1;
      if (v != store::layout_new_line && v != store::layout_same_line && v != store::layout_same_line_marked)
        fail(errors::invalid_number, w[2]);
      f.layout = int(v);
    }
    c.fields.push_back(f);
  }
  if (c.structure_source.empty() || c.fields.empty()) fail(errors::no_fields_to_convert, name);
  return c;
}

std::string trimmed(std::string_view t) {
  size_t a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = t.find_last_not_of(' ');
  return std::string(t.substr(a, b - a + 1));
}

}  // namespace

int run_kon(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> description = run.answer(19);
  if (!description) return stopped;
  bool ask_condition = false, padded = false;
  while (!description->empty() && (description->back() == kon_more_questions || description->back() == kon_padded)) {
    (description->back() == kon_more_questions ? ask_condition : padded) = true;
    description->pop_back();
  }
  if (store::extension_of(*description).empty()) *description += store::default_structure_extension;
  std::optional<std::string> data_name = run.answer(20);
  if (!data_name) return stopped;
  std::string condition = ask_condition ? run.answer_or_empty(21) : std::string();
  std::optional<std::string> output = run.answer(22);
  if (!output) return stopped;
  if (rt.regs.abort_state) return stopped;

  Conversion conv = read_description(run, *description);
  // Neither the description nor the data file may be the output.
  for (const std::string& read : {*description, *data_name})
    if (std::optional<platform::FileIdentity> id = identity_of_name(rt, read)) run.inputs.push_back(*id);
  const bool definition_only = output->size() >= 3 && output->compare(output->size() - 3, 3, kon_definition_suffix) == 0;
  if (definition_only) {
    run.check_output(*output);
    ReplacingFile out(rt, *output, false);
    out.write(encode_text_file_line(rt.settings.text_files, *description + "*"));
    out.write(encode_text_file_line(rt.settings.text_files, *data_name));
    out.commit();
    set_result_variables(rt, 0);
    return completed;
  }

  SourceRelation src = open_source(run, conv.structure_source + " " + *data_name);
  const store::Structure& s = src.structure();
  for (ConvertedField& cf : conv.fields) {
    cf.index = s.find_index(cf.name);
    if (cf.index < 0) fail(errors::not_found, cf.name + kon_not_in_description);
  }
  SelectionSettings ss = run.selection_settings();
  Selection selection = compile_selection_answer(run, condition, s, ss);
  if (rt.regs.abort_state) return stopped;
  run.check_output(*output);

  ReplacingFile out(rt, *output, false);
  uint64_t written = 0;
  auto take = [&](uint32_t, store::Bytes& rec) {
    std::string line;
    bool open = false;
    auto end_line = [&]() {
      if (open) out.write(encode_text_file_line(rt.settings.text_files, line));
      line.clear();
      open = false;
    };
    for (const ConvertedField& cf : conv.fields) {
      const store::Field& f = s.fields[size_t(cf.index)];
      std::string value = store::format_value(s, rec, f);
      // Values go out unpadded, except kn fields (their code has a width) and under '!'.
      if (!padded && f.list < 0) value = trimmed(value);
      const int layout = cf.layout >= 0 ? cf.layout : f.layout;
      const char sep = cf.separator ? cf.separator : (f.separator ? char(f.separator) : ':');
      if (open && layout == store::layout_new_line) end_line();
      if (open) line += ' ';
      line += f.name + sep + value;
      open = true;
    }
    end_line();
    if (!padded) out.write(encode_text_file_line(rt.settings.text_files, kon_record_end));
    ++written;
    return true;
  };
  read_source(src, selection, take);
  out.commit();
  set_result_variables(rt, written);
  return completed;
}

}  // namespace sestava::operations
