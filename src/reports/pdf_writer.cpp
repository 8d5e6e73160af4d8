/*
 * Writes the PDF in a single forward pass, with object numbers handed out before the objects they
 * name are written. The constructor reserves the font dictionary and the page tree, so that each
 * page can refer to them, and finish() writes them once the used faces and the page numbers are
 * known. new_object() takes a number, begin_object() notes where the object starts, and put()
 * writes the bytes and moves the count that those offsets come from. The calls run: constructor,
 * write_page() for each page, finish() once.
 */
#include "reports/pdf_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <zlib.h>

#include "base/koi8.h"
#include "reports/pdf_text_block.h"

namespace sestava::reports {

namespace {

// These numbers hold because the constructor calls new_object() in this order. 3 and 4 belong to
// the signature only when the file is signed; otherwise the font dictionary and the page tree get
// them.
constexpr int info_object = 1, catalog_object = 2;
constexpr int annotation_object = 3, signature_object = 4;
constexpr const char* eol = "\r\n";
constexpr double normal_frame_width = 0.64, bold_frame_width = 1.1;
// The placeholder of the second byte range's length: ten digits hold any
// file a report can make.
constexpr int range_length_width = 10;

// The characters of WinAnsiEncoding 128..159 (0: no character).
constexpr char32_t winansi_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Entry i stands for code pdf_first_subset_code + i, so the order here must agree with the subset
// widths and the embedded font program.
constexpr char32_t subset_unicode[pdf_subset_letters] = {
    U'č', U'ď', U'ě', U'ľ', U'ĺ', U'ň', U'ř', U'ŕ', U'ť', U'ů',
    U'Č', U'Ď', U'Ě', U'Ľ', U'Ĺ', U'Ň', U'Ř', U'Ŕ', U'Ť', U'Ů'};

// The mask keeps the result at two digits whatever the value, which the one-byte code space of the
// CMap needs.
std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}
std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

// A CMap from one-byte codes to Unicode, for text extraction.
std::string to_unicode_cmap(const std::vector<std::pair<int, char32_t>>& codes) {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  // A bfchar section may hold at most 100 entries. The 218 characters of WinAnsiEncoding, for
  // example, go out as sections of 100, 100 and 18.
  for (size_t from = 0; from < codes.size(); from += 100) {
    size_t n = std::min<size_t>(100, codes.size() - from);
    s += std::to_string(n) + " beginbfchar\n";
    for (size_t i = from; i < from + n; ++i) s += "<" + hex2(unsigned(codes[i].first)) + "> <" + hex4(unsigned(codes[i].second)) + ">\n";
    s += "endbfchar\n";
  }
  s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return s;
}

// The colour is packed as 0xRRGGBB and each byte is scaled to 0..1: 0xFF8000 becomes 1, 0.502 and
// 0. The trailing blank lets the caller append the operator directly.
std::string rgb_operands(Rgb c) {
  return pdf_number(((c >> 16) & 0xFF) / 255.0) + " " + pdf_number(((c >> 8) & 0xFF) / 255.0) + " " +
         pdf_number((c & 0xFF) / 255.0) + " ";
}

// A text of the information dictionary: a literal string when it is
// ASCII, else UTF-16BE with a byte order mark.
std::string info_string(std::string_view internal) {
  // A control character also forces the hexadecimal form, where it is replaced by a blank.
  bool ascii = true;
  for (char c : internal)
    if (uint8_t(c) >= 128 || uint8_t(c) < 32) ascii = false;
  if (ascii) {
    std::string s = "(";
    for (char c : internal) {
      // A bare parenthesis or backslash would change where the string ends or how it is read.
      // Before '%' the backslash is simply ignored by a reader.
      if (c == '(' || c == ')' || c == '\\' || c == '%') s += '\\';
      s += c;
    }
    return s + ")";
  }
  std::string s = "<FEFF";
  for (char c : internal) {
    char32_t u = koi8::to_unicode(uint8_t(c));
    if (u < 32) u = ' ';
    // One UTF-16 unit is written per character and no surrogate pairs, so anything beyond 0xFFFF
    // has to be replaced.
    if (u > 0xFFFF) u = '?';
    s += hex4(unsigned(u));
  }
  return s + ">";
}

}  // namespace

// Rounds to ten-thousandths, so 12.5 is passed on as 125000. An infinity or NaN has no defined
// llround result and is written as 0.
std::string pdf_number(double v) {
  std::string s;
  append_pdf_fixed(s, std::isfinite(v) ? std::llround(v * 10000) : 0);
  return s;
}

