// The interpreter's state: one object per running system, so that a test can
// build a fresh one. Everything the command loop and the statement handlers
// share lives here.
#pragma once
#include <array>
#include <optional>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/host.h"
#include "platform/paths.h"
#include "runtime/error_file.h"
#include "runtime/functions_state.h"
#include "runtime/hooks.h"
#include "base/key_ring.h"
#include "runtime/keyword_ids.h"
#include "runtime/line.h"
#include "runtime/options.h"
#include "runtime/source.h"
#include "runtime/statement_result.h"
#include "runtime/subsystem_slots.h"
#include "runtime/substitution_state.h"
#include "runtime/tracing.h"
#include "runtime/variables.h"
#include "base/text_file_encoding.h"

namespace sestava {

constexpr int input_levels_max = 49;   // levels above the terminal level
constexpr int call_frames_max = 49;
constexpr int loops_max = 50;
constexpr int text_slots = 50;
constexpr size_t pending_handler_max = 255;

// Start-up settings: from the command line, the environment and the init file.
struct Settings {
  std::vector<std::string> system_path;  // directories searched for system files ("chb." ...)
  std::string log_dir;                   // where the error log is written
  DriveMap drives;
  bool run_only = false;     // no command prompt; the program ends with its start file
  bool batch = false;        // headless: nobody types, errors never wait
  size_t work_area_cap = size_t(16) << 20;  // an operation's work area is at most this
  size_t sort_budget = size_t(256) << 20;    // records a sort keeps in memory before it merges runs
  size_t record_buffer = 4096;
  int log_level = 1;
  int time_limit_seconds = 0;            // 0: none
  std::string user_text;                 // the installation's 21-character user text
  int terminal_number = 0;               // this running copy's number (unique per machine)
  int screen_rows = 25;
  int screen_columns = 80;
  uint16_t compiled_file_key = 0x2B71;   // scrambles this installation's compiled files
  bool run_only_output = false;          // `wrcmp /rt` may write ".crt" files
  // Data files (store): the system-wide key of enciphered data files, and
  // whether the relations created without a user key are enciphered with it.
  uint16_t data_file_key = 0x5C3B;       // same default as store::default_system_key
  bool encipher_data_files = false;
  // Text files the program writes (`.write` and its family).
  TextFileEncoding text_files;
  bool text_files_fixed = false;  // given on the command line: the init file's "tf=" does not change it
  // What statements work out at a place of a command file (keyword matches,
  // expressions, conditions, assignments, lines read) is remembered and used
  // again while the bytes there are the same. Off, every line is read and
  // worked out afresh: tests run programs both ways and compare.
  bool remembered_forms = true;
  std::string init_file;                 // the init file read at start-up; empty: none
};

struct StatementRegisters {
  uint8_t group = 0;
  uint8_t code = 0;
  int operation_index = 0;  // code - 1 while an operation runs
  int abort_state = 0;      // 0 running, 1 error, 2 file error, 3 leave quietly, ...
  bool is(KeywordId k) const { return group == k.group && code == k.code; }
};

// One `.gosub` or `.call` in progress.
struct Frame {
  int kind = 1;               // 1 .gosub (shares variables), 2 .call (own scope)
  int level = 0;              // input level of the caller
  size_t return_pos = 0;      // read position to return to
  int return_line = 0;        // line number to return to
  std::string return_rest;    // the rest of the calling line, run after the return
  int loop_depth = 0;
  int block_depth = 0;
  int call_depth = 0;
  bool value_wanted = false;  // the procedure was called from an expression
  bool library_view = false;  // the callee runs in a copy of a library level pushed for it
  bool global_assignments = false;  // the caller's `.global` state, restored on return
  std::vector<std::string> exports;         // `.export` names (a trailing "*" is a prefix)
  std::vector<std::string> global_exports;  // `.exportg` names
};

// One loop in progress.
struct Loop {
  int level = 0;
  size_t start_pos = 0;   // read position of the line that started the loop
  int start_line = 0;
  bool repeat = false;    // `.end_do` was met: jump back at the next statement
};

// A text-file slot of `.open`/`.openr`/...
struct TextSlot {
  bool open = false;
  bool writing = false;
  bool long_lines = false;  // `.openl`: lines are not cut at 1,023 characters
  std::string name;
  std::string path;
  int fd = -1;            // writing: the file, open from `.open` to `.close`
  std::string pending;    // writing: lines not yet in the file
  bool pending_locked = false;  // a `.write` among them: the end is locked while they go out
  bool shared = false;    // another slot writes the same file: lines go out in statement order
  Source reader;          // reading goes through the command-file reader
};

class Runtime;
struct Value;
using StatementHandler = StatementResult (*)(Runtime&);

// Statement handlers by group and code; a statement without a handler gets a
// numbered error naming it.
class StatementTable {
 public:
  void add(KeywordId k, StatementHandler h) { table_[k.group][k.code] = h; }
  StatementHandler get(uint8_t group, uint8_t code) const { return group < 21 ? table_[group][code] : nullptr; }
  StatementHandler get(KeywordId k) const { return get(k.group, k.code); }

