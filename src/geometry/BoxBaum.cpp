#include "geometry/BoxBaum.h"

#include <algorithm>
#include <cmath>

#include "core/Fehler.h"

namespace parzella {

namespace {
// The root doubles towards each box it must hold; beyond this magnitude it would
// double into infinity and never hold it. Readers refuse such coordinates long before.
constexpr double kGroessterBetrag = 1e12;
// Boxes smaller than this share the deepest nodes; it bounds the depth of the tree.
constexpr double kKleinsteHalbe = 1.0 / 128;
}  // namespace

void BoxBaum::Clear() {
  knoten_.clear();
  wurzel_ = -1;
  box_.clear();
  knotenVon_.clear();
}

std::int32_t BoxBaum::NeuerKnoten(double mR, double mH, double halb, std::int32_t eltern) {
  Knoten k;
  k.mR = mR;
  k.mH = mH;
  k.halb = halb;
  k.eltern = eltern;
  knoten_.push_back(k);
  return static_cast<std::int32_t>(knoten_.size() - 1);
}

// Grows the root until its square holds (R, H) and is as large as the box; each new root doubles the old one,
// which becomes one of its quadrants.
void BoxBaum::Umfasse(double R, double H, double Ausdehnung) {
  while (true) {
    const Knoten& w = knoten_[static_cast<std::size_t>(wurzel_)];
    if (R >= w.mR - w.halb && R < w.mR + w.halb && H >= w.mH - w.halb && H < w.mH + w.halb &&
        2 * w.halb >= Ausdehnung)
      return;
    const double halb = w.halb;
    // The new root extends towards the point.
    const double mR = R < w.mR ? w.mR - halb : w.mR + halb;
    const double mH = H < w.mH ? w.mH - halb : w.mH + halb;
    const std::int32_t alt = wurzel_;
    const std::int32_t neu = NeuerKnoten(mR, mH, halb * 2, -1);
    const Knoten& a = knoten_[static_cast<std::size_t>(alt)];
    const int quadrant = (a.mR >= mR ? 1 : 0) + (a.mH >= mH ? 2 : 0);
    knoten_[static_cast<std::size_t>(neu)].kind[quadrant] = alt;
    knoten_[static_cast<std::size_t>(neu)].anzahl = a.anzahl;
    knoten_[static_cast<std::size_t>(neu)].huelle = a.huelle;
    knoten_[static_cast<std::size_t>(alt)].eltern = neu;
    wurzel_ = neu;
  }
}

void BoxBaum::Zaehle(std::int32_t knoten, std::int32_t delta) {
  for (std::int32_t k = knoten; k >= 0; k = knoten_[static_cast<std::size_t>(k)].eltern)
    knoten_[static_cast<std::size_t>(k)].anzahl += delta;
}

void BoxBaum::Einfuegen(std::int32_t id, const TBox& b) {
  Entfernen(id);
  const auto i = static_cast<std::size_t>(id - 1);
  if (i >= box_.size()) {
    const std::size_t n = std::max(i + 1, box_.size() * 3 / 2 + 16);
    box_.resize(n);
    knotenVon_.resize(n, -1);
  }
  box_[i] = b;
  if (!std::isfinite(b.RechtsMin) || !std::isfinite(b.RechtsMax) || !std::isfinite(b.HochMin) ||
      !std::isfinite(b.HochMax))
    return;
  if (std::max({std::fabs(b.RechtsMin), std::fabs(b.RechtsMax), std::fabs(b.HochMin), std::fabs(b.HochMax)}) >
      kGroessterBetrag)
    throw EFehler("Räumlicher Index: Koordinaten außerhalb des darstellbaren Bereichs (" +
                  std::to_string(b.RechtsMin) + " / " + std::to_string(b.HochMin) + ")");
  const double mR = (b.RechtsMin + b.RechtsMax) / 2;
  const double mH = (b.HochMin + b.HochMax) / 2;
  const double ausdehnung = std::max(b.RechtsMax - b.RechtsMin, b.HochMax - b.HochMin);
  if (wurzel_ < 0) {
    // A root aligned to a power of two, large enough for the first box.
    double halb = 1.0;
    while (halb < ausdehnung) halb *= 2;
    wurzel_ = NeuerKnoten(std::floor(mR / halb) * halb + halb / 2,
                          std::floor(mH / halb) * halb + halb / 2, halb / 2, -1);
  }
  Umfasse(mR, mH, ausdehnung);
  // Down to the smallest node that still holds the box, widening the hulls on the way.
  std::int32_t k = wurzel_;
  while (true) {
    Knoten& n = knoten_[static_cast<std::size_t>(k)];
    n.huelle = n.anzahl == 0 && n.huelle.RechtsMin > n.huelle.RechtsMax ? b : n.huelle.Vereinigt(b);
    ++n.anzahl;
    const double halbKind = n.halb / 2;
    if (halbKind < kKleinsteHalbe || 2 * halbKind < ausdehnung) break;
    const int quadrant = (mR >= n.mR ? 1 : 0) + (mH >= n.mH ? 2 : 0);
    std::int32_t c = n.kind[quadrant];
    if (c < 0) {
      const double cR = n.mR + ((quadrant & 1) ? halbKind : -halbKind);
      const double cH = n.mH + ((quadrant & 2) ? halbKind : -halbKind);
      c = NeuerKnoten(cR, cH, halbKind, k);
      knoten_[static_cast<std::size_t>(k)].kind[quadrant] = c;
    }
    k = c;
  }
  knoten_[static_cast<std::size_t>(k)].eintraege.push_back({id, b});
  knoten_[static_cast<std::size_t>(k)].eigene = static_cast<std::int32_t>(knoten_[static_cast<std::size_t>(k)].eintraege.size());
  knotenVon_[i] = k;
}

void BoxBaum::Entfernen(std::int32_t id) {
  if (!Enthaelt(id)) return;
  const auto i = static_cast<std::size_t>(id - 1);
  const std::int32_t k = knotenVon_[i];
  auto& e = knoten_[static_cast<std::size_t>(k)].eintraege;
  for (std::size_t j = 0; j < e.size(); ++j) {
    if (e[j].id == id) {
      e[j] = e.back();
      e.pop_back();
      break;
    }
  }
  knoten_[static_cast<std::size_t>(k)].eigene = static_cast<std::int32_t>(e.size());
  knotenVon_[i] = -1;
  Zaehle(k, -1);
}

}  // namespace parzella
