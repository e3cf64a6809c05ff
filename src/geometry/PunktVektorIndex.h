// Which vectors begin (or end) at a point: the point-number index of the vector array.
//
// The index behaves as a list of (point, vector) entries sorted by point number, into
// which each new entry goes at the position a bisection search of its point number
// gives: among the entries of one point, where a new one lands depends on where the
// bisection first meets that point's run, and that order is what the searches hand
// out. Kept as one sorted list, every insertion would move the entries behind it.
// Here each point keeps its own run (a slice of a common pool), and a Fenwick tree
// over the entry counts of blocks of points, with the runs of the point's own block,
// tells how many entries precede a point, which is all the bisection's path depends
// on; it is asked only when a run already holds two entries or more (with one, the
// bisection lands on it; with none, there is no choice). Counting per block keeps the
// tree a sixteenth of the points' size.
//
// Each entry carries the vector's other end point as well, so that the search for the
// vector between two points reads no vector record.
//
// Point numbers are dense from 1; a number below 0 or far beyond the numbers seen so far
// goes to an ordered side table, so that no number can make the dense tables explode.
//
// Once a network is complete, Verdichten packs the runs side by side into a pool of
// exactly their size and keeps one start offset per point instead of the run records
// and the tree: about a third of the memory, for the long time the network is only
// read. A change unpacks it again first; the order of the entries stays as it was.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/StrukturHeader.h"

namespace parzella {

class PunktVektorIndex {
 public:
  void Clear() {
    laeufe_.clear();
    fenwick_.clear();
    pool_.clear();
    frei_.clear();
    start_.clear();
    gepackt_ = false;
    seite_.clear();
    gesamt_ = 0;
  }

  // Number of entries.
  std::int32_t Anzahl() const { return gesamt_; }
  // Number of entries of point Key.
  std::int32_t AnzahlAn(std::int32_t Key) const {
    if (Dicht(Key)) return LaufVon(static_cast<std::size_t>(Key)).anzahl;
    const auto it = seite_.find(Key);
    return it == seite_.end() ? 0 : static_cast<std::int32_t>(it->second.size());
  }

  // Calls f(vektor) or f(vektor, other end) for the entries of point Key in index order;
  // f returns true to stop.
  template <class F>
  void Durchlaufe(std::int32_t Key, F&& f) const {
    auto rufe = [&](const Eintrag& e) {
      if constexpr (std::is_invocable_v<F&, std::int32_t, std::int32_t>)
        return f(e.vektor, e.anderer);
      else
        return f(e.vektor);
    };
    if (Dicht(Key)) {
      const Lauf l = LaufVon(static_cast<std::size_t>(Key));
      for (std::int32_t i = 0; i < l.anzahl; ++i)
        if (rufe(pool_[static_cast<std::size_t>(l.anfang + i)])) return;
      return;
    }
    const auto it = seite_.find(Key);
    if (it == seite_.end()) return;
    for (const Eintrag& e : it->second)
      if (rufe(e)) return;
  }

  // An entry: the vector and its other end point.
  struct Eintrag {
    std::int32_t vektor = 0;
    std::int32_t anderer = 0;
  };
  // The entries of point Key in index order, as one block (valid until the next change).
  std::pair<const Eintrag*, std::int32_t> Block(std::int32_t Key) const {
    if (Dicht(Key)) {
      const Lauf l = LaufVon(static_cast<std::size_t>(Key));
      return {pool_.data() + l.anfang, l.anzahl};
    }
    const auto it = seite_.find(Key);
    if (it == seite_.end()) return {nullptr, 0};
    return {it->second.data(), static_cast<std::int32_t>(it->second.size())};
  }

  // Calls f(key, vektor) for every entry in index order (by point number, then run).
  template <class F>
  void FuerJeden(F&& f) const {
    auto it = seite_.begin();
    for (; it != seite_.end() && it->first < 0; ++it)
      for (const Eintrag& e : it->second) f(it->first, e.vektor);
    for (std::size_t k = 0; k < DichteGroesse(); ++k) {
      const Lauf l = LaufVon(k);
      for (std::int32_t i = 0; i < l.anzahl; ++i)
        f(static_cast<std::int32_t>(k), pool_[static_cast<std::size_t>(l.anfang + i)].vektor);
    }
    for (; it != seite_.end(); ++it)
      for (const Eintrag& e : it->second) f(it->first, e.vektor);
  }

