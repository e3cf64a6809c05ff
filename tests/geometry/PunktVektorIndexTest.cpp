#include "geometry/PunktVektorIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

using namespace parzella;

namespace {

// The index as one sorted list kept by bisection insertion: the order of entries of
// one point that the runs must reproduce exactly.
class Liste {
 public:
  void Einfuegen(std::int32_t v, std::int32_t key) {
    const std::int32_t r = SucheIndexInt(a_, key);
    a_.InsertAtIndex(TIndexInt{v, key}, r < 0 ? -r : r);
  }
  void Entfernen(std::int32_t v, std::int32_t key) {
    std::int32_t anfang = 0, ende = 0;
    if (!SucheIndexIntBereich(a_, key, anfang, ende)) return;
    for (std::int32_t p = anfang; p <= ende; ++p)
      if (a_.Item(p).Index == v) {
        a_.DeleteItem(p);
        return;
      }
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> Alle() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> e;
    for (std::int32_t p = 1; p <= a_.NumItems(); ++p) e.emplace_back(a_.Item(p).Key, a_.Item(p).Index);
    return e;
  }

 private:
  TArray<TIndexInt> a_{100};
};

std::vector<std::pair<std::int32_t, std::int32_t>> Alle(const PunktVektorIndex& x) {
  std::vector<std::pair<std::int32_t, std::int32_t>> e;
  x.FuerJeden([&](std::int32_t key, std::int32_t v) { e.emplace_back(key, v); });
  return e;
}

}  // namespace

// Random insertions and removals, with crowded points (long runs, where the bisection's
// landing place matters), negative and far-off point numbers (the side table, and its
// move into the dense range once the numbers come near). Every other check reads a
// packed index, which the next change unpacks.
TEST(PunktVektorIndex, KeepsTheOrderOfABisectedSortedList) {
  struct Fall {
    const char* name;
    std::int32_t punkte;
    std::int32_t ausreisser;  // one in how many numbers is negative or far off (0: none)
  };
  for (const Fall& fall : {Fall{"wenige Punkte, lange Laeufe", 6, 0}, Fall{"viele Punkte", 3000, 0},
                           Fall{"mit Ausreissern", 40, 7}}) {
    SCOPED_TRACE(fall.name);
    std::mt19937 rng(11);
    Liste modell;
    PunktVektorIndex index;
    std::vector<std::pair<std::int32_t, std::int32_t>> drin;  // (vector, key)
    std::int32_t naechster = 1;
    for (int schritt = 0; schritt < 6000; ++schritt) {
      if (!drin.empty() && rng() % 4 == 0) {
        const std::size_t k = rng() % drin.size();
        modell.Entfernen(drin[k].first, drin[k].second);
        index.Entfernen(drin[k].first, drin[k].second);
        drin.erase(drin.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        std::int32_t key = static_cast<std::int32_t>(rng() % static_cast<unsigned>(fall.punkte));
        if (fall.ausreisser > 0 && rng() % static_cast<unsigned>(fall.ausreisser) == 0)
          key = rng() % 2 ? -1 - static_cast<std::int32_t>(rng() % 5) : 70000 + static_cast<std::int32_t>(rng() % 5);
        // Halfway, a number that widens the dense range towards the far-off ones.
        if (fall.ausreisser > 0 && schritt == 3000) key = 40000;
        modell.Einfuegen(naechster, key);
        index.Einfuegen(naechster, key, -naechster);
        drin.emplace_back(naechster, key);
        // Every third vector gets a new other end later.
        if (naechster % 3 == 0) index.SetzeAnderen(naechster, key, naechster);
        ++naechster;
      }
      // Removing what is not there changes nothing.
      if (schritt % 500 == 0) {
        modell.Entfernen(999999, 3);
        index.Entfernen(999999, 3);
      }
      if (schritt % 97 == 0 || schritt == 5999) {
        if (schritt % 2 == 1) index.Verdichten();
        const auto erwartet = modell.Alle();
        ASSERT_EQ(Alle(index), erwartet) << "Schritt " << schritt;
        ASSERT_EQ(index.Anzahl(), static_cast<std::int32_t>(erwartet.size()));
        if (!erwartet.empty()) {
          ASSERT_EQ(index.GroessterKey(), erwartet.back().first);
        }
        for (std::int32_t key : {-3, 0, 1, 5, 70002}) {
          std::vector<std::int32_t> lauf, erwarteterLauf;
          index.Durchlaufe(key, [&](std::int32_t v, std::int32_t anderer) {
            EXPECT_EQ(anderer, v % 3 == 0 ? v : -v) << "anderes Ende von " << v;
            lauf.push_back(v);
            return false;
          });
          for (const auto& [k, v] : erwartet)
            if (k == key) erwarteterLauf.push_back(v);
          ASSERT_EQ(lauf, erwarteterLauf) << "Punkt " << key;
          ASSERT_EQ(index.AnzahlAn(key), static_cast<std::int32_t>(lauf.size()));
        }
      }
    }
  }
}
