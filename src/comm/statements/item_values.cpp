/*
 * Converts between interpreter variables and typed items in both directions. For output, the
 * variable's own kind is looked at before the item's, so text and logical values ignore the
 * declared item kind. For input, the type held by a read value picks the variable's kind, and
 * doubles pass through decimal text to become numbers.
 */
#include "comm/statements/item_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/decimal.h"
#include "runtime/expressions.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

// A floating value as a decimal number: at most six places, trailing zeros
// dropped, fewer when sixteen digits do not hold it.
Decimal decimal_of(double d) {
  if (!std::isfinite(d)) return Decimal{};
  for (int places = 6; places >= 0; --places) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, d);
    std::string text = buf;
    // Only text with a point is trimmed: 2.5 gives "2.500000" and then "2.5", while "100" at zero
    // places must keep its zeros.
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (auto v = parse_decimal(text)) return *v;
  }
  return make_decimal(9999999999999999ull, d < 0, 0);
}

}  // namespace

ItemValue value_for_item(Runtime& rt, const DataItem& item) {
  Value v = variable_value(rt, item.name);
  if (v.kind == Value::Kind::text) return v.text;
  if (v.kind == Value::Kind::logical) return std::string(v.logical ? "y" : "n");
  if (item.kind == ItemKind::text) return value_text(v);
  if (item.kind == ItemKind::floating) {
    std::string t = to_string(v.number);
    return std::strtod(t.c_str(), nullptr);
  }
  return to_int64(v.number);
}

void store_item_values(Runtime& rt, const std::vector<DataItem>& items, const std::vector<ItemValue>& values) {
  for (size_t i = 0; i < items.size() && i < values.size(); ++i) {
    // A literal has no variable to fill, yet it uses up its index, so later items stay paired with
    // their own values.
    if (items[i].kind == ItemKind::literal) continue;
    Value v;
    if (auto* n = std::get_if<std::int64_t>(&values[i])) {
      v.kind = Value::Kind::number;
      v.number = make_decimal(uint64_t(*n < 0 ? -*n : *n), *n < 0, 0);
    } else if (auto* f = std::get_if<double>(&values[i])) {
      v.kind = Value::Kind::number;
      v.number = decimal_of(*f);
    } else {
      v.kind = Value::Kind::text;
      v.text = std::get<std::string>(values[i]);
    }
    store_value(rt, items[i].name, v);
  }
}

}  // namespace sestava