  // The largest point number with an entry (Anzahl() > 0).
  std::int32_t GroessterKey() const {
    if (!seite_.empty() && seite_.rbegin()->first >= 0)
      return seite_.rbegin()->first;
    for (std::size_t k = DichteGroesse(); k > 0; --k)
      if (LaufVon(k - 1).anzahl > 0) return static_cast<std::int32_t>(k - 1);
    return seite_.empty() ? 0 : seite_.rbegin()->first;
  }

  // Files vektor (other end Anderer) under point Key at the place the bisection of the
  // sorted list gives.
  void Einfuegen(std::int32_t Vektor, std::int32_t Key, std::int32_t Anderer) {
    if (gepackt_) Entpacken();
    if (!Dicht(Key)) Erweitere(Key);
    const std::int32_t laenge = AnzahlAn(Key);
    std::int32_t stelle = 0;
    if (laenge >= 2) {
      const std::int32_t vor = Davor(Key);
      const std::int32_t r = BisektionUeberLauf(gesamt_, vor, vor + laenge);
      stelle = (r < 0 ? -r : r) - vor - 1;
    }
    if (Dicht(Key)) {
      FuegeInLaufEin(static_cast<std::size_t>(Key), stelle, Eintrag{Vektor, Anderer});
      Zaehle(static_cast<std::size_t>(Key), +1);
    } else {
      auto& lauf = seite_[Key];
      lauf.insert(lauf.begin() + stelle, Eintrag{Vektor, Anderer});
    }
    ++gesamt_;
  }

  // Removes the first entry of vektor under point Key; nothing when there is none.
  void Entfernen(std::int32_t Vektor, std::int32_t Key) {
    if (gepackt_) Entpacken();
    if (Dicht(Key)) {
      Lauf& l = laeufe_[static_cast<std::size_t>(Key)];
      for (std::int32_t i = 0; i < l.anzahl; ++i) {
        auto* a = &pool_[static_cast<std::size_t>(l.anfang)];
        if (a[i].vektor != Vektor) continue;
        std::copy(a + i + 1, a + l.anzahl, a + i);
        --l.anzahl;
        Zaehle(static_cast<std::size_t>(Key), -1);
        --gesamt_;
        return;
      }
      return;
    }
    const auto it = seite_.find(Key);
    if (it == seite_.end()) return;
    const auto v = std::find_if(it->second.begin(), it->second.end(),
                                [&](const Eintrag& e) { return e.vektor == Vektor; });
    if (v == it->second.end()) return;
    it->second.erase(v);
    if (it->second.empty()) seite_.erase(it);
    --gesamt_;
  }

  // Gives the first entry of vektor under point Key a new other end; in place, packed
  // or not.
  void SetzeAnderen(std::int32_t Vektor, std::int32_t Key, std::int32_t Anderer) {
    if (Dicht(Key)) {
      const Lauf l = LaufVon(static_cast<std::size_t>(Key));
      for (std::int32_t i = 0; i < l.anzahl; ++i) {
        Eintrag& e = pool_[static_cast<std::size_t>(l.anfang + i)];
        if (e.vektor == Vektor) {
          e.anderer = Anderer;
          return;
        }
      }
      return;
    }
    const auto it = seite_.find(Key);
    if (it == seite_.end()) return;
    for (Eintrag& e : it->second)
      if (e.vektor == Vektor) {
        e.anderer = Anderer;
        return;
      }
  }

  // Packs the runs for reading (see above); nothing when already packed.
  void Verdichten() {
    if (gepackt_) return;
    // The offsets end after the last point with entries; the dense range grew ahead of
    // the points and comes back when unpacking.
    dichteGroesse_ = laeufe_.size();
    std::size_t n = laeufe_.size();
    while (n > 0 && laeufe_[n - 1].anzahl == 0) --n;
    std::vector<std::int32_t> start(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) start[k + 1] = start[k] + laeufe_[k].anzahl;
    std::vector<Eintrag> pool(static_cast<std::size_t>(start[n]));
    for (std::size_t k = 0; k < n; ++k) {
      const Lauf& l = laeufe_[k];
      std::copy(pool_.begin() + l.anfang, pool_.begin() + l.anfang + l.anzahl,
                pool.begin() + start[k]);
    }
    pool_ = std::move(pool);
    frei_.clear();
    start_ = std::move(start);
    std::vector<Lauf>().swap(laeufe_);
    std::vector<std::int32_t>().swap(fenwick_);
    gepackt_ = true;
  }

