#include "geometry/RechtsIndex.h"

#include <algorithm>

namespace parzella {

namespace {
constexpr std::uint64_t kMitte = std::uint64_t{1} << 62;
constexpr std::uint64_t kSchritt = std::uint64_t{1} << 32;
constexpr std::uint64_t kOben = (std::uint64_t{1} << 63) - 1;
}  // namespace

void RechtsIndex::Clear() {
  eintraege_.Clear();
  satz_.clear();
}

void RechtsIndex::Freigeben() {
  eintraege_.Clear();
  std::vector<Satz>().swap(satz_);
}

void RechtsIndex::Merke(std::int32_t Index, double Key, std::uint64_t Rang) {
  const auto i = static_cast<std::size_t>(Index - 1);
  if (i >= satz_.size()) satz_.resize(std::max(i + 1, satz_.size() * 3 / 2 + 16));
  satz_[i] = {Key, Rang};
}

// What SucheIndexReal gives without tolerance: the run of keys equal to Wert begins
// after the entries with smaller keys, and as a rule it is short, so it is walked from
// there (in the chunk the rank query has just read) instead of bisected a second time.
std::int32_t RechtsIndex::SucheExakt(double Wert) const {
  const std::int32_t n = Anzahl();
  const std::int32_t a = eintraege_.PartitionPoint([&](const TRechtsIndexEintrag& e) { return e.Key < Wert; });
  std::int32_t b = a;
  constexpr std::int32_t kKurz = 16;
  while (b < n && b - a < kKurz && eintraege_.Item(b + 1).Key == Wert) ++b;
  if (b - a == kKurz)
    b = eintraege_.PartitionPoint([&](const TRechtsIndexEintrag& e) { return e.Key < Wert || e.Key == Wert; });
  return BisektionUeberLauf(n, a, b);
}

void RechtsIndex::EinfuegenSortiert(std::int32_t Index, double Key) {
  const std::int32_t r = Suche(false, 0.0, Key);
  Einfuegen(Index, Key, r < 0 ? -r : r);
}

void RechtsIndex::Einfuegen(std::int32_t Index, double Key, std::int32_t pos) {
  pos = std::clamp(pos, 1, Anzahl() + 1);
  NeuerRang(pos, Key, Index);
}

// Finds a rank between the equal-key neighbours of position pos and inserts the entry;
// when the neighbours leave no room, the run is renumbered with even gaps first.
void RechtsIndex::NeuerRang(std::int32_t pos, double Key, std::int32_t Index) {
  const std::int32_t n = Anzahl();
  const bool mitVor = pos > 1 && eintraege_.Item(pos - 1).Key == Key;
  const bool mitNach = pos <= n && eintraege_.Item(pos).Key == Key;
  const std::uint64_t vor = mitVor ? eintraege_.Item(pos - 1).Rang : 0;
  const std::uint64_t nach = mitNach ? eintraege_.Item(pos).Rang : 0;
  std::uint64_t rang = 0;
  if (mitVor && mitNach) {
    if (nach - vor >= 2) rang = vor + (nach - vor) / 2;
  } else if (mitVor) {
    if (vor <= kOben - kSchritt) rang = vor + kSchritt;
  } else if (mitNach) {
    if (nach > kSchritt) rang = nach - kSchritt;
  } else {
    rang = kMitte;
  }
  if (rang == 0) {
    // Renumber the run around pos, leaving the slot of the new entry free.
    std::int32_t anfang = pos;
    while (anfang > 1 && eintraege_.Item(anfang - 1).Key == Key) --anfang;
    std::int32_t ende = pos - 1;
    while (ende < n && eintraege_.Item(ende + 1).Key == Key) ++ende;
    const auto plaetze = static_cast<std::uint64_t>(ende - anfang + 2);
    const std::uint64_t abstand = kOben / (plaetze + 1);
    std::uint64_t naechster = abstand;
    for (std::int32_t p = anfang; p <= ende + 1; ++p) {
      if (p == pos) {
        rang = naechster;
        naechster += abstand;
      }
      if (p > ende) break;
      TRechtsIndexEintrag& e = eintraege_.Ref(p);
      e.Rang = naechster;
      satz_[static_cast<std::size_t>(e.Index - 1)].rang = naechster;
      naechster += abstand;
    }
  }
  eintraege_.InsertAtIndex(TRechtsIndexEintrag{Index, Key, rang}, pos);
  Merke(Index, Key, rang);
}

std::int32_t RechtsIndex::Position(std::int32_t Index) const {
  const double key = KeyVon(Index);
  const std::uint64_t rang = satz_[static_cast<std::size_t>(Index - 1)].rang;
  const std::int32_t vor = eintraege_.PartitionPoint([&](const TRechtsIndexEintrag& e) {
    return e.Key < key || (e.Key == key && e.Rang < rang);
  });
  if (vor >= Anzahl() || eintraege_.Item(vor + 1).Index != Index) return -(vor + 1);
  return vor + 1;
}

void RechtsIndex::Entfernen(std::int32_t Index) {
  if (!Enthaelt(Index)) return;
  const std::int32_t pos = Position(Index);
  if (pos > 0) eintraege_.DeleteItem(pos);
  satz_[static_cast<std::size_t>(Index - 1)].rang = 0;
}

void RechtsIndex::Aufbauen(const std::vector<std::pair<std::int32_t, double>>& Eintraege) {
  Clear();
  std::vector<std::pair<std::int32_t, double>> s = Eintraege;
  // Key, then record index, then the previous position: the order of SortiereIndexReal
  // with numbering.
  std::stable_sort(s.begin(), s.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second < b.second;
    return a.first < b.first;
  });
  std::uint64_t rang = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    rang = (i > 0 && s[i - 1].second == s[i].second) ? rang + kSchritt : kSchritt;
    eintraege_.Insert(TRechtsIndexEintrag{s[i].first, s[i].second, rang});
    Merke(s[i].first, s[i].second, rang);
  }
}

}  // namespace parzella
