#include "console/window_list.h"

#include <cstdio>

#include "console/console_host.h"
#include "console/list_engine.h"

namespace sestava::console {

namespace {

// The first words written in the window's top row, so that windows of the
// same size can be told apart.
std::string first_row_text(const Screen& scr, const TextWindow& w) {
  std::string t;
  const int y = w.top * scr.text_row_span();
  for (int c = w.left; c < w.right && t.size() < 24; ++c) t += char(scr.cell_at(y, c * scr.text_column_span()).ch);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t start = t.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : t.substr(start);
}

std::string describe(ConsoleHost& c, const TextWindow& w, bool shown) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4d  %3d,%-3d %3dx%-3d ", w.number, w.top + 1, w.left + 1, w.bottom - w.top,
                w.right - w.left);
  std::string s = buf;
  s += shown ? first_row_text(c.screen(), w) : c.from_utf8("(skryté)");
  return s;
}

bool listed(const TextWindow& w) { return w.state != WindowState::free && w.number_mark >= 0 && w.number > -1000; }

}  // namespace

std::vector<ListedWindow> listed_windows(ConsoleHost& c) {
  WindowTable& t = c.windows();
  std::vector<ListedWindow> out;
  for (int s = t.top_slot(); s >= 0; s = t.slot(s).prev)
    if (listed(t.slot(s))) out.push_back({s, describe(c, t.slot(s), true)});
  for (int s = 0; s < window_slot_count; ++s)
    if (t.slot(s).state == WindowState::hidden && listed(t.slot(s))) out.push_back({s, describe(c, t.slot(s), false)});
  return out;
}

void choose_window(ConsoleHost& c) {
  std::vector<ListedWindow> windows = listed_windows(c);
  if (windows.empty()) {
    c.beep();
    return;
  }
  std::vector<std::string> items;
  for (const ListedWindow& w : windows) items.push_back(w.text);
  TextItems provider(std::move(items), c.from_utf8(" Okna "), c.from_utf8(" Enter vybrat, Esc zpět "));
  ListSettings s;
  s.descriptor = list_style_from_number(2 | 8);  // double frame, removed at the end
  s.row = -1, s.column = -1;                      // centred, sized to the items
  ListResult r = run_list(c, s, provider);
  if (r.chosen < 1 || !r.by_enter) return;
  const int slot = windows[size_t(r.chosen - 1)].slot;
  WindowTable& t = c.windows();
  // Hidden and shown again, a window comes to the top of the stack.
  if (t.slot(slot).state != WindowState::hidden) t.hide_slot(slot);
  t.show_slot(slot);
}

}  // namespace sestava::console
