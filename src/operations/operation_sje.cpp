// sje: union. The records of data files of one structure are appended to
// a relation record by record (read and written again, so that enciphered
// files are scrambled by their new positions). A file whose records do not
// fit the structure is refused (176); a file appended to itself gives the
// records it had when the union began, once.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "runtime/runtime.h"

namespace sestava::operations {

constexpr size_t sje_minimum_units = 256;

namespace {

// The same structure: the same record length and the same fields at the
// same places with the same types.
bool same_structure(const store::Structure& a, const store::Structure& b) {
  if (a.record_bytes != b.record_bytes || a.fields.size() != b.fields.size()) return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const store::Field &f = a.fields[i], &g = b.fields[i];
    if (f.type != g.type || f.word != g.word || f.length != g.length || f.subpos != g.subpos ||
        f.decimals != g.decimals || f.repeat != g.repeat)
      return false;
  }
  return true;
}

}  // namespace

int run_sje(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  if (!run.area.has_units(sje_minimum_units)) fail(errors::internal_error, "sje");
  std::optional<std::string> structure_name = run.answer(25);
  if (!structure_name) return stopped;
  std::optional<std::string> target_answer = run.answer(26);
  if (!target_answer) return stopped;
  store::RelationSpec spec = store::parse_relation_spec(*structure_name + " " + *target_answer);
  store::ResolvedRelation rel = store::resolve_relation(run.files, spec);
  const store::Structure* given = rel.self_describing ? nullptr : &rel.structure;

  std::vector<std::string> added;
  for (std::optional<std::string> a = run.answer(27); a; a = run.answer(27)) added.push_back(*a);
  if (rt.regs.abort_state) return stopped;

  if (!identity_of_name(rt, rel.data_name)) store::DataFile::create_new(run.files, rel.data_name, rel.structure, run.data);
  auto out = store::DataFile::open(run.files, rel.data_name, store::FileMode::read_write, given, run.data);
  out->settings().batch = true;  // written in blocks, one header lock each
  const platform::FileIdentity target_id = run.files.identity(out->slot());
  const uint32_t target_start = out->refresh_count();
  store::Bytes rec;
  for (const std::string& name : added) {
    store::RelationSpec aspec = store::parse_relation_spec(*structure_name + " " + name);
    store::ResolvedRelation arel = store::resolve_relation(run.files, aspec);
    auto in = store::DataFile::open(run.files, arel.data_name, store::FileMode::read,
                                    arel.self_describing ? nullptr : &rel.structure, run.data);
    if (!same_structure(in->structure(), out->structure())) fail(errors::record_length_differs, in->name());
    const bool itself = run.files.identity(in->slot()) == target_id;
    const uint32_t n = itself ? target_start : in->refresh_count();
    store::DataFile::ReadRun reads(*in);
    for (uint32_t r = 1; r <= n; ++r) {
      int status = in->read(r, rec);
      if (status < 0) break;
      if (in->has_header() && (status & store::status_deleted)) continue;
      out->append(rec);
    }
    in->close();
  }
  out->flush();
  uint32_t count = out->refresh_count();
  std::string name = out->name();
  out->close();
  closing_report(run, name, count);
  return completed;
}

}  // namespace sestava::operations