 private:
  std::array<std::array<StatementHandler, 256>, 21> table_{};
};

// An operation's argument source and work area while it runs.
struct OperationContext {
  int code = 0;
  std::string name;
  std::string args;            // the arguments on the line (empty: read them from the source)
  Source* argument_file = nullptr;
  bool from_terminal = false;  // answers are typed (or come from the key file)
  bool percent_form = false;   // arguments are the following lines of the command file
  std::vector<uint8_t> work_area;
  size_t work_area_bytes = 0;  // room for the compiled answers (accounted, not allocated)
  size_t sort_budget = 0;
  int completion_state = 1;
};
using OperationHandler = int (*)(Runtime&, OperationContext&);

class Runtime {
 public:
  Runtime(Host& host, KeyRing& keys, Settings settings);
  ~Runtime();

  Host& host;  // the front end the interpreter talks to
  Settings settings;  // start-up settings, fixed for the run
  KeyRing& keys;  // filled by the front end's thread

  // Input.
  Line line;  // the line being run and its statement position
  std::vector<Source> input;  // input[0] is the terminal level
  int depth() const { return int(input.size()) - 1; }
  Source& source() { return input.back(); }
  int start_state = 0;        // 0 no start file, 1 running, 98 restart, 99 "RM"
  std::string start_file;     // name of the start command file
  std::vector<std::string> start_args;  // arguments given after the start file
  bool first_line_of_source = false;  // the line just read is the first of its source

  // Statement state.
  StatementRegisters regs;  // the statement being run: its keyword and abort state
  std::string pending_handler;   // `.onerr` label or "#"
  bool error_shown = false;  // the current error has been reported already
  bool breaking_enabled = true;  // the break key interrupts (`.enbreak` / `.nobreak`)
  bool in_break_dialogue = false;  // the break dialogue is open: no second one
  bool stop_after_operation_error = true;  // `.stop` / `.nostop`
  bool sound_on = true;  // `.sound` / `.nosound`: the warning sound plays
  bool quiet_beep = false;  // the warning sound is the short beep only
  bool no_wait = false;                    // `.stoptime`
  bool tracing = false;  // statements are listed as they run
  int error_count = 0;                     // unhandled errors (for the exit code)
  int exit_code = 0;  // the exit code "bye n" or "exit n" asked for
  bool exit_requested = false;  // the program ends after the current statement
  bool time_limit_reached = false;  // the run was stopped by its time limit (`--time-limit`)
  std::string exit_procedure;   // "exit name": called when the window is closed
  // When the runtime was made: ticks count from here.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  // Control flow.
  std::vector<Frame> frames;  // `.gosub`/`.call` frames, innermost last
  std::vector<Loop> loops;  // open `.do` and `.while` loops, innermost last
  int block_depth = 0;  // open `.begin` blocks
  std::vector<bool> blocks;     // open .begin blocks: true for the branch of a held .if
  bool expect_begin = false;    // an `.else` whose branch runs waits for its `.begin`
  int last_if_result = 0;       // 1 taken, 2 not taken: for an `.else` on the next line
  int last_if_level = -1;  // input level of that `.if`
  int last_if_line = -1;  // line number of that `.if`
  std::optional<Value>* returned_value = nullptr;  // where `.end_call (x)` leaves its value
  bool calling_for_value = false;  // the next `.call` frame comes from an expression
  std::array<TextSlot, text_slots> text_slots_{};  // the text files of `.open` and its family

