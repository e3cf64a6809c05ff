/*
 * Implements the hash grid. An open-addressing table maps a packed cell key to the first point
 * number in that cell, and per-point arrays chain the cell's remaining points and mark which
 * points are filed. Einfuegen finds or creates the cell's slot through KopfRef and pushes the
 * point onto the list head. Entfernen walks the same chain to unlink the point.
 */
#include "geometry/PunktRaster.h"

#include <algorithm>

namespace parzella {

namespace {
// Spreads the key's bits so that neighbouring cells, whose keys differ only slightly, land on
// scattered slots; callers mask the result, so the table size must stay a power of two.
std::size_t Mische(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}
}  // namespace

void PunktRaster::Clear() {
  plaetze_.clear();
  belegteZellen_ = 0;
  naechster_.clear();
  drin_.clear();
  belegt_ = 0;
}

std::int32_t PunktRaster::Kopf(std::uint64_t s) const {
  if (plaetze_.empty()) return 0;
  const std::size_t maske = plaetze_.size() - 1;
  // The loop ends because the table is kept at most half full, so some free slot always stops the
  // probe.
  for (std::size_t i = Mische(s) & maske;; i = (i + 1) & maske) {
    const Platz& p = plaetze_[i];
    if (!p.benutzt()) return 0;
    if (p.schluessel() == s) return p.kopf;
  }
}

void PunktRaster::Wachse() {
  const std::size_t neu = plaetze_.empty() ? 1024 : plaetze_.size() * 2;
  std::vector<Platz> n(neu);
  for (const Platz& p : plaetze_) {
    if (!p.benutzt()) continue;
    std::size_t j = Mische(p.schluessel()) & (neu - 1);
    while (n[j].benutzt()) j = (j + 1) & (neu - 1);
    n[j] = p;
  }
  plaetze_.swap(n);
}

// Cells are never removed from the table; an emptied cell keeps its key with an empty
// list, which keeps the probing simple.
std::int32_t& PunktRaster::KopfRef(std::uint64_t s) {
  // Grows before adding: with 1024 slots, the 513th cell triggers doubling (513 * 2 = 1026 >
  // 1024).
  if ((belegteZellen_ + 1) * 2 > plaetze_.size()) Wachse();
  const std::size_t maske = plaetze_.size() - 1;
  std::size_t i = Mische(s) & maske;
  while (plaetze_[i].benutzt() && plaetze_[i].schluessel() != s) i = (i + 1) & maske;
  Platz& p = plaetze_[i];
  if (!p.benutzt()) {
    p.oben = static_cast<std::uint32_t>(s >> 32);
    p.unten = static_cast<std::uint32_t>(s);
    p.kopf = 0;
    ++belegteZellen_;
  }
  return p.kopf;
}

void PunktRaster::Einfuegen(std::int32_t id, double R, double H) {
  // Point numbers start at 1 because 0 marks the end of a list.
  const auto i = static_cast<std::size_t>(id - 1);
  if (i >= naechster_.size()) {
    // Reserved first: a plain resize would double the room.
    const std::size_t neu = std::max(i + 1, naechster_.size() * 3 / 2 + 16);
    naechster_.reserve(neu);
    naechster_.resize(neu, 0);
    drin_.reserve(neu);
    drin_.resize(neu, 0);
  }
  // A point already filed is ignored, even if new coordinates are given.
  if (drin_[i]) return;
  std::int32_t& kopf = KopfRef(Schluessel(Zahl(R), Zahl(H)));
  naechster_[i] = kopf;
  kopf = id;
  drin_[i] = 1;
  ++belegt_;
}

void PunktRaster::Entfernen(std::int32_t id, double R, double H) {
  const auto i = static_cast<std::size_t>(id - 1);
  // R and H must give the same cell as at insertion; otherwise the point is not found and stays
  // filed.
  if (i >= drin_.size() || !drin_[i]) return;
  std::int32_t* p = &KopfRef(Schluessel(Zahl(R), Zahl(H)));
  while (*p != 0 && *p != id) p = &naechster_[static_cast<std::size_t>(*p - 1)];
  if (*p == id) {
    *p = naechster_[i];
    drin_[i] = 0;
    --belegt_;
  }
}

}  // namespace parzella
