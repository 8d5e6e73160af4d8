// The one exception type of the interpreter: a numbered error or an abandon
// request that unwinds to the command loop's recovery point.
#pragma once
#include <stdexcept>
#include <string>

namespace sestava {

// Why the command loop's recovery point was reached.
enum class UnwindKind {
  failed,    // a statement failed with a numbered error (already reported)
  abandon,   // the statement is abandoned: break dialogue, time limit, job stop
};

// Thrown by code on the interpreter thread; caught only by the command loop.
// Library code below the runtime (codecs, file formats) throws it too, with
// the error number the user should see, and `reported` false so that the
// loop reports it.
struct Unwind {
  UnwindKind kind = UnwindKind::failed;
  int number = 0;         // error number, or the abandon reason code
  bool reported = false;  // true when the error text has been shown already
  std::string detail;     // optional extra text (a file name, a value)
};

[[noreturn]] inline void fail(int number, std::string detail = {}) {
  throw Unwind{UnwindKind::failed, number, false, std::move(detail)};
}

}  // namespace sestava
