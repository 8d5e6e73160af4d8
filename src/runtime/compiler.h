// The command-file compiler `wrcmp`: source command files into the compiled
// form of compiled_file.h (tokens, label block, resolved jumps, scrambling).
#pragma once
#include <string>
#include <vector>

#include "runtime/compiled_file.h"

namespace sestava {

class Runtime;

constexpr size_t compile_buffer_minimum = 100000;  // the output reserve: twice the source, at least this

struct CompileOptions {
  bool run_only = false;  // ".crt": installation key and byte substitution
  ScrambleKeys keys;
};

struct CompileResult {
  bool ok = false;                       // no diagnostic: `bytes` is the compiled file
  std::string bytes;
  std::vector<std::string> diagnostics;  // texts for the user, KOI8-ČS, in line order
};

// Compiles one source text (KOI8-ČS, as load_source_text returns it).
CompileResult compile_source(const std::string& text, size_t text_start, const CompileOptions& options);

// The names a `wrcmp` name argument stands for: ".cmd" appended unless the
// name ends in ".cmd" or ".prg", "*" and "?" matched in its directory.
// Linux paths, sorted.
std::vector<std::string> compile_targets(Runtime& rt, const std::string& name);

// Compiles one file and writes its compiled form beside it (a temporary file
// renamed over the old one). Shows the progress and diagnostics on channel 5;
// true when the file was compiled and written.
bool compile_command_file(Runtime& rt, const std::string& path, bool run_only);

// Registers `wrcmp` (group 10 code 51).
void register_compiler(Runtime& rt);

}  // namespace sestava
