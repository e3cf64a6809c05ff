// A loose quadtree over axis-parallel boxes: which boxes meet a rectangle.
//
// The vector and polygon arrays keep their easting indexes because the order of their
// search hits is defined by them; but a walk along an easting index visits every
// record whose easting range could reach the rectangle, which for a long outline
// segment or a column of equal eastings is a good part of the whole array. The tree
// finds the few records that matter, and the arrays put them in index order.
//
// The tree grows where the boxes are: a node starts as a leaf that takes every box
// reaching it, and only when it holds more than kVoll boxes is it split: its boxes
// move into its four quadrants (by their centres), except those larger than a quadrant,
// which stay. Below a split node a box goes down to the smallest node that holds its
// centre and is at least as large as the box, or to the first leaf on the way. So the
// depth follows the density of the boxes, not the ratio of the extent to the smallest
// box, and a node holds a handful of boxes side by side.
//
// A node keeps, for each of its four children, the hull of the boxes in the child's
// subtree, so a search decides about a child without reading it: it reads only the
// nodes whose subtree can hold a hit. The hulls are kept in single precision, rounded
// outwards: they only decide which nodes to read, and a slightly larger hull never
// loses a box (each box itself is compared in full precision). The squares of the
// nodes are not stored; an insertion derives them on its way down from the root's.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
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
  // The box record id is filed with; only for a filed record (Enthaelt).
  const TBox& BoxVon(std::int32_t id) const;
  // Files (or re-files) record id with box b. Boxes with a non-finite coordinate are
  // not filed: they can meet no rectangle anyway.
  void Einfuegen(std::int32_t id, const TBox& b);
  void Entfernen(std::int32_t id);

  // Calls f(id) or f(id, box) for every filed box that meets q (closed intervals), in
  // no fixed order.
  template <class F>
  void Suche(const TBox& q, F&& f) const {
    if (wurzel_ < 0 || K(wurzel_).anzahl == 0 || !q.Trifft(wurzelHuelle_))
      return;
    stapel_.clear();
    stapel_.push_back(wurzel_);
    while (!stapel_.empty()) {
      const Knoten& k = K(stapel_.back());
      stapel_.pop_back();
      for (const Eintrag& e : k.eintraege)
        if (q.Trifft(e.box)) {
          if constexpr (std::is_invocable_v<F&, std::int32_t, const TBox&>)
            f(e.id, e.box);
          else
            f(e.id);
        }
      for (int i = 0; i < 4; ++i)
        if (k.kindHuelle[i].Trifft(q)) stapel_.push_back(k.kind[i]);
    }
  }

 private:
  struct Eintrag {
    std::int32_t id;
    TBox box;
  };
  // A hull that meets nothing: comparisons with NaN are false.
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  static constexpr TBox kLeer{kNaN, kNaN, kNaN, kNaN};
  // A child's hull in single precision, never smaller than the boxes it covers.
  struct Huelle {
    static constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
    float RechtsMin = kNaNf, HochMin = kNaNf, RechtsMax = kNaNf, HochMax = kNaNf;

    bool Trifft(const TBox& b) const {
      return RechtsMin <= b.RechtsMax && b.RechtsMin <= RechtsMax && HochMin <= b.HochMax &&
             b.HochMin <= HochMax;
    }
    bool Leer() const { return !(RechtsMin <= RechtsMax); }
    // The hull of b, rounded outwards.
    static Huelle Von(const TBox& b);
    // Widened to cover b (set to b when empty).
    void Umfasse(const Huelle& b);
  };
  // Two cache lines; a search reads the child hulls and child numbers (the first) and
  // the entry list.
  struct alignas(64) Knoten {
    // Covers every box filed in child i's subtree (it does not shrink on removal, but
    // becomes empty when the subtree empties); empty where there is no child.
    Huelle kindHuelle[4];
    std::int32_t kind[4] = {-1, -1, -1, -1};
    std::int32_t anzahl = 0;  // boxes in this node and below
    std::int32_t eltern = -1;
    bool geteilt = false;  // false: a leaf, which takes every box that reaches it
    std::vector<Eintrag> eintraege;  // the boxes filed in this node itself
  };

  // A leaf with more boxes than this is split.
  static constexpr std::size_t kVoll = 8;

  std::int32_t NeuerKnoten(std::int32_t eltern);
  std::int32_t KindFuer(std::int32_t k, int Quadrant, const Huelle& b);
  void Teile(std::int32_t k, double kR, double kH, double halb);
  void Umfasse(double R, double H, double Ausdehnung);
  void Zaehle(std::int32_t knoten, std::int32_t delta);

  // The nodes in blocks of fixed size, numbered from 0 in order of creation: a new node
  // moves no other one (a growing vector would copy them all time and again).
  static constexpr int kBlockBits = 10;
  static constexpr std::int32_t kBlock = std::int32_t{1} << kBlockBits;
  Knoten& K(std::int32_t i) { return bloecke_[static_cast<std::size_t>(i >> kBlockBits)][i & (kBlock - 1)]; }
  const Knoten& K(std::int32_t i) const {
    return bloecke_[static_cast<std::size_t>(i >> kBlockBits)][i & (kBlock - 1)];
  }
  std::vector<std::unique_ptr<Knoten[]>> bloecke_;
  std::int32_t anzahlKnoten_ = 0;
  std::int32_t wurzel_ = -1;
  // The root's square (centre, half the side length) and the hull of all filed boxes.
  double wurzelR_ = 0.0, wurzelH_ = 0.0, wurzelHalb_ = 0.0;
  TBox wurzelHuelle_ = kLeer;
  // Per record (position id - 1): the node that holds its box.
  std::vector<std::int32_t> knotenVon_;  // -1: not filed
  mutable std::vector<std::int32_t> stapel_;
};

}  // namespace parzella
