// Writes a PDF file from the page model, one page at a time: the
// information dictionary and the catalog first, each page's content stream
// (compressed) and page object as the page is done, the pictures at their
// first use, and at the end the fonts that were used, the page tree, the
// cross-reference table and the trailer. Numbers are written exactly as
// long as they are; only the cross-reference entries and the signature's
// placeholders have fixed widths.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "reports/page_model.h"
#include "reports/pdf_fonts.h"
#include "reports/pdf_pictures.h"

namespace sestava::reports {

struct PdfDocumentInfo {
  std::string title, author, creator, producer;  // internal code page
  std::tm created{};   // local time
  long utc_offset = 0; // seconds east of UTC at `created`
};

// Where the signature goes, for the signing step after the file is closed.
struct PdfSignatureSlot {
  uint64_t contents_at = 0;    // offset of '<' of /Contents
  uint64_t contents_end = 0;   // offset just after '>'
  uint64_t range_length_at = 0;  // offset of the last ByteRange number's field
  int range_length_width = 0;
};

// "D:YYYYMMDDHHmmSS+HH'mm'" of a local time and its offset from UTC.
std::string pdf_date(const std::tm& t, long utc_offset);
// A number: at most four decimals, no trailing zeros or point.
std::string pdf_number(double v);

class PdfWriter {
 public:
  // `signature_bytes` 0: not signed; else the room the signature needs.
  PdfWriter(std::FILE* out, PdfDocumentInfo info, size_t signature_bytes);

  // The index of a picture for the page model.
  int add_picture(PdfPicture p);
  void write_page(const Page& page);
  void finish();

  // False when a write failed (errno then tells why) or compression failed.
  bool good() const { return good_; }
  int pages() const { return int(page_objects_.size()); }
  uint64_t size() const { return offset_; }
  const PdfSignatureSlot& signature_slot() const { return slot_; }

 private:
  int new_object();
  void begin_object(int n);
  void put(std::string_view s);
  void put_stream(int n, const std::string& dictionary_head, const std::string& data);
  std::string deflate(const std::string& data);
  void write_signature_objects(int first_page);
  int picture_object(int index);
  void write_fonts(std::array<std::pair<int, int>, pdf_face_count>& numbers);
  std::string content_of(const Page& page, std::vector<int>& pictures_used);

  std::FILE* out_;
  PdfDocumentInfo info_;
  size_t signature_bytes_;
  bool good_ = true;
  uint64_t offset_ = 0;
  std::vector<uint64_t> offsets_;  // index: object number - 1
  std::vector<int> page_objects_;
  int fonts_object_ = 0, pages_object_ = 0;
  std::array<bool, pdf_face_count> faces_used_{};
  std::vector<PdfPicture> pictures_;
  std::vector<int> picture_objects_;  // 0 until written
  PdfSignatureSlot slot_;
};

}  // namespace sestava::reports