  // Variables and errors.
  VariableArea vars;  // every variable, the system variables first
  ErrorFile error_file;  // the error texts of "chb."

  // Statement and operation tables, filled at start-up by each subsystem.
  StatementTable statements;  // handlers by keyword
  std::array<OperationHandler, 37> operations{};  // the three-letter operations by their code
  OperationContext* operation = nullptr;  // the operation running now

  // Hooks that later subsystems fill in; each is optional.
  using CompiledLoader = bool (*)(Runtime&, const std::string& bytes, Source& out);
  CompiledLoader load_compiled = nullptr;        // reads ".cmp"/".crt" files
  std::string (*substitute)(Runtime&, std::string_view) = nullptr;  // text substitution
  StatementHandler general_executor = nullptr;   // statements that are no keyword
  // Built-in functions of expressions: the value, or nullopt when the name is no function.
  std::optional<Value> (*call_function)(Runtime&, const std::string& name, const std::string& args) = nullptr;

  // Built-in functions (functions.cpp): the option "radian", the `.setday`
  // day lists and the hot keys of hkey().
  FunctionState functions;

  // Expression settings.
  char decimal_point = '.';  // `.decimal_point`: "." or ","
  int century_pivot = 0;        // `.year_prefix`
  bool substitution_on = false;  // option "substitution": off at start and after every reset

  // Lexer and loop state.
  uint8_t (*lower)(uint8_t) = nullptr;  // folding of the active code page
  bool statement_boundary = false;      // the keyword consumed its ";": a new statement follows
  bool resume_after_source_end = false; // continue the calling line after the source ends
  bool options_statement_without_separator = false;  // an option word list went on without a ";"
  bool in_print_block = false;  // a print or count block is running
  bool window_attribute_flag = false;   // "!~!000" was given

  // Substitution, macros and the group 8 statements (substitution.cpp,
  // macros.cpp, tests_statements.cpp).
  SubstitutionState subst;  // switches and state of substitution
  MacroStore macro_store;  // the macros of `.macro`
  IncludeSlots include_slots;  // the text inclusions in progress
  std::vector<uint32_t> own_keys;       // `.my_key`: keys that end dialogues, menus and forms
  FindPositions find_positions;         // `.find`: where the next search starts, by variable
  bool display_frozen = false;          // `.dd`: the console keeps its last image until `.ed`
  void (*substitute_statement)(Runtime&) = nullptr;  // in-line substitution before a statement runs
  bool (*line_read)(Runtime&) = nullptr;             // true: the line just read was taken (include lines)
  StatementResult (*macro_handler)(Runtime&, int entry) = nullptr;  // runs a statement that returned run_macro
  // The command loop (command_loop.cpp installs it as the runtime is made):
  // a procedure called for its value runs in a loop of its own.
  LoopVerdict (*enter_command_loop)(Runtime&, EntryMode) = nullptr;

  // Options, directives and tracing (options.h, tracing.h, directives.h).
  OptionRegistry options;  // the option words and the compatibility level
  SavedSwitches saved_switches;   // `.saveflg` slots
  TraceState trace;  // where and how tracing writes

  // Where the subsystems above attach (runtime/hooks.h), and the state each
  // of them keeps here, one slot per subsystem (runtime/subsystem_slots.h).
  // The slots are declared last so that they go first: a subsystem's state
  // may still refer to the runtime's while it closes.
  RuntimeHooks hooks;
  SubsystemSlots slots;

  // The text shown before a typed line: the current directory and ">".
  std::string prompt_text() const;
  // Sets $logdev and $loguic from the current directory.
  void set_login_directory();

  // Finds a system file along the system path.
  std::optional<std::string> find_system_file(const std::string& name) const;
  // Ticks of 55 ms since start.
  long ticks() const;
  // Resets the runtime to the state of a fresh command level.
  void reset_command_level();
  // The name of a statement for messages: its keyword text.
  std::string statement_name(uint8_t group, uint8_t code) const;
};

// The language's own statements (control flow, variables, text files,
// options, directives, functions, substitution and macros); the runtime's
// constructor registers them. Every other statement group is registered by
// whoever assembles the system.
void register_language_statements(Runtime& rt);

}  // namespace sestava