 private:
  // A run's slot holds at least the next power of two of its entries (none for none):
  // it fills up when its count reaches a power of two. The slot may be larger after
  // removals, which only means that it moves a little early.
  struct Lauf {
    std::int32_t anfang = 0;  // first slot in pool_
    std::int32_t anzahl = 0;
  };
  static std::int32_t Platz(std::int32_t Anzahl) {
    return Anzahl == 0 ? 0 : static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint32_t>(Anzahl)));
  }

  // Size of the dense range of point numbers.
  std::size_t DichteGroesse() const { return gepackt_ ? start_.size() - 1 : laeufe_.size(); }
  bool Dicht(std::int32_t Key) const {
    return Key >= 0 && static_cast<std::size_t>(Key) < DichteGroesse();
  }
  // The run of dense point number k, packed or not.
  Lauf LaufVon(std::size_t k) const {
    if (!gepackt_) return laeufe_[k];
    const std::int32_t anzahl = start_[k + 1] - start_[k];
    return Lauf{start_[k], anzahl};
  }

  // Back to run records and tree, each run in a slot of the size its count implies.
  void Entpacken() {
    const std::size_t n = start_.size() - 1;
    laeufe_.resize(n);
    std::size_t summe = 0;
    for (std::size_t k = 0; k < n; ++k) summe += static_cast<std::size_t>(Platz(start_[k + 1] - start_[k]));
    std::vector<Eintrag> pool(summe);
    // The dense range grew ahead of the points; its full size at once, so that the
    // table is not moved (and doubled) on the way.
    laeufe_.reserve(dichteGroesse_);
    std::size_t frei = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const Lauf l = LaufVon(k);
      std::copy(pool_.begin() + l.anfang, pool_.begin() + l.anfang + l.anzahl, pool.begin() + static_cast<std::ptrdiff_t>(frei));
      laeufe_[k] = Lauf{static_cast<std::int32_t>(frei), l.anzahl};
      frei += static_cast<std::size_t>(Platz(l.anzahl));
    }
    pool_ = std::move(pool);
    frei_.clear();
    std::vector<std::int32_t>().swap(start_);
    gepackt_ = false;
    laeufe_.resize(dichteGroesse_);
    BaueFenwick();
  }

  // Points per block of the tree (a power of two).
  static constexpr std::size_t kBlockBits = 4;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  // The tree from the run counts: each node adds its children's sums.
  void BaueFenwick() {
    const std::size_t n = (laeufe_.size() + kBlock - 1) / kBlock;
    std::vector<std::int32_t>(n, 0).swap(fenwick_);
    for (std::size_t k = 0; k < laeufe_.size(); ++k) fenwick_[k >> kBlockBits] += laeufe_[k].anzahl;
    for (std::size_t i = 1; i <= n; ++i) {
      const std::size_t eltern = i + (i & (~i + 1));
      if (eltern <= n) fenwick_[eltern - 1] += fenwick_[i - 1];
    }
  }
  // Point Key (dense) has Delta entries more.
  void Zaehle(std::size_t Key, std::int32_t Delta) {
    for (std::size_t i = (Key >> kBlockBits) + 1; i <= fenwick_.size(); i += i & (~i + 1)) fenwick_[i - 1] += Delta;
  }

  // Makes Key dense when it lies not far beyond the dense range or the number of entries
  // (so a stray number costs no more than the entries themselves); the side table's
  // entries that the range then covers move over.
  void Erweitere(std::int32_t Key) {
    if (Key < 0) return;
    const std::size_t alt = laeufe_.size();
    const auto k = static_cast<std::size_t>(Key);
    if (k >= 2 * alt + 65536 && k >= 8 * static_cast<std::size_t>(gesamt_)) return;
    // Steps of a quarter: the range runs ahead of the point numbers by no more.
    std::size_t neu = std::max<std::size_t>(alt + alt / 4, 1024);
    while (neu <= static_cast<std::size_t>(Key)) neu += neu / 4;
    laeufe_.reserve(neu);
    laeufe_.resize(neu);
    BaueFenwick();
    for (auto it = seite_.lower_bound(static_cast<std::int32_t>(alt));
         it != seite_.end() && static_cast<std::size_t>(it->first) < neu;) {
      std::int32_t stelle = 0;
      for (const Eintrag& v : it->second) {
        FuegeInLaufEin(static_cast<std::size_t>(it->first), stelle++, v);
        Zaehle(static_cast<std::size_t>(it->first), +1);
      }
      it = seite_.erase(it);
    }
  }

  // Entries before point Key's run.
  std::int32_t Davor(std::int32_t Key) const {
    std::int32_t n = 0;
    auto it = seite_.begin();
    for (; it != seite_.end() && it->first < std::min(Key, 0); ++it)
      n += static_cast<std::int32_t>(it->second.size());
    if (Key < 0) return n;
    for (; it != seite_.end() && it->first < 0; ++it) n += static_cast<std::int32_t>(it->second.size());
    const std::size_t grenze = std::min(static_cast<std::size_t>(Key), laeufe_.size());
    const std::size_t bloecke = grenze >> kBlockBits;
    for (std::size_t i = bloecke; i > 0; i -= i & (~i + 1)) n += fenwick_[i - 1];
    for (std::size_t k = bloecke << kBlockBits; k < grenze; ++k) n += laeufe_[k].anzahl;
    if (Dicht(Key)) return n;
    for (auto jt = seite_.lower_bound(static_cast<std::int32_t>(laeufe_.size()));
         jt != seite_.end() && jt->first < Key; ++jt)
      n += static_cast<std::int32_t>(jt->second.size());
    return n;
  }

  void FuegeInLaufEin(std::size_t Key, std::int32_t Stelle, Eintrag Vektor) {
    Lauf& l = laeufe_[Key];
    if (l.anzahl == Platz(l.anzahl)) {
      // The run moves to a slot with room for twice its entries (one for a point's first
      // entry, which is all most points ever get in one index); its old slot is free for
      // the next run of that size.
      const std::int32_t platz = Platz(l.anzahl + 1);
      const std::int32_t anfang = NimmPlatz(platz);
      std::copy(pool_.begin() + l.anfang, pool_.begin() + l.anfang + l.anzahl, pool_.begin() + anfang);
      GibPlatz(l.anfang, l.anzahl);
      l.anfang = anfang;
    }
    auto* a = &pool_[static_cast<std::size_t>(l.anfang)];
    std::copy_backward(a + Stelle, a + l.anzahl, a + l.anzahl + 1);
    a[Stelle] = Vektor;
    ++l.anzahl;
  }

  // A slot of Groesse entries (a power of two): a freed one of that size, or a new one
  // at the end of the pool, which grows by a quarter.
  std::int32_t NimmPlatz(std::int32_t Groesse) {
    const auto klasse = static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(Groesse)));
    if (klasse < frei_.size() && !frei_[klasse].empty()) {
      const std::int32_t anfang = frei_[klasse].back();
      frei_[klasse].pop_back();
      return anfang;
    }
    const std::size_t n = pool_.size() + static_cast<std::size_t>(Groesse);
    if (n > pool_.capacity()) pool_.reserve(std::max(n, pool_.capacity() + pool_.capacity() / 4));
    pool_.resize(n);
    return static_cast<std::int32_t>(n) - Groesse;
  }
  // The slot of Groesse entries (a power of two, or 0 for none) at Anfang is free again.
  void GibPlatz(std::int32_t Anfang, std::int32_t Groesse) {
    if (Groesse <= 0) return;
    const auto klasse = static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(Groesse)));
    if (frei_.size() <= klasse) frei_.resize(klasse + 1);
    frei_[klasse].push_back(Anfang);
  }

  std::vector<Lauf> laeufe_;          // per point number (dense range); empty when packed
  std::vector<std::int32_t> fenwick_;  // entry counts per block of points, Fenwick order, 1-based
  std::vector<Eintrag> pool_;
  std::vector<std::vector<std::int32_t>> frei_;  // freed slots by size class (log2)
  // Packed: the run of point k is pool_[start_[k], start_[k + 1]).
  std::vector<std::int32_t> start_;
  std::size_t dichteGroesse_ = 0;  // packed: the size of the dense range to unpack to
  bool gepackt_ = false;
  std::map<std::int32_t, std::vector<Eintrag>> seite_;  // numbers outside the dense range
  std::int32_t gesamt_ = 0;
};

}  // namespace parzella
