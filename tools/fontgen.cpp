// Builds the screen font files ("vga16.fnt", "ega14.fnt", ...) in the
// system's own format from a console font in PSF form (gzip-compressed):
// 256 glyphs in the order of the internal code page, each `height` rows of
// one byte. The frame, block and shade characters are drawn from their
// description so that lines always join.
//
//   fontgen <input.psf.gz> <output.fnt> <height>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/box_chars.h"
#include "base/text_codec.h"

using namespace sestava::console;

namespace {

// A glyph takes charsize bytes in glyphs, with its rows one after another from the top. by_unicode
// leads from a character to a glyph number, and several characters may share one glyph.
struct Psf {
  int height = 0, width = 8, count = 0, charsize = 0;
  std::vector<uint8_t> glyphs;
  std::map<char32_t, int> by_unicode;
};

// Appends the unpacked content to out. gzread returns 0 at the end of the data and a negative
// number on an error, so the last n tells whether the whole file was read; after a failure out may
// hold a part of it.
bool read_gz(const char* path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return n == 0;
}

// Recognizes both PSF versions by their first bytes and returns false for other data or when the
// glyphs are cut short.
bool parse_psf(const std::vector<uint8_t>& d, Psf& psf) {
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    int mode = d[2];
    // Version 1 glyphs are 8 pixels wide, one byte to a row, so the height is also the glyph size
    // and width keeps its default.
    psf.charsize = psf.height = d[3];
    psf.count = (mode & 1) ? 512 : 256;
    size_t glyph_bytes = size_t(psf.count) * psf.charsize;
    if (d.size() < 4 + glyph_bytes) return false;
    psf.glyphs.assign(d.begin() + 4, d.begin() + 4 + glyph_bytes);
    if (mode & 2) {
      size_t p = 4 + glyph_bytes;
      // The table has one list per glyph, in glyph order, closed by 0xFFFF. After 0xFFFE come
      // sequences of several characters, which are skipped because one code maps to one character
      // here.
      for (int g = 0; g < psf.count && p + 1 < d.size(); ++g) {
        bool in_sequence = false;
        while (p + 1 < d.size()) {
          unsigned v = d[p] | (d[p + 1] << 8);
          p += 2;
          if (v == 0xFFFF) break;
          if (v == 0xFFFE) in_sequence = true;
          // emplace keeps an existing entry, so the first glyph listed for a character wins.
          if (!in_sequence) psf.by_unicode.emplace(char32_t(v), g);
        }
      }
    }
    return true;
  }
  if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
    // Numbers are stored low byte first. The top byte is widened before its shift, which would
    // otherwise run into the sign bit of int.
    auto u32 = [&](size_t o) { return d[o] | (d[o + 1] << 8) | (d[o + 2] << 16) | (uint32_t(d[o + 3]) << 24); };
    uint32_t header = u32(8), flags = u32(12);
    psf.count = int(u32(16));
    psf.charsize = int(u32(20));
    psf.height = int(u32(24));
    psf.width = int(u32(28));
    size_t glyph_bytes = size_t(psf.count) * psf.charsize;
    if (d.size() < header + glyph_bytes) return false;
    psf.glyphs.assign(d.begin() + header, d.begin() + header + glyph_bytes);
    if (flags & 1) {
      std::string_view table(reinterpret_cast<const char*>(d.data()) + header + glyph_bytes,
                             d.size() - header - glyph_bytes);
      size_t p = 0;
      for (int g = 0; g < psf.count && p < table.size(); ++g) {
        bool in_sequence = false;
        while (p < table.size()) {
          auto b = uint8_t(table[p]);
          // 0xFF and 0xFE don't occur in UTF-8, so they can serve as the end and sequence marks
          // between the characters.
          if (b == 0xFF) { ++p; break; }
          if (b == 0xFE) { in_sequence = true; ++p; continue; }
          char32_t u = decode_utf8(table, p);
          if (!in_sequence) psf.by_unicode.emplace(u, g);
        }
      }
    }
    return true;
  }
  return false;
}

}  // namespace

// The output is opened only once the whole font is ready, so a bad input leaves an older output
// file as it was. Wrong usage returns 2, other failures 1.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen input.psf.gz output.fnt height\n");
    return 2;
  }
  const int height = std::atoi(argv[3]);
  std::vector<uint8_t> raw;
  Psf psf;
  if (!read_gz(argv[1], raw) || !parse_psf(raw, psf)) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
    return 1;
  }
  // The copy below takes height rows from a source glyph, so the two heights must agree.
  if (psf.height != height) {
    std::fprintf(stderr, "fontgen: %s has glyphs %d high, not %d\n", argv[1], psf.height, height);
    return 1;
  }
  const int in_stride = (psf.width + 7) / 8;
  // Glyph c starts at c * height; with 16 rows the file has 4096 bytes and code 65 starts at 1040.
  std::vector<uint8_t> out(size_t(256) * height, 0);
  for (int c = 0; c < 256; ++c) {
    uint8_t* glyph = &out[size_t(c) * height];
    if (draw_box_glyph(uint8_t(c), 8, height, glyph)) continue;
    char32_t u = glyph_unicode(uint8_t(c));
    auto it = psf.by_unicode.find(u);
    // Codes below 32 stay blank unless they were drawn above, even if the font has a glyph for
    // them.
    if (c < 32 || it == psf.by_unicode.end()) continue;  // no glyph: blank
    const uint8_t* src = &psf.glyphs[size_t(it->second) * psf.charsize];
    // One byte per row is kept, so of a wider font just the left 8 columns are used.
    for (int y = 0; y < height; ++y) glyph[y] = src[y * in_stride];
  }
  FILE* f = std::fopen(argv[2], "wb");
  // Buffered data may reach the disk only when the file is closed, so fclose is checked as well.
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