std::string pdf_date(const std::tm& t, long utc_offset) {
  char b[64];
  // The sign is split off first, so that an offset of less than an hour keeps it: -1800 seconds
  // gives 30 minutes and ends in -00'30'.
  long minutes = (utc_offset < 0 ? -utc_offset : utc_offset) / 60;
  std::snprintf(b, sizeof b, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, utc_offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return b;
}

// Expects `out` to stand at the start of the file, since offsets are counted from 0. The
// information dictionary and the catalog can be written at once because they refer only to numbers
// reserved just before: fonts and page tree are 3 and 4 in an unsigned file, 5 and 6 in a signed
// one.
PdfWriter::PdfWriter(std::FILE* out, PdfDocumentInfo info, size_t signature_bytes)
    : out_(out), info_(std::move(info)), signature_bytes_(signature_bytes) {
  put("%PDF-1.4");
  put(eol);
  // A comment line of bytes above 127 tells transfer programs that the file is binary.
  put("%\xE2\xE3\xCF\xD3");
  put(eol);
  new_object();  // 1 information
  new_object();  // 2 catalog
  if (signature_bytes_) {
    new_object();  // 3 signature field
    new_object();  // 4 signature value
  }
  fonts_object_ = new_object();
  pages_object_ = new_object();
  begin_object(info_object);
  put("<< /Title " + info_string(info_.title) + " /Author " + info_string(info_.author) + " /Creator " +
      info_string(info_.creator) + " /Producer " + info_string(info_.producer) + " /CreationDate (" +
      pdf_date(info_.created, info_.utc_offset) + ") >>");
  put(eol);
  put("endobj");
  put(eol);
  begin_object(catalog_object);
  if (signature_bytes_)
    put("<< /Type /Catalog /AcroForm << /Fields [" + std::to_string(annotation_object) +
        " 0 R] /SigFlags 3 >> /Pages " + std::to_string(pages_object_) + " 0 R >>");
  else
    put("<< /Type /Catalog /Pages " + std::to_string(pages_object_) + " 0 R >>");
  put(eol);
  put("endobj");
  put(eol);
}

// Only reserves the number. The entry stays 0 until begin_object() sets it, so a number that is
// handed out has to be begun before finish() writes the table.
int PdfWriter::new_object() {
  offsets_.push_back(0);
  return int(offsets_.size());
}

void PdfWriter::begin_object(int n) {
  // Taken before the header is written, because a cross-reference entry points at the first digit
  // of "n 0 obj".
  offsets_[size_t(n - 1)] = offset_;
  put(std::to_string(n) + " 0 obj");
  put(eol);
}

// The writer's output passes through here, which keeps offset_ equal to the file position. After
// the first failure nothing more is written and the count stands still, so callers can go on and
// ask good() at the end.
void PdfWriter::put(std::string_view s) {
  if (!good_ || s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), out_) != s.size()) {
    // A short write may leave errno at 0; EIO then gives the owner something to report.
    if (!errno) errno = EIO;
    good_ = false;
    return;
  }
  offset_ += s.size();
}

std::string PdfWriter::deflate(const std::string& data) {
  // compressBound() is the worst case for this input, so the output buffer is large enough.
  // compress2() then sets `size` to the bytes really used.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                uLong(data.size()), 9) != Z_OK) {
    errno = ENOMEM;
    good_ = false;
    return {};
  }
  out.resize(size);
  return out;
}

void PdfWriter::put_stream(int n, const std::string& head, const std::string& data) {
  begin_object(n);
  // /Length counts the data alone; the line end put before "endstream" is not part of it.
  put("<< " + head + " /Length " + std::to_string(data.size()) + " >>");
  put(eol);
  put("stream");
  put(eol);
  put(data);
  put(eol);
  put("endstream");
  put(eol);
  put("endobj");
  put(eol);
}

// Nothing is written yet. The index returned serves both vectors, which grow together, and becomes
// the resource name /im<index>.
int PdfWriter::add_picture(PdfPicture p) {
  pictures_.push_back(std::move(p));
  picture_objects_.push_back(0);
  return int(pictures_.size()) - 1;
}

