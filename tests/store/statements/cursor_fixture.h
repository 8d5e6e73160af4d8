// A fresh batch runtime with one read-write cursor "o" over a new relation
// of the given structure, for tests that drive cursor functions directly.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "../temp_dir.h"
#include "frontends/headless_host.h"
#include "runtime/runtime.h"
#include "store/statements/database_state.h"
#include "store/structure_text.h"
#include "shell/system.h"

namespace sestava::testing {

class CursorTest : public ::testing::Test {
 protected:
  // `fill` may append records to the cursor before its record buffer is cleared.
  void open_cursor(const char* structure_text, const std::function<void(Cursor&)>& fill = {}) {
    out_ = std::tmpfile();
    host_ = std::make_unique<HeadlessHost>(ring_, std::vector<KeyCode>{}, out_);
    Settings settings;
    settings.batch = true;
    rt_ = std::make_unique<Runtime>(*host_, ring_, settings);
    assemble_system(*rt_);
    store::FileTable& files = runtime_file_table(*rt_);
    store::Structure s = store::parse_structure_text(structure_text);
    s.short_name = "T";
    std::string name = dir_.file("t.rda");
    store::DataFile::create(files, name, s, cursor_data_settings(*rt_));
    auto c = std::make_unique<Cursor>();
    c->name = "o";
    c->mode = CursorMode::read_write;
    c->file = store::DataFile::open(files, name, store::FileMode::read_write, &s, cursor_data_settings(*rt_));
    if (fill) fill(*c);
    c->record = c->file->blank_record();
    cursor_ = c.get();
    database_state(*rt_).cursors["o"] = std::move(c);
  }
  void TearDown() override {
    rt_.reset();
    if (out_) std::fclose(out_);
  }

  store::testing::TempDir dir_;
  KeyRing ring_;
  std::FILE* out_ = nullptr;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<Runtime> rt_;
  Cursor* cursor_ = nullptr;
};

}  // namespace sestava::testing
