// The "$" system-value words of the language.
#pragma once

namespace sestava {
class Runtime;
void register_system_values(Runtime& rt);
}  // namespace sestava
