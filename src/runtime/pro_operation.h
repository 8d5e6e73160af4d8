// The operation `pro` (and `%pro`), which runs statements of the general
// executor.
#pragma once

namespace sestava {

class Runtime;
void register_pro_operation(Runtime& rt);

}  // namespace sestava
