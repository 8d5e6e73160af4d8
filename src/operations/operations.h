// The three-letter operations that are built, registered by their codes.
#pragma once

namespace sestava {
class Runtime;
struct OperationContext;
}  // namespace sestava

namespace sestava::operations {

int run_tri(Runtime& rt, OperationContext& op);
int run_ind(Runtime& rt, OperationContext& op);
int run_zuz(Runtime& rt, OperationContext& op);
int run_sum(Runtime& rt, OperationContext& op);
int run_ari(Runtime& rt, OperationContext& op);
int run_kal(Runtime& rt, OperationContext& op);
int run_spo(Runtime& rt, OperationContext& op);
int run_roz(Runtime& rt, OperationContext& op);
int run_sje(Runtime& rt, OperationContext& op);
int run_tbn(Runtime& rt, OperationContext& op);
int run_zmt(Runtime& rt, OperationContext& op);
int run_opt(Runtime& rt, OperationContext& op);
int run_typ(Runtime& rt, OperationContext& op);
int run_edd(Runtime& rt, OperationContext& op);
int run_cmt(Runtime& rt, OperationContext& op);
int run_edk(Runtime& rt, OperationContext& op);
int run_akk(Runtime& rt, OperationContext& op);
int run_kon(Runtime& rt, OperationContext& op);
int run_vsd(Runtime& rt, OperationContext& op);
int run_vsk(Runtime& rt, OperationContext& op);
int run_vst(Runtime& rt, OperationContext& op);
int run_vss(Runtime& rt, OperationContext& op);

}  // namespace sestava::operations

namespace sestava {
// Puts the built operations into the runtime's table of operations.
void register_operations(Runtime& rt);
}  // namespace sestava
