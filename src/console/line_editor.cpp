/*
 * Edits a field of text on the screen, in one or several rows, and returns the text with the key
 * that ended the edit. The loop in edit() takes a key, maps it to a command or a character,
 * changes the text, cursor or block, and redraws the field. These live in locals that the lambdas
 * share, so a change to the text has to keep the cursor and block in step. Changes of case and
 * accent rest on the glyph and accent tables.
 */
#include "console/line_editor.h"

#include <algorithm>

#include "base/text_codec.h"

namespace sestava::console {

// The position in this list is the command number: command_of() returns an index, and the switch
// in edit() compares it with EditCommand, so the two orders must agree.
const EditorKeys default_editor_keys = {
    key::left,      key::right,         key::home,     key::end,         key::up,
    key::down,      key::tab,           key::escape,   key::page_up,     key::page_down,
    key::ctrl_page_up, key::ctrl_page_down, key::enter, key::ctrl_k,      key::del,
    key::backspace, key::ctrl_del,      key::insert,   key::f3,          key::f4,
    key::f5,        key::f6,            key::f1,       key::ctrl_f1,     key::ctrl_u,
    key::ctrl_c,    key::ctrl_o,        key::ctrl_x,   key::ctrl_v,      key::alt_b,
    key::alt_k,     key::alt_f,         key::alt_l,
};

uint16_t toggle_case(uint16_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 'A' && c <= 'Z') return c + 32;
  // KOI8-ČS: small letters at 0xC0..0xDF, capitals 32 above them.
  if (c >= 0xC0 && c <= 0xDF && glyph_unicode(uint8_t(c + 32)) != 0xFFFD) {
    // The Unicode range 0xC0..0x24F lets accented Latin letters through and leaves other glyphs in
    // these codes alone.
    char32_t lo = glyph_unicode(uint8_t(c)), up = glyph_unicode(uint8_t(c + 32));
    if (lo != up && lo >= 0xC0 && lo < 0x250) return c + 32;
  }
  if (c >= 0xE0 && c <= 0xFF) {
    char32_t up = glyph_unicode(uint8_t(c)), lo = glyph_unicode(uint8_t(c - 32));
    if (lo != up && up >= 0xC0 && up < 0x250) return c - 32;
  }
  return c;
}

uint16_t strip_accent(uint16_t c) {
  if (c < 128) return c;
  // Runs the accent table backwards by trying 28 letters at three levels: 0xC5 is found as 'e' at
  // level 2. A code that is no accented form is returned unchanged.
  for (uint16_t base : std::string_view("ACDEILNORSTUYZacdeilnorstuyz"))
    for (int level = 1; level <= 3; ++level)
      if (koi8_accent_form(base, level) == c) return base;
  return c;
}

namespace {
bool printable(KeyCode k) { return k >= 32 && k <= 255 && k != 127; }
}  // namespace

