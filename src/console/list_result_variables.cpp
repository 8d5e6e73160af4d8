/*
 * Copies a finished list's result into the system variables; the two mark variables change only
 * for a markable list.
 */
#include "console/list_result_variables.h"

#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava::console {
namespace {

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, number_from_int(n)); }

}  // namespace

void store_list_result(Runtime& rt, const ListResult& r) {
  set_number(rt, SysVar::exstat, r.chosen);
  set_number(rt, SysVar::stav, r.position);
  set_number(rt, SysVar::filerr, int64_t(r.end_key));
  set_number(rt, SysVar::poc1, r.column);
  set_number(rt, SysVar::poc2, r.row);
  const KeyCode k = r.end_key;
  // The key variable holds one byte, so codes outside 32 to 255 become a blank: 0x13B gives " ",
  // while filerr keeps 315.
  rt.vars.set_system_string(SysVar::key, k >= 32 && k <= 255 ? std::string(1, char(k)) : std::string(" "));
  if (r.markable) {
    rt.vars.set_system_logical(SysVar::nul, r.marked == 0);
    set_number(rt, SysVar::symtyp, r.marked);
  }
}

}  // namespace sestava::console
