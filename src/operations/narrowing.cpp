/*
 * Copies the selected records of a source relation into a relation or a foreign text file. The
 * answers are turned into compiled blocks, a selection and a target plan first; only then is the
 * output created and the source read through one callback. There a record passes the source block,
 * the printed image, the selection, the field transfer and the target block before it is appended.
 * The selection and both blocks are compiled with the same registers, so the order of these steps
 * matters.
 */
#include "operations/narrowing.h"

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_transfer.h"
#include "operations/foreign_record.h"
#include "operations/foreign_text_output.h"
#include "operations/relation_answers.h"
#include "operations/report_lines.h"
#include "platform/paths.h"
#include "runtime/runtime.h"
#include "store/field_value.h"

namespace sestava::operations {

namespace {
constexpr size_t narrowing_minimum_units = 310;
}

// System, computed, declaration and reference fields are left out. A blank is added only once the
// line has text, so empty values at the start leave no leading blank: "", "12", "AB" give "12 AB",
// while "12", "", "AB" keep two blanks in the middle.
std::string record_image(const store::Structure& s, const store::Bytes& record) {
  std::string line;
  for (const store::Field& f : s.fields) {
    if (f.system) continue;
    store::StorageClass k = f.storage();
    if (k == store::StorageClass::computed || k == store::StorageClass::declaration ||
        k == store::StorageClass::reference)
      continue;
    if (!line.empty()) line.push_back(' ');
    line += store::format_value(s, record, f);
  }
  return line;
}

int narrow(OperationRun& run, const NarrowingStart& start, const ForeignTarget* foreign) {
  Runtime& rt = run.rt;
  const SwitchValues& sw = start.switches;
  // Server execution and the marking of the data entry form are pieces this
  // program does not have; a dBASE table is not written by the store.
  if (sw.on(zuz_code::cs)) fail(errors::not_available_here, "cs: server");
  if (sw.on(zuz_code::et)) fail(errors::not_available_here, "et: data entry form marking");
  if (sw.on(zuz_code::df)) fail(errors::not_available_here, "df: dBASE table");
  if (sw.on(zuz_code::ks)) run.data.checksum_check = sw.of(zuz_code::ks) == 2 ? 2 : 0;

  // Every answer is read and compiled before anything is created.
  SourceRelation src = open_source(run, start.source_answer);
  const bool test_only = src.spec.marks.test_only;
  // This steers the later questions: with a source block a target relation is asked for with 65
  // and a target block only on its own mark; without one the target block is asked for in any
  // case.
  const bool source_block =
      src.spec.marks.append || sw.on(zuz_code::ov) || (foreign && foreign->input_block);
  std::optional<TargetRelation> target;
  bool target_block_mark = false;
  const store::Structure* target_structure = foreign ? &foreign->definition : nullptr;
  std::string foreign_path;
  if (!foreign) {
    std::optional<std::string> target_answer =
        run.answer(source_block ? 65 : start.switches_given ? 124 : 119);
    if (!target_answer) return stopped;
    target = plan_target(run, *target_answer);
    target_block_mark = target->spec.marks.more || sw.on(zuz_code::oz);
    target_structure = &target->resolved.structure;
  } else {
    foreign_path = sestava::to_linux_path(foreign->file_name, rt.settings.drives);
  }

  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  std::optional<ForeignRecordAssembly> assembly;
  if (foreign) {
    assembly.emplace(foreign->definition, src.structure(), ss, run.data.internal_code_page, foreign->code_page);
    // The target block works on the assembly's work record, not on the foreign definition, because
    // assemble makes the foreign record only after that block has run.
    target_structure = &assembly->work();
  }
  std::optional<ArithmeticBlock> source_pab;
  if (source_block) source_pab = compile_arithmetic_block(run.answer_or_empty(66), src.structure(), ss);
  Selection selection = compile_selection_answer(run, run.answer_or_empty(67), src.structure(), ss);
  if (sw.on(zuz_code::bs)) selection = continue_selection(std::move(selection), run.answer_or_empty(-0));
  std::optional<ArithmeticBlock> target_pab;
  if (target_block_mark || !source_block)
    target_pab = compile_arithmetic_block(run.answer_or_empty(68), *target_structure, ss);
  // The block and selection answers above are not tested one by one, so an abort during them is
  // caught here, before the target is created.
  if (rt.regs.abort_state) return stopped;
  // '?' on the source: the answers are only checked.
  if (test_only) return completed;
  if (!run.area.has_units(narrowing_minimum_units)) fail(errors::internal_error, "zuz");

  std::unique_ptr<ForeignTextOutput> text_out;
  store::DataFile* out = nullptr;
  store::Bytes blank;
  if (foreign) {
    // Onto its own input, or appended to, the file is copied back whole.
    const bool in_place = foreign->append || run.is_input(foreign->file_name);
    text_out = std::make_unique<ForeignTextOutput>(foreign_path, foreign->definition, foreign->append,
                                                   foreign->line_end, in_place ? &run.files : nullptr);
    blank = assembly->blank();
  } else {
    target->create(run);
    out = target->file.get();
    blank = target->blank();
  }
  const store::Structure& ts = foreign ? assembly->work() : out->structure();
  FieldTransfer transfer(src.structure(), ts);
  // Foreign targets start from spaces; nu clears them to zeros as native
  // records are.
  if ((foreign || !out->has_header()) && sw.on(zuz_code::nu)) {
    // Filling the whole record overwrites any line end in it, so for a relation the line end is
    // put in afterwards.
    blank.assign(blank.size(), '\0');
    if (!foreign) target->end_line(blank);
  }
  ss.registers->clear();
  ReportLines printed(rt, src.name(), start.report_modes);
  const bool print_images = selection.print_lines();
  uint64_t written = 0;
  store::Bytes rec;
  // With a block over the source, or with printed images of every line,
  // each record is read and the selection evaluated here.
  const bool evaluate_here = source_pab || (print_images && !selection.binary_search());
  // A source block can change the fields the selection tests, so the reading has to deliver the
  // records untested and leave the test to the callback. When a binary-search selection prints
  // images and there is no source block, read_source applies the selection itself.
  Selection every = compile_selection("", src.structure(), ss);
  read_source(src, evaluate_here ? every : selection, [&](uint32_t, store::Bytes& source) {
    if (source_pab) source_pab->run(source);
    if (print_images) printed.emit(record_image(src.structure(), source));
    // The image is printed above this test, so it shows the record as the source block left it,
    // even when the record is then rejected.
    if (evaluate_here && !selection.matches(source)) return true;
    rec = blank;
    transfer.copy(source, rec);
    if (assembly) assembly->fill_value_texts(source, rec);
    if (target_pab) target_pab->run(rec);
    if (text_out) {
      store::Bytes foreign_record = assembly->assemble(rec);
      if (foreign->show) {
        // For a record of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so an
        // empty line is shown. This happens before to_file_page, which works on the record meant
        // for the file.
        std::string shown = foreign_record.substr(0, foreign_record.find_last_not_of(' ') + 1);
        run.out->emit(shown);
        run.out->emit(column_ruler);
      }
      assembly->to_file_page(foreign_record);
      text_out->append(std::move(foreign_record));
    } else {
      out->append(rec);
    }
    ++written;
    return true;
  });
  printed.finish();
  if (text_out) {
    text_out->commit();
    closing_report(run, foreign->file_name, text_out->count());
    return completed;
  }
  out->flush();
  // The sort description carries over only from a plain, fully sorted source to a target that is
  // not appended to. The fields the target block assigns are passed along, as their new values
  // need not follow the old order.
  if (src.plain() && !target->append() && fully_sorted(*src.file)) {
    std::vector<int> assigned = target_pab ? target_pab->assigned_fields() : std::vector<int>{};
    copy_sort_description(*src.file, *out, assigned);
  }
  uint32_t count = out->refresh_count();
  std::string name = out->name();
  out->close();
  // The count is taken before the close, and the report uses the name finish returns, which may
  // differ from the one passed in.
  name = target->finish(run, name);
  closing_report(run, name, count);
  return completed;
}

}  // namespace sestava::operations