EditResult LineEditor::edit(const EditField& field, std::string proposal, KeyCode start_key,
                            const EditOptions& options) {
  const int length = std::max(field.length, 1);
  const int width = std::max(std::min(field.width, length), 1);
  // Rounds up: length 25 and width 10 give 34 / 10 = 3 rows, the last with 5 cells.
  const int lines = (length + width - 1) / width;
  while (!proposal.empty() && proposal.back() == ' ') proposal.pop_back();
  std::string text = proposal.substr(0, size_t(length));
  auto command_of = [&](KeyCode k) -> int {
    for (int i = 0; i < editor_key_count; ++i)
      if (keys_[i] == k && k != 0) return i;
    return -1;
  };
  KeyCode first = 0;
  // A character or one of the listed keys replaces the proposal and is then handled as the first
  // key of the loop. Any other start key is not passed on, and the proposal stays to be edited.
  if (printable(start_key) || start_key == key::ctrl_u || start_key == key::ctrl_v ||
      start_key == key::alt_f || start_key == key::alt_l) {
    text.clear();
    first = start_key;
  }
  bool insert = !options.overwrite;
  // The cursor starts after the proposed text (or on its first character).
  int pos = options.cursor_at_start ? 0 : std::min(int(text.size()), length - 1);
  int block_begin = -1, block_end = -1;  // block [begin, end)
  const int saved_caret = screen_.caret_shape();
  const int saved_row = screen_.caret_row(), saved_col = screen_.caret_column();
  if (hint_ && !options.silent) hint_(true);

  auto show = [&] {
    const int ch = screen_.text_cell_height(), cw = screen_.text_cell_width();
    for (int l = 0; l < lines; ++l) {
      std::vector<uint16_t> row(size_t(std::min(width, length - l * width)), ' ');
      for (size_t i = 0; i < row.size(); ++i) {
        size_t at = size_t(l * width) + i;
        if (at < text.size()) row[i] = uint8_t(text[at]);
      }
      screen_.write_cells((field.row + l) * ch, field.column * cw, row.data(), int(row.size()), field.attr);
      // The block is shown inverted.
      if (block_begin >= 0 && block_end > block_begin)
        for (int i = 0; i < int(row.size()); ++i) {
          int at = l * width + i;
          if (at >= block_begin && at < block_end && at < int(text.size())) {
            // Swaps the two low hex digits of the attribute: 0x1F becomes 0xF1.
            uint16_t inv = uint16_t(((field.attr & 0x0F) << 4) | ((field.attr >> 4) & 0x0F));
            screen_.write_cells((field.row + l) * ch, (field.column + i) * cw, &row[size_t(i)], 1, inv);
          }
        }
    }
    // Once the last cell has been typed, pos equals length, so the caret is drawn on that cell and
    // not outside the field.
    int p = std::min(pos, length - 1);
    screen_.set_text_caret(field.row + p / width, field.column + p % width, insert ? 6 : 0);
  };
  // A block that begins at or beyond the end of the text counts as none, which matters when the
  // text was shortened after marking.
  auto has_block = [&] { return block_begin >= 0 && block_end > block_begin && block_begin < int(text.size()); };
  auto delete_block = [&] {
    int b = std::min(block_begin, int(text.size())), e = std::min(block_end, int(text.size()));
    text.erase(size_t(b), size_t(e - b));
    pos = b;
    block_begin = block_end = -1;
  };
  auto type_char = [&](uint16_t c) {
    if (has_block()) delete_block();
    if (pos >= length) {
      if (beep_) beep_();
      return;
    }
    if (insert) {
      if (int(text.size()) >= length) text.pop_back();  // the field's last character drops off
      text.insert(text.begin() + pos, char(c));
    } else {
      if (pos < int(text.size())) text[size_t(pos)] = char(c);
      else {
        // With the cursor beyond the text, blanks fill the gap: "ab" with the cursor at 5 becomes
        // "ab", three blanks and the new character.
        text.resize(size_t(pos), ' ');
        text.push_back(char(c));
      }
    }
    ++pos;
  };
  auto insert_text = [&](std::string_view s) {
    for (char c : s) {
      auto b = uint8_t(c);
      if (b == '\t') b = ' ';
      if (b < 32) {
        // Line ends are dropped, so "ab", CR, LF, "cd" is pasted as "abcd"; a tab has already
        // become a blank.
        if (b >= 9 && b <= 13) continue;
        b = b % 32;
      }
      // Stops before type_char() would beep for every character that no longer fits.
      if (pos >= length) break;
      type_char(b);
    }
  };
  // Just the sign of len counts: a negative one marks an abandoned edit and leaves the result's
  // text unset. The hint and caret are put back in both cases, so the loop must be left through
  // here.
  auto finish = [&](int len, KeyCode k) {
    if (hint_ && !options.silent) hint_(false);
    screen_.set_caret(saved_row, saved_col, saved_caret);
    EditResult r;
    r.end_key = k;
    if (len >= 0) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      r.text = text;
      r.length = int(text.size());
    }
    return r;
  };

  show();
  bool literal_next = false;
  for (;;) {
    KeyCode k = first ? first : input_.wait_key();
    first = 0;
    if (literal_next) {
      literal_next = false;
      // The key after the literal command is reduced to a control code and not looked up as a
      // command: 'A' (65) gives 1. Results 9 to 13 are not typed.
      KeyCode c = k % 32;
      if (!(c >= 9 && c <= 13)) type_char(uint16_t(c));
      show();
      continue;
    }
    const bool shift = shift_ && shift_();
    const int cmd = command_of(k);
    const int old_pos = pos;
    switch (cmd < 0 ? -1 : cmd) {
      case int(EditCommand::left): if (pos > 0) --pos; break;
      case int(EditCommand::right): if (pos < std::min(int(text.size()), length - 1) || (pos < int(text.size()))) ++pos; break;
      case int(EditCommand::home): pos = 0; break;
      case int(EditCommand::end): pos = std::min(int(text.size()), length - 1); break;
      case int(EditCommand::up):
        if (pos >= width) pos -= width;
        else if (options.allow_up_down) return finish(1, k);
        break;
      case int(EditCommand::down):
        if (pos + width < length) pos += width;
        else if (options.allow_up_down) return finish(1, k);
        break;
      case int(EditCommand::abandon): return finish(-1, k);
      case int(EditCommand::tab): case int(EditCommand::page_up): case int(EditCommand::page_down):
      case int(EditCommand::ctrl_page_up): case int(EditCommand::ctrl_page_down):
      case int(EditCommand::enter):
        return finish(1, k);
      case int(EditCommand::kill_to_end): if (pos < int(text.size())) text.resize(size_t(pos)); break;
      case int(EditCommand::del):
        if (has_block()) delete_block();
        else if (pos < int(text.size())) text.erase(size_t(pos), 1);
        break;
      case int(EditCommand::backspace):
        if (has_block()) delete_block();
        else if (pos > 0) {
          --pos;
          if (pos < int(text.size())) text.erase(size_t(pos), 1);
        }
        break;
      case int(EditCommand::clear): text.clear(); pos = 0; block_begin = block_end = -1; break;
      case int(EditCommand::toggle_insert): insert = !insert; break;
      case int(EditCommand::accent_first): case int(EditCommand::accent_second):
        if (pos < int(text.size())) {
          int level = cmd == int(EditCommand::accent_first) ? 1 : 2;
          // An already accented letter is not a base letter of the table and stays as it is.
          text[size_t(pos)] = char(koi8_accent_form(uint8_t(text[size_t(pos)]), level));
        }
        break;
      case int(EditCommand::strip_accent):
        if (pos < int(text.size())) text[size_t(pos)] = char(strip_accent(uint8_t(text[size_t(pos)])));
        break;
      case int(EditCommand::change_case):
        if (pos < int(text.size())) text[size_t(pos)] = char(toggle_case(uint8_t(text[size_t(pos)])));
        break;
      case int(EditCommand::help): case int(EditCommand::ctrl_help):
        if (help_) {
          int b = pos;
          while (b > 0 && text[size_t(b - 1)] != ' ') --b;
          help_(text.substr(size_t(b), size_t(pos - b)));
        }
        break;
      case int(EditCommand::literal): literal_next = true; break;
      case int(EditCommand::copy): case int(EditCommand::copy_alt): case int(EditCommand::cut):
        if (has_block()) {
          int b = block_begin, e = std::min(block_end, int(text.size()));
          clipboard_.set_text_utf8(page_to_utf8(screen_.internal_page(), std::string_view(text).substr(size_t(b), size_t(e - b))));
          if (cmd == int(EditCommand::cut)) delete_block();
        }
        break;
      case int(EditCommand::paste): insert_text(page_from_utf8(screen_.internal_page(), clipboard_.text_utf8())); break;
      case int(EditCommand::mark_begin): block_begin = pos; if (block_end < pos) block_end = pos; break;
      // The end is exclusive, so the character under the cursor is included: begin at 2 and end at
      // 5 give [2, 6).
      case int(EditCommand::mark_end): block_end = pos + 1; if (block_begin < 0 || block_begin > pos) block_begin = pos; break;
      case int(EditCommand::caller_alt_f): return finish(1, 3);
      case int(EditCommand::caller_alt_l): return finish(1, 2);
      default:
        if (printable(k)) type_char(uint16_t(k));
        break;
    }
    // With Shift held, moving the cursor drags the block along.
    if (shift && pos != old_pos && cmd >= 0 && cmd <= int(EditCommand::end)) {
      int a = std::min(old_pos, pos), b = std::max(old_pos, pos);
      // With no block, a step left from 3 gives [2, 3), and the next one moves the beginning and
      // gives [1, 3). Steps right from 3 give [3, 4) and then [3, 5), because the cursor stands on
      // the block's end.
      if (block_begin < 0 || block_end <= block_begin) block_begin = a, block_end = b;
      else if (old_pos == block_end) block_end = pos, block_begin = std::min(block_begin, pos);
      else block_begin = pos;
      if (block_begin > block_end) std::swap(block_begin, block_end);
    }
    show();
  }
}

}  // namespace sestava::console
