// What zuz and cmt share: the source, the selection and the blocks over the
// source and the target record, the reading loop and its printed record
// images. zuz writes into a relation, cmt into a foreign text file.
#pragma once
#include <optional>
#include <string>

#include "operations/operation_run.h"
#include "operations/operation_switches.h"

namespace sestava::operations {

namespace zuz_code {
inline constexpr int cs = 1, et = 3, ks = 4, nu = 6, bs = 7, df = 8, bz = 10, bv = 11, tz = 12, tv = 13, oz = 14,
                     ov = 15;
}

// The foreign target of cmt: its file, its definition (the foreign record)
// and whether the definition answer carried '+' (a block over the input);
// how its records end and the code page of its texts (switch di), and
// whether each record is also shown (switch ti).
struct ForeignTarget {
  std::string file_name;
  store::Structure definition;
  bool input_block = false;
  bool append = false;    // the file name ended with '+'
  bool line_end = true;   // di:1 CR LF (LF), di:2 fixed length without one
  int code_page = 0;      // the y of di:x:y, 4 with as
  bool show = false;      // ti
};

struct NarrowingStart {
  SwitchValues switches;        // the second list of zuz
  bool switches_given = false;  // prompts 123/124 instead of 63/119
  bool report_modes = false;    // the list chose where printed images go
  std::string source_answer;
};

// Runs the narrowing from the source answer on. With `foreign` the records
// go to that file (cmt), else the target relation is asked (zuz).
int narrow(OperationRun& run, const NarrowingStart& start, const ForeignTarget* foreign);

// The image of a record as listings show it: its fields' values.
std::string record_image(const store::Structure& s, const store::Bytes& record);

}  // namespace sestava::operations