int PdfWriter::picture_object(int index) {
  // The reference stays valid through the calls below, since new_object() grows offsets_ and not
  // this vector. Setting it makes later pages reuse the same object.
  int& n = picture_objects_[size_t(index)];
  if (n) return n;
  const PdfPicture& p = pictures_[size_t(index)];
  std::string head = "/Type /XObject /Subtype /Image /Width " + std::to_string(p.width) + " /Height " +
                     std::to_string(p.height) + " /BitsPerComponent 8 ";
  if (p.kind == PdfPicture::Kind::indexed) {
    int palette = new_object();
    put_stream(palette, "/Filter /FlateDecode", deflate(p.palette));
    n = new_object();
    put_stream(n, head + "/ColorSpace [/Indexed /DeviceRGB 255 " + std::to_string(palette) +
                      " 0 R] /Filter /FlateDecode", deflate(p.data));
  } else if (p.kind == PdfPicture::Kind::rgb) {
    n = new_object();
    put_stream(n, head + "/ColorSpace /DeviceRGB /Filter /FlateDecode", deflate(p.data));
  } else {
    // JPEG data is passed through undecoded, so the colour space has to follow its component
    // count. The Decode array turns inverted CMYK samples round, mapping 0 to full ink and 255 to
    // none.
    const char* space = p.components == 1 ? "/DeviceGray" : p.components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
    std::string decode = p.components == 4 && p.adobe_inverted ? " /Decode [1 0 1 0 1 0 1 0]" : "";
    n = new_object();
    put_stream(n, head + "/ColorSpace " + space + decode + " /Filter /DCTDecode", p.data);
  }
  return n;
}

// Later operators paint over earlier ones: pictures lie at the bottom, then filled rectangles,
// then frame lines, with the text on top. The call also marks in faces_used_ the faces that
// write_fonts() must supply.
std::string PdfWriter::content_of(const Page& page, std::vector<int>& pictures_used) {
  std::string c = "1 J 1 j\n";
  // The model measures down from the top and PDF up from the bottom: on a page 842 high, 100
  // becomes 742. Pictures and rectangles pass their lower edge, because that is where PDF anchors
  // them.
  auto y = [&](double top) { return pdf_number(page.height - top) + " "; };
  for (const PlacedPicture& p : page.pictures) {
    c += "q " + pdf_number(p.width) + " 0 0 " + pdf_number(p.height) + " " + pdf_number(p.x) + " " +
         y(p.y + p.height) + "cm /im" + std::to_string(p.picture) + " Do Q\n";
    pictures_used.push_back(p.picture);
  }
  if (!page.rects.empty()) {
    c += "q\n";
    // No 24-bit colour equals this value, so the first rectangle sets its colour; after that only
    // a change writes one.
    Rgb last = 0xFFFFFFFF;
    for (const FilledRect& r : page.rects) {
      if (r.colour != last) c += rgb_operands(r.colour) + "rg\n", last = r.colour;
      c += pdf_number(r.x) + " " + y(r.y + r.height) + pdf_number(r.width) + " " + pdf_number(r.height) + " re f\n";
    }
    c += "Q\n";
  }
  if (!page.segments.empty()) {
    c += "q\n";
    Rgb last = 0xFFFFFFFF;
    int width = -1;
    for (const FrameSegment& s : page.segments) {
      if (s.colour != last) c += rgb_operands(s.colour) + "RG\n", last = s.colour;
      if (int(s.bold) != width) c += pdf_number(s.bold ? bold_frame_width : normal_frame_width) + " w\n", width = s.bold;
      c += pdf_number(s.x1) + " " + y(s.y1) + "m " + pdf_number(s.x2) + " " + y(s.y2) + "l S\n";
    }
    c += "Q\n";
  }
  append_text_block(c, page.runs, page.height, faces_used_);
  return c;
}

void PdfWriter::write_page(const Page& page) {
  std::vector<int> pictures;
  std::string content = content_of(page, pictures);
  int content_object = new_object();
  put_stream(content_object, "/Filter /FlateDecode", deflate(content));
  std::string xobjects;
  // picture_object() may write whole objects here, so this has to be done before the page object
  // is begun.
  for (int p : pictures) xobjects += "/im" + std::to_string(p) + " " + std::to_string(picture_object(p)) + " 0 R ";
  int page_object = new_object();
  // Has to be read before the page is added below, as the test relies on the list still being
  // empty.
  bool first_signed = signature_bytes_ && page_objects_.empty();
  page_objects_.push_back(page_object);
  begin_object(page_object);
  put("<< /Type /Page /Parent " + std::to_string(pages_object_) + " 0 R /MediaBox [0 0 " + pdf_number(page.width) +
      " " + pdf_number(page.height) + "] /Contents " + std::to_string(content_object) +
      " 0 R /Resources << /ProcSet [/PDF /Text /ImageB /ImageC /ImageI] /Font " + std::to_string(fonts_object_) +
      " 0 R" + (xobjects.empty() ? "" : " /XObject << " + xobjects + ">>") + " >>" +
      (first_signed ? " /Annots [" + std::to_string(annotation_object) + " 0 R]" : "") + " >>");
  put(eol);
  put("endobj");
  put(eol);
  if (first_signed) write_signature_objects(page_object);
}

