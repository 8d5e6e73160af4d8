/*
 * Turns the lines of a button table definition into a ButtonTable, and shows, redraws and hides
 * that table in text cells. Parsing builds the whole table or returns a numbered error, and it
 * touches no screen. Drawing, hit testing and hint placement take their rectangles from
 * button_cells, so what is painted and what is clicked agree. The table and the hint bubble each
 * keep the raw cells they cover. A bubble opened over a shown table must be hidden before the
 * table, or it would put table cells back on the screen.
 */
#include "console/button_tables.h"

#include <algorithm>
#include <cctype>

#include "base/error_numbers.h"
#include "base/key_names.h"
#include "console/box_chars.h"

namespace sestava::console {
namespace {

constexpr uint16_t face_attr = 0x70;         // black on grey
constexpr uint16_t highlight_attr = 0x1F;    // white on blue
constexpr uint16_t shadow_attr = 0x08;       // dark grey on black
constexpr uint16_t hint_attr = 0x30;         // black on cyan
constexpr int text_border = 1;               // cells each side of a caption
constexpr int wide_border = 2;
constexpr size_t bytes_per_button = 24;      // what a button's record takes beside its texts

// Cuts blanks and tabs at both ends and a CR only at the back, so a line that kept its CR parses
// like any other.
std::string trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}

// Places and sizes beyond this many pixels are mistakes (and would
// overflow the cell arithmetic).
constexpr int pixels_max = 32767;

// The whole field must be digits with at most one leading minus; blanks around it are allowed. The
// limit of 6 characters keeps v at 999999 or less, so the sum cannot overflow. The callers check
// the range.
std::optional<int> integer(std::string_view s) {
  std::string t = trimmed(s);
  if (t.empty() || t.size() > 6) return std::nullopt;
  size_t i = t[0] == '-' ? 1 : 0;
  // A lone "-" has no digits and would otherwise read as 0.
  if (i == t.size()) return std::nullopt;
  int v = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(uint8_t(t[i]))) return std::nullopt;
    v = v * 10 + (t[i] - '0');
  }
  return t[0] == '-' ? -v : v;
}

std::vector<std::string> split_commas(std::string_view s) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop goes one step past the end so that the last part is closed like the others. Empty
  // parts are kept: "1,,2" gives three, and the empty one is then refused by integer().
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      parts.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

ButtonTableParse refused(int number, std::string detail) {
  ButtonTableParse p;
  p.error = {number, std::move(detail)};
  return p;
}

// "x, y [, step x, step y [, width, height [, style [, "title"]]]]"
std::optional<ButtonPlacement> placement_of(std::string line, ButtonTableError& error) {
  ButtonPlacement p;
  // The title comes out before the line is split, because a comma inside the quotes would count as
  // a separator. `5, 5, "A, B"` leaves `5, 5` to split; the comma before the quote goes too.
  if (size_t q = line.find('"'); q != std::string::npos) {
    size_t end = line.find('"', q + 1);
    if (end == std::string::npos) {
      error = {errors::missing_separator, line};
      return std::nullopt;
    }
    p.title = line.substr(q + 1, end - q - 1);
    line = trimmed(line.substr(0, q));
    while (!line.empty() && line.back() == ',') line.pop_back();
  }
  std::vector<std::string> parts = split_commas(line);
  if (parts.size() < 2 || parts.size() > 7) {
    error = {errors::missing_separator, line};
    return std::nullopt;
  }
  std::vector<int> n;
  for (const std::string& part : parts) {
    std::optional<int> v = integer(part);
    if (!v || *v < 0 || *v > pixels_max) {
      error = {errors::invalid_number, part};
      return std::nullopt;
    }
    n.push_back(*v);
  }
  p.x = n[0], p.y = n[1];
  // Values left out keep the defaults of ButtonPlacement. They go by position, so a width can only
  // be given after both steps.
  if (n.size() > 2) p.step_x = n[2];
  if (n.size() > 3) p.step_y = n[3];
  if (n.size() > 4) p.width = n[4];
  if (n.size() > 5) p.height = n[5];
  if (n.size() > 6) p.style = n[6];
  return p;
}

