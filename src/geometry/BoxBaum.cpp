#include "geometry/BoxBaum.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>

#include "core/Fehler.h"

namespace parzella {

namespace {
// The root doubles towards each box it must hold; beyond this magnitude it would
// double into infinity and never hold it. Readers refuse such coordinates long before.
constexpr double kGroessterBetrag = 1e12;
// Boxes smaller than this share the deepest nodes; it bounds the depth of the tree.
constexpr double kKleinsteHalbe = 1.0 / 128;

// The float next to a finite f, upwards or downwards (std::nextafter without the call).
float Nachbar(float f, bool Aufwaerts) {
  if (f == 0.0f) return Aufwaerts ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
  auto bits = std::bit_cast<std::uint32_t>(f);
  if ((f > 0.0f) == Aufwaerts)
    ++bits;
  else
    --bits;
  return std::bit_cast<float>(bits);
}

// The nearest float not above v, and not below it (v finite).
float Abgerundet(double v) {
  const auto f = static_cast<float>(v);
  return static_cast<double>(f) > v ? Nachbar(f, false) : f;
}
float Aufgerundet(double v) {
  const auto f = static_cast<float>(v);
  return static_cast<double>(f) < v ? Nachbar(f, true) : f;
}
}  // namespace

BoxBaum::Huelle BoxBaum::Huelle::Von(const TBox& b) {
  Huelle h;
  h.RechtsMin = Abgerundet(b.RechtsMin);
  h.HochMin = Abgerundet(b.HochMin);
  h.RechtsMax = Aufgerundet(b.RechtsMax);
  h.HochMax = Aufgerundet(b.HochMax);
  return h;
}

void BoxBaum::Huelle::Umfasse(const Huelle& b) {
  if (Leer()) {
    *this = b;
    return;
  }
  RechtsMin = std::min(RechtsMin, b.RechtsMin);
  HochMin = std::min(HochMin, b.HochMin);
  RechtsMax = std::max(RechtsMax, b.RechtsMax);
  HochMax = std::max(HochMax, b.HochMax);
}

const TBox& BoxBaum::BoxVon(std::int32_t id) const {
  if (Enthaelt(id))
    for (const Eintrag& e : K(knotenVon_[static_cast<std::size_t>(id - 1)]).eintraege)
      if (e.id == id) return e.box;
  throw EFehler("Räumlicher Index: Satz " + std::to_string(id) + " ist nicht eingetragen");
}

void BoxBaum::Clear() {
  bloecke_.clear();
  anzahlKnoten_ = 0;
  wurzel_ = -1;
  wurzelHuelle_ = kLeer;
  knotenVon_.clear();
}

std::int32_t BoxBaum::NeuerKnoten(std::int32_t eltern) {
  if ((anzahlKnoten_ & (kBlock - 1)) == 0) bloecke_.push_back(std::make_unique<Knoten[]>(kBlock));
  const std::int32_t i = anzahlKnoten_++;
  K(i).eltern = eltern;
  return i;
}

// Grows the root until its square holds (R, H) and is as large as the box; each new root
// doubles the old one, which becomes one of its quadrants.
void BoxBaum::Umfasse(double R, double H, double Ausdehnung) {
  while (!(R >= wurzelR_ - wurzelHalb_ && R < wurzelR_ + wurzelHalb_ && H >= wurzelH_ - wurzelHalb_ &&
           H < wurzelH_ + wurzelHalb_ && 2 * wurzelHalb_ >= Ausdehnung)) {
    const double halb = wurzelHalb_;
    // The new root extends towards the point.
    const double mR = R < wurzelR_ ? wurzelR_ - halb : wurzelR_ + halb;
    const double mH = H < wurzelH_ ? wurzelH_ - halb : wurzelH_ + halb;
    const int quadrant = (wurzelR_ >= mR ? 1 : 0) + (wurzelH_ >= mH ? 2 : 0);
    const std::int32_t alt = wurzel_;
    const std::int32_t neu = NeuerKnoten(-1);
    Knoten& n = K(neu);
    Knoten& a = K(alt);
    n.kind[quadrant] = alt;
    n.geteilt = true;
    if (a.anzahl > 0) n.kindHuelle[quadrant].Umfasse(Huelle::Von(wurzelHuelle_));
    n.anzahl = a.anzahl;
    a.eltern = neu;
    wurzel_ = neu;
    wurzelR_ = mR;
    wurzelH_ = mH;
    wurzelHalb_ = halb * 2;
  }
}

// Adds delta to the counts from knoten up to the root; a subtree that becomes empty
// leaves its parent's hull list.
void BoxBaum::Zaehle(std::int32_t knoten, std::int32_t delta) {
  for (std::int32_t k = knoten; k >= 0;) {
    Knoten& n = K(k);
    n.anzahl += delta;
    const std::int32_t e = n.eltern;
    if (n.anzahl == 0) {
      if (e < 0) {
        wurzelHuelle_ = kLeer;
      } else {
        Knoten& p = K(e);
        for (int q = 0; q < 4; ++q)
          if (p.kind[q] == k) p.kindHuelle[q] = Huelle();
      }
    }
    k = e;
  }
}

void BoxBaum::Einfuegen(std::int32_t id, const TBox& b) {
  Entfernen(id);
  const auto i = static_cast<std::size_t>(id - 1);
  if (i >= knotenVon_.size()) knotenVon_.resize(std::max(i + 1, knotenVon_.size() * 3 / 2 + 16), -1);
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
    wurzel_ = NeuerKnoten(-1);
    wurzelR_ = std::floor(mR / halb) * halb + halb / 2;
    wurzelH_ = std::floor(mH / halb) * halb + halb / 2;
    wurzelHalb_ = halb / 2;
  }
  Umfasse(mR, mH, ausdehnung);
  // Down through the split nodes to the smallest one that still holds the box, or to a
  // leaf, widening the hulls on the way.
  std::int32_t k = wurzel_;
  wurzelHuelle_ = K(k).anzahl == 0 ? b : wurzelHuelle_.Vereinigt(b);
  const Huelle huelle = Huelle::Von(b);
  double kR = wurzelR_, kH = wurzelH_, halb = wurzelHalb_;  // the square of node k
  while (true) {
    ++K(k).anzahl;
    const double halbKind = halb / 2;
    if (!K(k).geteilt || halbKind < kKleinsteHalbe || 2 * halbKind < ausdehnung) break;
    const int quadrant = (mR >= kR ? 1 : 0) + (mH >= kH ? 2 : 0);
    const std::int32_t c = KindFuer(k, quadrant, huelle);
    kR += (quadrant & 1) ? halbKind : -halbKind;
    kH += (quadrant & 2) ? halbKind : -halbKind;
    halb = halbKind;
    k = c;
  }
  K(k).eintraege.push_back({id, b});
  knotenVon_[i] = k;
  if (!K(k).geteilt && K(k).eintraege.size() > kVoll) Teile(k, kR, kH, halb);
}

