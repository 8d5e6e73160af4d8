// A relation exported as an HTML table or as XML, one line at a time to
// the caller's line writer. Names and values arrive in KOI8-ČS and leave in
// Windows-1250; what that page lacks is written as character references,
// and control bytes other than tab, CR and LF (which no XML parser accepts)
// are dropped.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::reports {

using MarkupLine = std::function<void(std::string_view)>;

struct MarkupColumn {
  std::string name;        // the field's name (audit fields start with '#')
  std::string heading;     // the column heading; empty: the name
  bool number = false;     // right-aligned
  bool unsigned_code = false;  // numeric non-negative field: data type ui2
  int width = 0;           // display width in characters
};

struct MarkupTable {
  std::string data_file;   // in the HTML title
  std::string relation;    // the heading, and the record element of XML
  int heading_level = 1;   // 1..9: <h1>..<h9>
  std::vector<MarkupColumn> columns;
};

// The escaping of both formats: < > & " ' as entities.
std::string markup_text(std::string_view koi8);
// A valid XML name: characters that may not stand in a name (or not at its
// start) become "_xHHHH_", so the audit field "#cv" is "_x0023_cv".
std::string xml_name(std::string_view koi8);

class HtmlTableWriter {
 public:
  HtmlTableWriter(MarkupLine line, const MarkupTable& table);
  void group_heading(const std::vector<std::string>& values);
  void record(const std::vector<std::string>& values);
  // Ends the table and starts another one with the same columns.
  void next_table();
  void finish();

 private:
  void open_table();
  MarkupLine line_;
  const MarkupTable& table_;
};

class XmlWriter {
 public:
  // `data_types`: each field carries dt:dt (char or ui2); `island`: the
  // document is wrapped in <xml id="..."> for an HTML page.
  XmlWriter(MarkupLine line, const MarkupTable& table, bool data_types, bool island);
  void record(const std::vector<std::string>& values);
  void finish();

 private:
  MarkupLine line_;
  const MarkupTable& table_;
  bool data_types_, island_;
  std::string record_name_;
  std::vector<std::string> field_names_;
};

}  // namespace sestava::reports
