// Fuzz target: any byte string as a ".zpp" archive, a ZIP archive and a
// single compressed file. Listing and extracting into a scratch directory
// must end with a numbered error or a result, and nothing may be written
// outside the scratch directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "comm/archive/archive_ui.h"
#include "comm/archive/decompress.h"
#include "comm/archive/listing.h"
#include "base/error.h"

namespace {

class SilentPrompter : public sestava::ArchivePrompter {
 public:
  void notice(const sestava::Notice&) override {}
  bool wait_key() override { return false; }  // Escape: no second diskette
  void file_error(int, std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  using namespace sestava;
  static const fs::path root = fs::temp_directory_path() / ("zpp_fuzz_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "out");
  std::ofstream(root / "in.zpp", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  fs::copy_file(root / "in.zpp", root / "in.zip");
  fs::copy_file(root / "in.zpp", root / "in.cmp");
  SilentPrompter prompter;
  DriveSettings drives;
  auto guarded = [](auto&& f) {
    try {
      f();
    } catch (const Unwind&) {
    }
  };
  guarded([&] { listing_lines(list_archive((root / "in.zpp").string(), ListKind::zpp)); });
  guarded([&] { listing_lines(list_archive((root / "in.zip").string(), ListKind::zip)); });
  guarded([&] { decompress((root / "in.zpp").string(), (root / "out").string() + "/", {}, drives, prompter); });
  guarded([&] { decompress((root / "in.cmp").string(), (root / "out.bin").string(), {}, drives, prompter); });
  // Everything made must lie in the scratch directory.
  for (auto& e : fs::directory_iterator(root)) {
    std::string n = e.path().filename().string();
    if (n != "in.zpp" && n != "in.zip" && n != "in.cmp" && n != "out" && n != "out.bin") std::abort();
  }
  if (fs::exists(root.parent_path() / "evil")) std::abort();
  return 0;
}
