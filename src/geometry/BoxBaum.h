// A loose quadtree over axis-parallel boxes: which boxes meet a rectangle.
//
// The vector and polygon arrays keep their easting indexes because the order of their
// search hits is defined by them; but a walk along an easting index visits every
// record whose easting range could reach the rectangle, which for a long outline
// segment or a column of equal eastings is a good part of the whole array. The tree
// finds the few records that matter, and the arrays put them in index order.
//
// A box lives in the smallest node (power-of-two square) that holds its centre and is
// at least as large as the box. Each node keeps the hull of the boxes in its subtree,
// and each node's boxes lie beside each other, so a search touches few cache lines.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace parzella {

struct TBox {
  double RechtsMin = 0.0;
  double HochMin = 0.0;
  double RechtsMax = 0.0;
  double HochMax = 0.0;

  // Closed intervals on both axes.
  bool Trifft(const TBox& b) const {
    return RechtsMin <= b.RechtsMax && b.RechtsMin <= RechtsMax && HochMin <= b.HochMax &&
           b.HochMin <= HochMax;
  }
  TBox Vereinigt(const TBox& b) const {
    return {RechtsMin < b.RechtsMin ? RechtsMin : b.RechtsMin,
            HochMin < b.HochMin ? HochMin : b.HochMin,
            RechtsMax > b.RechtsMax ? RechtsMax : b.RechtsMax,
            HochMax > b.HochMax ? HochMax : b.HochMax};
  }
};

class BoxBaum {
 public:
  void Clear();
  bool Enthaelt(std::int32_t id) const {
    return id >= 1 && static_cast<std::size_t>(id) <= knotenVon_.size() &&
           knotenVon_[static_cast<std::size_t>(id - 1)] >= 0;
  }
  const TBox& BoxVon(std::int32_t id) const { return box_[static_cast<std::size_t>(id - 1)]; }
  // Files (or re-files) record id with box b. Boxes with a non-finite coordinate are
  // not filed: they can meet no rectangle anyway.
  void Einfuegen(std::int32_t id, const TBox& b);
  void Entfernen(std::int32_t id);

  // Calls f(id) or f(id, box) for every filed box that meets q (closed intervals), in
  // no fixed order.
  template <class F>
  void Suche(const TBox& q, F&& f) const {
    if (wurzel_ < 0) return;
    stapel_.clear();
    stapel_.push_back(wurzel_);
    while (!stapel_.empty()) {
      const Knoten& k = knoten_[static_cast<std::size_t>(stapel_.back())];
      stapel_.pop_back();
      if (k.anzahl == 0 || !q.Trifft(k.huelle)) continue;
      if (k.eigene > 0)
        for (const Eintrag& e : k.eintraege)
          if (q.Trifft(e.box)) {
            if constexpr (std::is_invocable_v<F&, std::int32_t, const TBox&>)
              f(e.id, e.box);
            else
              f(e.id);
          }
      for (std::int32_t c : k.kind)
        if (c >= 0) stapel_.push_back(c);
    }
  }

 private:
  struct Eintrag {
    std::int32_t id;
    TBox box;
  };
  // What a search reads of a node (hull, counts, children) shares its first cache line.
  struct alignas(64) Knoten {
    // Covers every box filed in this node and below (it does not shrink on removal):
    // a search skips whole subtrees with it.
    TBox huelle{1.0, 1.0, -1.0, -1.0};
    std::int32_t anzahl = 0;  // boxes in this node and below
    std::int32_t eigene = 0;  // boxes in this node itself
    std::int32_t kind[4] = {-1, -1, -1, -1};
    std::int32_t eltern = -1;
    double mR = 0.0, mH = 0.0;  // centre
    double halb = 0.0;          // half the side length
    std::vector<Eintrag> eintraege;
  };

  std::int32_t NeuerKnoten(double mR, double mH, double halb, std::int32_t eltern);
  void Umfasse(double R, double H, double Ausdehnung);
  void Zaehle(std::int32_t knoten, std::int32_t delta);

  std::vector<Knoten> knoten_;
  std::int32_t wurzel_ = -1;
  // Per record (position id - 1).
  std::vector<TBox> box_;
  std::vector<std::int32_t> knotenVon_;  // -1: not filed
  mutable std::vector<std::int32_t> stapel_;
};

}  // namespace parzella