// The entry line of a button: kind, caption, rectangle and key.
std::optional<Button> entry_of(std::string line, const std::function<bool(const std::string&)>& picture_opens,
                               ButtonTableError& error) {
  Button b;
  line = trimmed(line);
  // ", key" at the end: digits after the last comma, outside the rectangle.
  if (size_t comma = line.rfind(','); comma != std::string::npos) {
    // A key is accepted only behind the rectangle: `a.bmp(1,2,3,4), 27` has key 27, while the last
    // comma of `a.bmp(1,2,3,4)` lies inside the brackets and is left alone. Without brackets the
    // same split applies, so `!Save, 13` is the caption Save with key 13.
    size_t close = line.rfind(')');
    if (close == std::string::npos || close < comma)
      if (std::optional<int> k = integer(std::string_view(line).substr(comma + 1)); k && *k > 0) {
        b.key = KeyCode(*k);
        line = trimmed(line.substr(0, comma));
      }
  }
  // Place and size stay 0 here; parse_button_table fills them in from the placement line.
  if (!line.empty() && (line[0] == '!' || line[0] == '+')) {
    b.kind = line[0] == '!' ? ButtonKind::text : ButtonKind::wide_text;
    b.caption = line.substr(1);
    return b;
  }
  // The last opening bracket starts the rectangle, so a caption or file name may have brackets of
  // its own.
  const size_t open = line.rfind('(');
  if (line.empty() || line.back() != ')' || open == std::string::npos) {
    error = {errors::missing_separator, line};
    return std::nullopt;
  }
  std::vector<std::string> parts = split_commas(std::string_view(line).substr(open + 1, line.size() - open - 2));
  std::vector<int> n;
  for (const std::string& part : parts)
    if (std::optional<int> v = integer(part); v && *v >= 0 && *v <= pixels_max) n.push_back(*v);
  // n holds just the parts that are numbers in range, so both counts are needed: `1,2,x,4` has
  // four parts but three numbers.
  if (parts.size() != 4 || n.size() != 4) {
    error = {errors::invalid_number, line.substr(open)};
    return std::nullopt;
  }
  b.x = n[0], b.y = n[1], b.width = n[2], b.height = n[3];
  std::string rest = trimmed(line.substr(0, open));
  if (!rest.empty() && rest[0] == '#') {
    b.kind = ButtonKind::placed_text;
    b.caption = rest.substr(1);
    return b;
  }
  b.kind = ButtonKind::picture;
  b.caption = rest;
  if (rest.empty() || !picture_opens(rest)) {
    error = {errors::file_cannot_open, rest};
    return std::nullopt;
  }
  return b;
}

// Rows off the screen are skipped and the run is cut at the right edge, so draw_button may pass a
// shadow that hangs over the border.
void fill(Screen& s, int row, int column, int count, uint16_t ch, uint16_t attr) {
  if (count <= 0 || row < 0 || row >= s.text_rows()) return;
  column = std::max(column, 0);
  count = std::min(count, s.text_columns() - column);
  if (count <= 0) return;
  std::vector<uint16_t> cells(size_t(count), ch);
  s.write_cells(row * s.text_cell_height(), column * s.text_cell_width(), cells.data(), count, attr);
}

// Asks block_shape for each byte of the upper half instead of repeating byte values here. A shape
// without a byte is drawn as a blank.
uint8_t block_byte(BlockShape shape) {
  for (int c = 128; c < 256; ++c)
    if (block_shape(uint8_t(c)) == shape) return uint8_t(c);
  return ' ';
}

// Copies the raw cells under a rectangle of text cells out of the screen
// or back into it.
void save_cells(const Screen& s, const ButtonCells& box, std::vector<Cell>& out) {
  // One text cell spans sy by sx raw cells, saved row by row. restore_cells computes its index
  // from this layout, so the two must change together.
  const int sy = s.text_row_span(), sx = s.text_column_span();
  out.clear();
  for (int y = box.top * sy; y < box.bottom * sy; ++y)
    for (int x = box.left * sx; x < box.right * sx; ++x) out.push_back(s.cell_at(y, x));
}

