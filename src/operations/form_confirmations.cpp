/*
 * Puts the data entry form's questions to the user and turns the button pressed into an answer the
 * form can act on. The wording is kept as UTF-8 constants, and one helper converts it to KOI8 and
 * opens the message box for every question.
 */
#include "operations/form_confirmations.h"

#include <string_view>

#include "base/koi8.h"
#include "console/console_host.h"

namespace sestava::operations {

namespace {

// Icons, button sets and answers of the console's message box.
constexpr int icon_information = 1, icon_question = 3;
constexpr int buttons_ok = 1, buttons_yes_no = 4, buttons_yes_no_cancel = 5;
constexpr int answer_yes = 6, answer_no = 7;
// The first button preselected, and the keys typed ahead kept for the form.
constexpr int first_button_keeping_keys = 100;

struct Confirmation {
  std::string_view caption, text;  // UTF-8
};
constexpr Confirmation write_record{"ZÁPIS VĚTY", "Zapsat větu?"};
constexpr Confirmation delete_record{"RUŠENÍ VĚTY", "Zrušit větu?"};
constexpr Confirmation restore_record{"OBNOVA VĚTY", "Obnovit větu?"};
constexpr Confirmation continue_corrections{"REŽIM OPRAVY VĚTY!", "Pokračovat v opravách?"};
constexpr Confirmation no_records{"PODMÍNKA", "Nejsou žádné věty!"};

// The box takes the text before the caption, the reverse of their order in Confirmation; both are
// strings, so a swap would still compile.
int ask(console::ConsoleHost& c, const Confirmation& q, int icon, int buttons) {
  return c.message_box_buttons(koi8::from_utf8(q.text), koi8::from_utf8(q.caption), icon, buttons,
                               first_button_keeping_keys);
}

}  // namespace

WriteAnswer ask_write_record(console::ConsoleHost& c) {
  int a = ask(c, write_record, icon_question, buttons_yes_no_cancel);
  // Any result other than 6 or 7, cancel included, becomes back, so an unexpected answer neither
  // writes nor discards.
  return a == answer_yes ? WriteAnswer::write : a == answer_no ? WriteAnswer::discard : WriteAnswer::back;
}

bool ask_delete_record(console::ConsoleHost& c) {
  // Whatever is not an explicit yes counts as no.
  return ask(c, delete_record, icon_question, buttons_yes_no) == answer_yes;
}

bool ask_restore_record(console::ConsoleHost& c) {
  return ask(c, restore_record, icon_question, buttons_yes_no) == answer_yes;
}

bool ask_continue_corrections(console::ConsoleHost& c) {
  return ask(c, continue_corrections, icon_question, buttons_yes_no) == answer_yes;
}

// With OK as the single button the answer decides nothing and is dropped.
void tell_no_records(console::ConsoleHost& c) { ask(c, no_records, icon_information, buttons_ok); }

}  // namespace sestava::operations