// The child of node k in the quadrant, made when missing, its hull widened by b.
std::int32_t BoxBaum::KindFuer(std::int32_t k, int Quadrant, const Huelle& b) {
  std::int32_t c = K(k).kind[Quadrant];
  if (c < 0) {
    c = NeuerKnoten(k);
    K(k).kind[Quadrant] = c;
  }
  Huelle& h = K(k).kindHuelle[Quadrant];
  if (K(c).anzahl == 0) h = Huelle();
  h.Umfasse(b);
  return c;
}

// Splits leaf k (square centre kR, kH, half side halb): its boxes that fit into a
// quadrant move down into it, the others stay; a quadrant that receives too many is
// split in turn. The counts of k and above do not change.
void BoxBaum::Teile(std::int32_t k, double kR, double kH, double halb) {
  K(k).geteilt = true;
  const double halbKind = halb / 2;
  if (halbKind < kKleinsteHalbe) return;
  std::vector<Eintrag> alle;
  alle.swap(K(k).eintraege);
  for (const Eintrag& e : alle) {
    const TBox& b = e.box;
    if (2 * halbKind < std::max(b.RechtsMax - b.RechtsMin, b.HochMax - b.HochMin)) {
      K(k).eintraege.push_back(e);
      continue;
    }
    const double mR = (b.RechtsMin + b.RechtsMax) / 2;
    const double mH = (b.HochMin + b.HochMax) / 2;
    const int quadrant = (mR >= kR ? 1 : 0) + (mH >= kH ? 2 : 0);
    const std::int32_t c = KindFuer(k, quadrant, Huelle::Von(b));
    ++K(c).anzahl;
    K(c).eintraege.push_back(e);
    knotenVon_[static_cast<std::size_t>(e.id - 1)] = c;
  }
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const std::int32_t c = K(k).kind[quadrant];
    if (c >= 0 && !K(c).geteilt && K(c).eintraege.size() > kVoll)
      Teile(c, kR + ((quadrant & 1) ? halbKind : -halbKind), kH + ((quadrant & 2) ? halbKind : -halbKind),
            halbKind);
  }
}

void BoxBaum::Entfernen(std::int32_t id) {
  if (!Enthaelt(id)) return;
  const auto i = static_cast<std::size_t>(id - 1);
  const std::int32_t k = knotenVon_[i];
  auto& e = K(k).eintraege;
  for (std::size_t j = 0; j < e.size(); ++j) {
    if (e[j].id == id) {
      e[j] = e.back();
      e.pop_back();
      break;
    }
  }
  knotenVon_[i] = -1;
  Zaehle(k, -1);
}

}  // namespace parzella
