#include "operations/partner_index.h"

#include <gtest/gtest.h>

#include <random>

#include "base/koi8.h"
#include "store/field_value.h"
#include "store/structure_text.h"

namespace sestava::operations {
namespace {

// T1 and T2 share a name (text) and a number; the texts include "CH", case
// and diacritics variants, trailing blanks and a byte 0, whose equality
// differs between the kinds of key.
constexpr const char* t1_text = "8 6\njmeno 2 2 0 8 58 8 13\ncislo 4 6 0 2 32 8 13\n$\n";
constexpr const char* t2_text = "10 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 8 58 8 13\nplat 4 8 0 2 32 8 13\n$\n";
const char* const names[] = {"Čáp", "čáp", "Cap", "Chata", "CHATA", "Hora", "Cena", "Ďas", "Das", "Áda", "",
                             "Zub"};

store::Bytes record(const store::Structure& s, const std::string& name, int number, int plat = 0) {
  store::Bytes r(s.record_bytes, 0);
  store::set_text(s, r, s.fields[size_t(s.find_index("jmeno"))], koi8::from_utf8(name));
  store::set_integer(r, s.fields[size_t(s.find_index("cislo"))], number);
  if (int p = s.find_index("plat"); p >= 0) store::set_integer(r, s.fields[size_t(p)], plat);
  return r;
}

int compare(const store::Structure& sa, const store::Bytes& a, const store::KeyList& ka, const store::Structure& sb,
            const store::Bytes& b, const store::KeyList& kb) {
  store::KeyValues va = store::key_values(sa, a, ka), vb = store::key_values(sb, b, kb);
  for (size_t i = 0; i < ka.keys.size(); ++i)
    if (int c = store::compare_values(va[i], vb[i], kb.keys[i])) return c;
  return 0;
}

// Against the plain reading of the join: the partner is the first T2
// record in stored order with equal values, T1's order is its key order,
// and the records no T1 record took come in value order, ties in stored order.
TEST(PartnerIndex, AgreesWithTheFirstEqualRecordForEveryKindOfKey) {
  const store::Structure s1 = store::parse_structure_text(t1_text), s2 = store::parse_structure_text(t2_text);
  for (const char* list : {"jmeno.", "jmeno#.", "jmeno&.", "jmeno~.", "jmeno-.", "jmeno:1:3.", "jmeno,cislo.",
                           "cislo-,jmeno.", "cislo."}) {
    SCOPED_TRACE(list);
    const store::KeyList k1 = store::parse_key_list(s1, list), k2 = store::parse_key_list(s2, list);
    for (unsigned seed : {1u, 2u, 3u}) {
      std::mt19937 g(seed);
      std::vector<store::Bytes> t2, t1;
      for (int i = 0; i < 40; ++i) t2.push_back(record(s2, names[g() % 12], int(g() % 4), i));
      // Runs of one name (as a sorted T1 has them), the number varying.
      const char* name = names[0];
      for (int i = 0; i < 60; ++i) {
        if (i == 0 || g() % 3 != 0) name = names[g() % 12];
        t1.push_back(record(s1, name, int(g() % 5)));
      }
      PartnerIndex index(s1, k1, s2, k2);
      for (const store::Bytes& r : t2) index.add(r);
      std::vector<bool> taken(t2.size(), false);
      for (size_t i = 0; i < t1.size(); ++i) {
        const bool before = i > 0 && compare(s1, t1[i], k1, s1, t1[i - 1], k1) < 0;
        EXPECT_EQ(index.before_previous(t1[i]), before) << i;
        size_t want = t2.size();
        for (size_t j = 0; j < t2.size() && want == t2.size(); ++j)
          if (compare(s1, t1[i], k1, s2, t2[j], k2) == 0) want = j;
        Partner* p = index.find(t1[i]);
        if (want == t2.size()) {
          EXPECT_EQ(p, nullptr) << i;
          continue;
        }
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->record, t2[want]) << i;
        p->used = true;
        taken[want] = true;
      }
      std::vector<size_t> unused;
      for (size_t j = 0; j < t2.size(); ++j)
        if (!taken[j]) unused.push_back(j);
      std::stable_sort(unused.begin(), unused.end(),
                       [&](size_t a, size_t b) { return compare(s2, t2[a], k2, s2, t2[b], k2) < 0; });
      std::vector<Partner*> got = index.unused_in_key_order();
      ASSERT_EQ(got.size(), unused.size());
      for (size_t j = 0; j < unused.size(); ++j) EXPECT_EQ(got[j]->record, t2[unused[j]]) << j;
    }
  }
}

}  // namespace
}  // namespace sestava::operations
