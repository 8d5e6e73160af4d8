// `.wait`, `.wtest`, `.movwin` and `.setkey`.
#pragma once

namespace sestava {

class Runtime;
void register_event_statements(Runtime& rt);

}  // namespace sestava
