// The error file the program ships, built from its own texts.
#pragma once
#include <string>

namespace sestava {
// The bytes of the shipped "chb.".
std::string shipped_error_file();
}