void restore_cells(Screen& s, const ButtonCells& box, const ButtonCells& part, const std::vector<Cell>& saved) {
  const int sy = s.text_row_span(), sx = s.text_column_span();
  const int width = (box.right - box.left) * sx;
  // Restores nothing unless the full box was saved. This lets draw_button run on a table that is
  // not shown, whose saved cells are empty.
  if (saved.size() < size_t((box.bottom - box.top) * sy) * size_t(width)) return;
  const int top = std::max(part.top, box.top), bottom = std::min(part.bottom, box.bottom);
  const int left = std::max(part.left, box.left), right = std::min(part.right, box.right);
  if (right <= left) return;
  // With spans of 1, a box at row 5, column 10 that is 20 wide, and a part starting at row 6,
  // column 12, the first cell taken is saved[1 * 20 + 2].
  for (int y = top * sy; y < bottom * sy; ++y)
    s.write_cell_pairs(y * s.cell_height(), left * sx * s.cell_width(),
                       &saved[size_t(y - box.top * sy) * size_t(width) + size_t((left - box.left) * sx)],
                       (right - left) * sx);
}

ButtonCells with_shadow(ButtonCells c) {
  c.bottom += 1;
  c.right += 1;
  return c;
}

// Bottom and right are clamped against the already clamped top and left, so a rectangle wholly off
// the screen comes out empty and not inverted.
ButtonCells clipped(ButtonCells c, const Screen& s) {
  c.top = std::clamp(c.top, 0, s.text_rows());
  c.bottom = std::clamp(c.bottom, c.top, s.text_rows());
  c.left = std::clamp(c.left, 0, s.text_columns());
  c.right = std::clamp(c.right, c.left, s.text_columns());
  return c;
}

}  // namespace

// A `<` starts a key name only when a `>` follows after one to three characters; otherwise it is
// an ordinary character, as in `a<b`. `<<` is tested first, so `<<A>` gives the keys `<`, `A` and
// `>`. One unknown name refuses the whole script.
std::optional<std::vector<KeyCode>> parse_button_script(std::string_view text, std::string& bad) {
  std::vector<KeyCode> keys;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = uint8_t(text[i]);
    if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
      keys.push_back('<');
      ++i;
      continue;
    }
    if (c == '<') {
      size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos && close - i - 1 >= 1 && close - i - 1 <= 3) {
        std::string_view name = text.substr(i + 1, close - i - 1);
        std::optional<KeyCode> k = parse_key_name(name);
        if (!k || *k == 0) {
          bad = std::string(name);
          return std::nullopt;
        }
        keys.push_back(*k);
        i = close;
        continue;
      }
    }
    keys.push_back(c);
  }
  return keys;
}

ButtonTableParse parse_button_table(std::string name, const std::vector<std::string>& lines,
                                    const std::function<bool(const std::string&)>& picture_opens) {
  ButtonTable t;
  t.name = trimmed(name).substr(0, button_table_name_max);
  if (lines.empty()) return refused(errors::missing_separator, ".btb " + t.name);
  ButtonTableError error;
  std::optional<ButtonPlacement> p = placement_of(trimmed(lines[0]), error);
  if (!p) return refused(error.number, error.detail);
  t.place = *p;
  // After the placement line each button takes three lines: entry, command and hint. Seven lines
  // make two buttons, and a placement line alone makes a table without buttons.
  if ((lines.size() - 1) % 3 != 0) return refused(errors::missing_separator, lines.back());
  size_t bytes = 0;
  int grid = 0;
  for (size_t i = 1; i + 2 < lines.size(); i += 3) {
    std::optional<Button> b = entry_of(lines[i], picture_opens, error);
    if (!b) return refused(error.number, error.detail);
    if (b->kind == ButtonKind::text || b->kind == ButtonKind::wide_text) {
      // The grid counts text buttons only, so pictures and placed texts between them leave no gap.
      // With x 10 and step x 50 the third text button stands at 10 + 2 * 50 = 110.
      b->x = t.place.x + grid * t.place.step_x;
      b->y = t.place.y + grid * t.place.step_y;
      b->width = t.place.width;
      b->height = t.place.height;
      ++grid;
    }
    std::string command = trimmed(lines[i + 1]);
    if (!command.empty() && command[0] == '(') {
      // The script ends at the last closing bracket, or at the end of the line when there is none:
      // `(ab)` and `(ab` both play a and b.
      const size_t close = command.rfind(')');
      std::string bad;
      std::optional<std::vector<KeyCode>> keys =
          parse_button_script(std::string_view(command).substr(1, (close == std::string::npos || close == 0 ? command.size() : close) - 1), bad);
      if (!keys) return refused(errors::unknown_key_name, bad);
      b->plays_keys = true;
      b->script = std::move(*keys);
    }
    b->command = std::move(command);
    b->hint = trimmed(lines[i + 2]);
    // As each button counts for at least 24 bytes, a table has at most 833 of them (833 * 24 =
    // 19992). That also bounds the grid: 833 * 32767 * 10 still fits a 32-bit int in button_cells.
    bytes += bytes_per_button + b->caption.size() + b->command.size() + b->hint.size();
    if (bytes > button_block_bytes) return refused(errors::button_block_full, t.name);
    t.buttons.push_back(std::move(*b));
  }
  ButtonTableParse done;
  done.table = std::move(t);
  return done;
}

