/*
 * Fills the runtime's table of operations, so that the code of a three-letter keyword leads
 * straight to the function that runs it. The form session, the calculator key and the form
 * statements are then registered on the same runtime through functions of their own.
 */
#include "operations/operations.h"

#include "operations/calculator_key.h"
#include "operations/form_session.h"
#include "operations/form_statements.h"

#include "runtime/keyword_ids.h"
#include "runtime/runtime.h"

namespace sestava {

// An operation is reached through the slot of its keyword code, so a new one needs a declaration,
// a keyword id and an assignment here.
void register_operations(Runtime& rt) {
  rt.operations[op::tri.code] = operations::run_tri;
  rt.operations[op::ind.code] = operations::run_ind;
  rt.operations[op::zuz.code] = operations::run_zuz;
  rt.operations[op::sum.code] = operations::run_sum;
  rt.operations[op::ari.code] = operations::run_ari;
  rt.operations[op::kal.code] = operations::run_kal;
  rt.operations[op::spo.code] = operations::run_spo;
  rt.operations[op::roz.code] = operations::run_roz;
  rt.operations[op::sje.code] = operations::run_sje;
  rt.operations[op::tbn.code] = operations::run_tbn;
  rt.operations[op::zmt.code] = operations::run_zmt;
  rt.operations[op::typ.code] = operations::run_typ;
  rt.operations[op::edd.code] = operations::run_edd;
  rt.operations[op::cmt.code] = operations::run_cmt;
  rt.operations[op::opt.code] = operations::run_opt;
  rt.operations[op::edk.code] = operations::run_edk;
  rt.operations[op::akk.code] = operations::run_akk;
  rt.operations[op::kon.code] = operations::run_kon;
  rt.operations[op::vsd.code] = operations::run_vsd;
  rt.operations[op::vsk.code] = operations::run_vsk;
  // vst and vss run the same form; their functions differ only in the flag that starts it on a new
  // record.
  rt.operations[op::vst.code] = operations::run_vst;
  rt.operations[op::vss.code] = operations::run_vss;
  operations::register_form_session(rt);
  register_calculator_key(rt);
  operations::register_form_statements(rt);
}

}  // namespace sestava