void PdfWriter::write_signature_objects(int first_page) {
  begin_object(annotation_object);
  put("<< /Type /Annot /Subtype /Widget /FT /Sig /F 132 /T (Podpis) /Rect [0 0 0 0] /P " +
      std::to_string(first_page) + " 0 R /V " + std::to_string(signature_object) + " 0 R >>");
  put(eol);
  put("endobj");
  put(eol);
  begin_object(signature_object);
  put("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (" +
      pdf_date(info_.created, info_.utc_offset) + ") /Contents ");
  // The two offsets enclose the hexadecimal string with its angle brackets. With room for 100
  // bytes the string takes 202 characters, so if it starts at 1000, contents_end is 1202.
  slot_.contents_at = offset_;
  put("<" + std::string(signature_bytes_ * 2, '0') + ">");
  slot_.contents_end = offset_;
  put(" /ByteRange [0 " + std::to_string(slot_.contents_at) + " " + std::to_string(slot_.contents_end) + " ");
  slot_.range_length_at = offset_;
  slot_.range_length_width = range_length_width;
  // The length of the second range depends on the final file size. Blanks hold its place, so that
  // the number can be put in later without moving any byte after it.
  put(std::string(range_length_width, ' ') + "] >>");
  put(eol);
  put("endobj");
  put(eol);
}

void PdfWriter::write_fonts(std::array<std::pair<int, int>, pdf_face_count>& numbers) {
  std::vector<std::pair<int, char32_t>> winansi, subset;
  for (int c = 32; c < 256; ++c) {
    // Outside 128..159 the codes equal their Unicode values, so only that stretch needs the table.
    char32_t u = c < 128 || c >= 160 ? char32_t(c) : winansi_high[c - 128];
    if (c == 127) u = 0;
    if (u) winansi.emplace_back(c, u);
  }
  for (int i = 0; i < pdf_subset_letters; ++i) subset.emplace_back(pdf_first_subset_code + i, subset_unicode[i]);
  int winansi_map = 0, subset_map = 0;
  for (int f = 0; f < pdf_face_count; ++f) {
    if (!faces_used_[size_t(f)]) continue;
    // Both maps are shared by all faces and are written when the first used face turns up; 0 means
    // not written yet.
    if (!winansi_map) {
      winansi_map = new_object();
      put_stream(winansi_map, "", to_unicode_cmap(winansi));
      subset_map = new_object();
      put_stream(subset_map, "", to_unicode_cmap(subset));
    }
    const PdfFace& face = pdf_faces[size_t(f)];
    std::string bbox = "[" + std::to_string(face.bbox[0]) + " " + std::to_string(face.bbox[1]) + " " +
                       std::to_string(face.bbox[2]) + " " + std::to_string(face.bbox[3]) + "]";
    auto descriptor = [&](int n, const std::string& name, int flags, const std::string& extra) {
      begin_object(n);
      put("<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) + " /FontBBox " + bbox +
          " /ItalicAngle " + std::to_string(face.italic_angle) + " /Ascent " + std::to_string(face.ascent) +
          " /Descent " + std::to_string(face.descent) + " /CapHeight " + std::to_string(face.cap_height) +
          " /StemV " + std::to_string(face.stem_v) + extra + " >>");
      put(eol);
      put("endobj");
      put(eol);
    };
    int fixed = face.fixed_pitch ? 1 : 0;
    // Variant N: the face under WinAnsiEncoding, named, not embedded.
    int n_font = new_object(), n_descriptor = new_object();
    std::string widths;
    // One width per code from 32 to 255, in that order, to agree with /FirstChar and /LastChar.
    for (int16_t w : face.widths) widths += std::to_string(w) + " ";
    begin_object(n_font);
    put("<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(face.base_name) +
        " /FirstChar 32 /LastChar 255 /Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor " +
        std::to_string(n_descriptor) + " 0 R /ToUnicode " + std::to_string(winansi_map) + " 0 R >>");
    put(eol);
    put("endobj");
    put(eol);
    descriptor(n_descriptor, face.base_name, 32 | fixed, "");
    // Variant H: the embedded subset of the letters WinAnsi lacks.
    int h_font = new_object(), h_descriptor = new_object(), program = new_object();
    // Six capitals and '+' mark a subset font. The last letter sets the faces apart: CZSUBA+ for
    // face 0, CZSUBB+ for face 1.
    std::string subset_name = std::string("CZSUB") + char('A' + f) + "+" + face.base_name;
    std::string subset_widths;
    for (int16_t w : face.subset_widths) subset_widths += std::to_string(w) + " ";
    begin_object(h_font);
    put("<< /Type /Font /Subtype /TrueType /BaseFont /" + subset_name + " /FirstChar " +
        std::to_string(pdf_first_subset_code) + " /LastChar " +
        std::to_string(pdf_first_subset_code + pdf_subset_letters - 1) + " /Widths [" + subset_widths +
        "] /FontDescriptor " + std::to_string(h_descriptor) + " 0 R /ToUnicode " + std::to_string(subset_map) +
        " 0 R >>");
    put(eol);
    put("endobj");
    put(eol);
    // Flag 4 (symbolic) and the absence of /Encoding make a reader take the codes from the font
    // program itself.
    descriptor(h_descriptor, subset_name, 4 | fixed, " /FontFile2 " + std::to_string(program) + " 0 R");
    // The program is written as it is stored, without deflate(), under a filter that says it is
    // compressed already; /Length1 gives its unpacked length.
    put_stream(program, "/Filter /FlateDecode /Length1 " + std::to_string(face.program_length),
               std::string(reinterpret_cast<const char*>(face.program), face.program_size));
    numbers[size_t(f)] = {n_font, h_font};
  }
}

