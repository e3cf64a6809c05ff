// The sorted easting index of the geometry arrays (one entry per record, keyed as a
// rule by an easting), kept by inserting each entry at the position that a bisection
// search of its key gives.
//
// Where a run of equal keys receives a new entry depends on where the bisection lands,
// and the geometry arrays hand out search hits in index order, so that order is part of
// what callers see. The index therefore gives every entry a rank that grows along each
// run of equal keys: (key, rank) orders the entries exactly as their positions do. With
// it, an entry is found again by bisection instead of a walk along its run, and two
// records can be put in index order without knowing their positions.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/StrukturHeader.h"

namespace parzella {

struct TRechtsIndexEintrag {
  std::int32_t Index = 0;  // the record this entry stands for
  double Key = 0.0;
  std::uint64_t Rang = 0;  // grows along a run of equal keys
};

class RechtsIndex {
 public:
  explicit RechtsIndex(std::int32_t BlockSize) : eintraege_(BlockSize) {}

  std::int32_t Anzahl() const { return eintraege_.NumItems(); }
  const TRechtsIndexEintrag& Item(std::int32_t pos) const { return eintraege_.Item(pos); }
  void Clear();
  // Clear, and the room of the per-record table goes back as well.
  void Freigeben();

  // Bisection search with the result rules of every index search.
  std::int32_t Suche(bool MitToleranz, double Toleranz, double Wert) const {
    if (!MitToleranz) return SucheExakt(Wert);
    return SucheIndexReal(eintraege_, MitToleranz, Toleranz, Wert);
  }
  // Inserts the entry of record Index at position pos (1..Anzahl + 1).
  void Einfuegen(std::int32_t Index, double Key, std::int32_t pos);
  // Inserts at the position an exact search of Key gives.
  void EinfuegenSortiert(std::int32_t Index, double Key);
  // Removes the entry of record Index; nothing when it has none.
  void Entfernen(std::int32_t Index);
  // Replaces the whole index by one entry per key (record i has Keys[i - 1]), sorted by
  // key and, among equal keys, by record index.
  void Aufbauen(const std::vector<std::pair<std::int32_t, double>>& Eintraege);

  bool Enthaelt(std::int32_t Index) const {
    return Index >= 1 && static_cast<std::size_t>(Index) <= satz_.size() &&
           satz_[static_cast<std::size_t>(Index - 1)].rang != 0;
  }
  double KeyVon(std::int32_t Index) const { return satz_[static_cast<std::size_t>(Index - 1)].key; }
  // The current position of record Index's entry (it must have one).
  std::int32_t Position(std::int32_t Index) const;
  // Key and rank of record Index's entry (it must have one): what Vor compares.
  std::pair<double, std::uint64_t> Stelle(std::int32_t Index) const {
    const Satz& s = satz_[static_cast<std::size_t>(Index - 1)];
    return {s.key, s.rang};
  }
  // True when record a's entry comes before record b's.
  bool Vor(std::int32_t a, std::int32_t b) const {
    const Satz& sa = satz_[static_cast<std::size_t>(a - 1)];
    const Satz& sb = satz_[static_cast<std::size_t>(b - 1)];
    if (sa.key != sb.key) return sa.key < sb.key;
    return sa.rang < sb.rang;
  }

 private:
  std::int32_t SucheExakt(double Wert) const;
  void Merke(std::int32_t Index, double Key, std::uint64_t Rang);
  void NeuerRang(std::int32_t pos, double Key, std::int32_t Index);

  TArray<TRechtsIndexEintrag> eintraege_;
  // Per record (position Index - 1): key and rank of its entry, rank 0 = no entry; side
  // by side, as a comparison reads both.
  struct Satz {
    double key = 0.0;
    std::uint64_t rang = 0;
  };
  std::vector<Satz> satz_;
};

}  // namespace parzella