// The index must name an existing button. The result is not clipped, so it may reach beyond the
// screen; the drawing helpers and table_cells deal with that.
ButtonCells button_cells(const ButtonTable& t, size_t index, const Screen& s) {
  const Button& b = t.buttons[index];
  const int cw = std::max(s.text_cell_width(), 1), ch = std::max(s.text_cell_height(), 1);
  ButtonCells c;
  c.top = b.y * 10 / ch;
  c.left = b.x * 10 / cw;
  const bool text = b.kind == ButtonKind::text || b.kind == ButtonKind::wide_text;
  if (text && t.place.step_x == 0 && t.place.step_y == 0) {
    // Without a step the text buttons stand one below the other, a row of
    // shadow between them.
    int before = 0;
    // Each earlier text button pushes this one down by its own height and one shadow row, so three
    // buttons of fitted height start 0, 2 and 4 rows below the table's place. The height is
    // rounded as for c.bottom below; otherwise the gaps would vary.
    for (size_t i = 0; i < index; ++i)
      if (t.buttons[i].kind == ButtonKind::text || t.buttons[i].kind == ButtonKind::wide_text)
        before += std::max(1, t.buttons[i].height * 10 / ch) + 1;
    c.top = t.place.y * 10 / ch + before;
  }
  const int border = b.kind == ButtonKind::wide_text ? wide_border : text_border;
  // The caption "OK" gives 2 + 2 * 1 = 4 cells, or 6 as wide text. A given size wins over the
  // fitted one and is at least one cell.
  const int fitted = int(b.caption.size()) + 2 * border;
  c.right = c.left + (b.width > 0 ? std::max(1, b.width * 10 / cw) : fitted);
  c.bottom = c.top + (b.height > 0 ? std::max(1, b.height * 10 / ch) : 1);
  return c;
}

// Buttons are tried in table order, so where two overlap the earlier one answers. A hit on a
// shadow is no hit.
int button_at(const ButtonTable& t, int row, int column, const Screen& s) {
  for (size_t i = 0; i < t.buttons.size(); ++i)
    if (button_cells(t, i, s).contains(row, column)) return int(i);
  return -1;
}

ButtonCells table_cells(const ButtonTable& t, const Screen& s) {
  if (t.buttons.empty()) return {};
  ButtonCells all = with_shadow(button_cells(t, 0, s));
  for (size_t i = 1; i < t.buttons.size(); ++i) {
    ButtonCells c = with_shadow(button_cells(t, i, s));
    all.top = std::min(all.top, c.top), all.left = std::min(all.left, c.left);
    all.bottom = std::max(all.bottom, c.bottom), all.right = std::max(all.right, c.right);
  }
  // Clipping comes last, so that save_cells reads only cells the screen has.
  return clipped(all, s);
}