void PdfWriter::finish() {
  std::array<std::pair<int, int>, pdf_face_count> numbers{};
  // Comes first because it takes new object numbers, and the table below must count them all.
  write_fonts(numbers);
  begin_object(fonts_object_);
  std::string fonts = "<< ";
  for (int f = 0; f < pdf_face_count; ++f) {
    if (!faces_used_[size_t(f)]) continue;
    const PdfFace& face = pdf_faces[size_t(f)];
    fonts += std::string("/") + face.family + face.style + "N " + std::to_string(numbers[size_t(f)].first) + " 0 R /" +
             face.family + face.style + "H " + std::to_string(numbers[size_t(f)].second) + " 0 R ";
  }
  put(fonts + ">>");
  put(eol);
  put("endobj");
  put(eol);
  begin_object(pages_object_);
  put("<< /Type /Pages /Kids [");
  std::string kids;
  for (size_t i = 0; i < page_objects_.size(); ++i) {
    kids += std::to_string(page_objects_[i]) + " 0 R ";
    // Long lists go out in pieces of about 64 KB to limit memory. Each entry ends in a blank, so a
    // piece can end after any of them.
    if (kids.size() > 65536) put(kids), kids.clear();
  }
  put(kids + "] /Count " + std::to_string(page_objects_.size()) + " >>");
  put(eol);
  put("endobj");
  put(eol);
  uint64_t xref = offset_;
  put("xref");
  put(eol);
  // The count includes entry 0, the head of the free list, which has no place in offsets_.
  put("0 " + std::to_string(offsets_.size() + 1));
  put(eol);
  put("0000000000 65535 f");
  put(eol);
  std::string entries;
  for (uint64_t o : offsets_) {
    char b[32];
    // Each entry must be exactly 20 bytes, line end included, because readers find entry n by
    // multiplication.
    std::snprintf(b, sizeof b, "%010llu 00000 n\r\n", (unsigned long long)o);
    entries += b;
    if (entries.size() > 65536) put(entries), entries.clear();
  }
  put(entries);
  put("trailer");
  put(eol);
  put("<< /Info 1 0 R /Root 2 0 R /Size " + std::to_string(offsets_.size() + 1) + " >>");
  put(eol);
  put("startxref");
  put(eol);
  put(std::to_string(xref));
  put(eol);
  put("%%EOF");
  put(eol);
}

}  // namespace sestava::reports