void draw_button(const ButtonTable& t, size_t index, ButtonLook look, Screen& s) {
  const Button& b = t.buttons[index];
  const ButtonCells c = button_cells(t, index, s);
  // What was under the button and its shadow comes back first.
  restore_cells(s, t.area, with_shadow(c), t.saved);
  // A pressed face moves one column right, onto the shadow's column, and its former first column
  // shows the screen restored above.
  const int shift = look == ButtonLook::pressed ? 1 : 0;
  const uint16_t attr = look == ButtonLook::highlighted ? highlight_attr : face_attr;
  const int width = c.right - c.left, rows = c.bottom - c.top;
  for (int r = c.top; r < c.bottom; ++r) fill(s, r, c.left + shift, width, ' ', attr);
  // Leaves a blank at each side of the face where the width allows it. A face 10 wide then puts
  // "OK" 4 cells in.
  std::string caption = b.caption.substr(0, size_t(std::max(width - 2, 1)));
  const int at = c.left + shift + (width - int(caption.size())) / 2;
  if (!caption.empty() && c.top + rows / 2 < s.text_rows())
    s.write_text((c.top + rows / 2) * s.text_cell_height(), std::max(at, 0) * s.text_cell_width(), caption, attr);
  if (look == ButtonLook::pressed) return;
  // Raised: a shadow right of the face and under it.
  fill(s, c.top, c.right, 1, block_byte(BlockShape::lower_half), shadow_attr);
  for (int r = c.top + 1; r < c.bottom; ++r) fill(s, r, c.right, 1, block_byte(BlockShape::full), shadow_attr);
  // The bottom shadow starts one column in and is as wide as the face, so it ends under the shadow
  // column at the right.
  fill(s, c.bottom, c.left + 1, width, block_byte(BlockShape::upper_half), shadow_attr);
}

void show_hint_bubble(const ButtonTable& t, size_t index, HintBubble& bubble, Screen& s) {
  // The old bubble goes first; its cells would otherwise be saved as the screen under the new one.
  hide_hint_bubble(bubble, s);
  const std::string& hint = t.buttons[index].hint;
  if (hint.empty()) return;
  const std::string text = " " + hint.substr(0, button_hint_shown) + " ";
  const ButtonCells c = button_cells(t, index, s);
  const int width = int(text.size());
  // c.right is the shadow's column, so the bubble starts after it and one free cell. The place
  // below likewise skips the shadow's row.
  ButtonCells at{c.top, c.right + 2, c.top + 1, c.right + 2 + width};
  if (at.right > s.text_columns()) at = {c.bottom + 1, c.left, c.bottom + 2, c.left + width};
  at = clipped(at, s);
  if (at.bottom <= at.top || at.right <= at.left) return;
  bubble.area = at;
  // Saving has to precede write_text, which overwrites these cells.
  save_cells(s, at, bubble.saved);
  bubble.shown = true;
  s.write_text(at.top * s.text_cell_height(), at.left * s.text_cell_width(), text.substr(0, size_t(at.right - at.left)),
               hint_attr);
}

void hide_hint_bubble(HintBubble& bubble, Screen& s) {
  if (!bubble.shown) return;
  restore_cells(s, bubble.area, bubble.area, bubble.saved);
  bubble.shown = false;
  bubble.saved.clear();
}

void show_button_table(ButtonTable& t, Screen& s) {
  if (t.shown) return;
  // draw_button restores from area and saved before it paints, so both must be filled before the
  // first button is drawn.
  t.area = table_cells(t, s);
  save_cells(s, t.area, t.saved);
  t.shown = true;
  s.begin_deferred();
  for (size_t i = 0; i < t.buttons.size(); ++i) draw_button(t, i, ButtonLook::normal, s);
  s.end_deferred();
}

void hide_button_table(ButtonTable& t, Screen& s) {
  if (!t.shown) return;
  // The cells go back before saved is cleared. The next showing saves the screen afresh, as it may
  // have changed by then.
  restore_cells(s, t.area, t.area, t.saved);
  t.saved.clear();
  t.shown = false;
  t.pressed = t.highlighted = -1;
}

}  // namespace sestava::console
