// Ring formation: BildePolygon of the vector array.
//
// The network is traced into closed rings with the area on their right: at every point
// the walk takes the sharpest right turn, so a clockwise ring runs around each face
// and a counterclockwise ring around the outline of each connected part. The steps:
//   1. optional reset of sides and states,
//   2. optional split of arcs into their connected parts,
//   3. optional removal of dangling ends,
//   5. tracing (forward turn rule; a ring that stops at a fault is completed backward),
//   6. optional split of rings that visit a point twice (OpenGIS),
//   7. optional check for self-crossing rings,
//   8.-9. spatial index and true arc areas,
//  10.-12. hole rings linked to the polygons that enclose them.
//
// The tracing works on copies of the vectors (the fields it reads and changes), the
// point coordinates and the lists of vectors per point (in the order SucheOder gives
// them); the network does not change shape while rings are traced, only sides and
// states, which are written back.
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "geometry/Geometrie.h"
#include "geometry/VektorArray.h"

namespace parzella {

class RingBildung {
 public:
  RingBildung(TVektorArray& netz, TPolyArray& polys) : netz_(netz), polys_(polys) {}

  void Ausfuehren(bool ResetFlag, bool BereinigeBogen, bool OpenGIS,
                  std::uint8_t BereinigeFliegende, bool PruefeAufSchnittPunkt);

 private:
  // What tracing reads and changes of a vector: a third of the record, so that the
  // copy of a community's network stays small next to the network itself.
  struct Kante {
    std::int32_t Pkt1 = 0;
    std::int32_t Pkt2 = 0;
    std::int32_t BogenIndex = 0;
    std::int32_t Links = 0;
    std::int32_t Rechts = 0;
    std::int8_t StrukturFlag = 3;
  };

  struct Wahl {
    std::int32_t vektor = 0;  // 1-based, 0 with a fault
    std::int32_t fehler = 0;
  };

  Kante& V(std::int32_t i) { return vektoren_[static_cast<std::size_t>(i - 1)]; }
  // The coordinates of point p (0 for a number without a point).
  double R(std::int32_t p) const { return p >= 1 && p <= punkte_ ? netz_.FPunktArray->Item(p).Rechts : 0.0; }
  double H(std::int32_t p) const { return p >= 1 && p <= punkte_ ? netz_.FPunktArray->Item(p).Hoch : 0.0; }
  std::int32_t Anderes(const Kante& v, std::int32_t p) const {
    return v.Pkt1 == p ? v.Pkt2 : v.Pkt1;
  }
  // The direction (Peilung) from point p along vector w, the k-th vector at p (An(p)[k]
  // == w; -1: look it up). The turn rule at a point of n vectors asks for each of them n
  // times, once per ring through it, so at the points where it chooses (three vectors
  // or more) each is computed once.
  double Richtung(std::int32_t w, std::int32_t p, std::int32_t k) {
    const Kante& v = V(w);
    const std::int32_t fern = Anderes(v, p);
    if (p < 0 || p > maxPkt_) return Peilung(R(p), H(p), R(fern), H(fern));
    const std::int32_t anfang = richtungAnfang_[static_cast<std::size_t>(p)];
    const std::int32_t platz = richtungAnfang_[static_cast<std::size_t>(p) + 1] - anfang;
    if (k < 0 && platz > 0) {
      const AnPunkt an = An(p);
      for (std::int32_t i = 0; i < an.Anzahl() && k < 0; ++i)
        if (an[i] == w) k = i;
    }
    if (k < 0 || k >= platz) return Peilung(R(p), H(p), R(fern), H(fern));
    double& r = richtung_[static_cast<std::size_t>(anfang + k)];
    if (std::isnan(r)) r = Peilung(R(p), H(p), R(fern), H(fern));
    return r;
  }

  void LadeNetz();
  void SchreibeNetz();
  void TeileBoegen();
  void EntferneFliegende(std::uint8_t Art);
  std::int32_t GradOhneEntfernte(std::int32_t p);
  Wahl Drehregel(std::int32_t p, std::int32_t vorher, std::int32_t ankommend, bool rueckwaerts,
                 bool schliessen);
  std::int32_t Betrete(std::int32_t w, std::int32_t p, bool rueckwaerts, std::int32_t ring,
                       std::int32_t& bogen);
  void VerfolgeRinge();
  void SpeichereRing(const std::vector<TPunktTabEintrag>& eintraege, std::int32_t fehler);
  void TeileOpenGIS();
  void PruefeSchnitte();
  void FlaechenMitBoegen();
  void VerknuepfeLoecher();

  TVektorArray& netz_;
  TPolyArray& polys_;
  std::vector<Kante> vektoren_;
  std::int32_t punkte_ = 0;  // the points of the network
  // The vectors at a point, those that begin there first: the network's two lists for
  // the point, read in place.
  struct AnPunkt {
    std::pair<const PunktVektorIndex::Eintrag*, std::int32_t> von, nach;
    std::int32_t Anzahl() const { return von.second + nach.second; }
    std::int32_t operator[](std::int32_t i) const {
      return i < von.second ? von.first[i].vektor : nach.first[i - von.second].vektor;
    }
  };
  AnPunkt An(std::int32_t p) const {
    if (p < 0 || p > maxPkt_) return {};
    return {netz_.FPkt1Array.Block(p), netz_.FPkt2Array.Block(p)};
  }
  std::int32_t maxPkt_ = 0;  // the largest point number with coordinates or vectors
  // The directions along the vectors at each point of three vectors or more, in the
  // order of An(p), from richtung_[richtungAnfang_[p]] (NaN: not yet computed).
  std::vector<std::int32_t> richtungAnfang_;
  std::vector<double> richtung_;
};

void RingBildung::LadeNetz() {
  const std::int32_t n = netz_.FArrayGr;
  // Appended, not sized first: a community's network is written once, not twice.
  vektoren_.clear();
  vektoren_.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 1; i <= n; ++i) {
    const TVektorArrayVektor& v = netz_.FDatenArray.Item(i);
    vektoren_.push_back(Kante{v.Pkt1, v.Pkt2, v.BogenIndex, v.Links, v.Rechts, v.StrukturFlag});
  }
  const std::int32_t punkte = netz_.FPunktArray->ArrayGr();
  std::int32_t maxPkt = punkte;
  for (const PunktVektorIndex* index : {&netz_.FPkt1Array, &netz_.FPkt2Array})
    if (index->Anzahl() > 0) maxPkt = std::max(maxPkt, index->GroessterKey());
  punkte_ = punkte;
  maxPkt_ = maxPkt;
  richtungAnfang_.clear();
  richtungAnfang_.reserve(static_cast<std::size_t>(maxPkt) + 2);
  richtungAnfang_.push_back(0);
  for (std::int32_t p = 0; p <= maxPkt; ++p) {
    const std::int32_t grad = An(p).Anzahl();
    richtungAnfang_.push_back(richtungAnfang_.back() + (grad >= 3 ? grad : 0));
  }
  richtung_.assign(static_cast<std::size_t>(richtungAnfang_.back()), std::numeric_limits<double>::quiet_NaN());
}

void RingBildung::SchreibeNetz() {
  for (std::int32_t i = 1; i <= netz_.FArrayGr; ++i) {
    const Kante& k = vektoren_[static_cast<std::size_t>(i - 1)];
    TVektorArrayVektor& v = netz_.FDatenArray.Ref(i);
    v.Pkt1 = k.Pkt1;
    v.Pkt2 = k.Pkt2;
    v.BogenIndex = k.BogenIndex;
    v.Links = k.Links;
    v.Rechts = k.Rechts;
    v.StrukturFlag = k.StrukturFlag;
  }
  // The copies of the vectors and their directions go now, before the rings' indexes
  // are built.
  std::vector<Kante>().swap(vektoren_);
  std::vector<double>().swap(richtung_);
  std::vector<std::int32_t>().swap(richtungAnfang_);
}

// Each connected chain of chords of one arc gets its own copy of the arc record, with
// the larger-than-half flag recomputed from the chain's two ends.
void RingBildung::TeileBoegen() {
  TBogenTab& boegen = netz_.FBogenTab;
  if (boegen.NumItems() == 0) return;
  const auto n = static_cast<std::int32_t>(vektoren_.size());
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::int32_t alt = std::abs(V(i).BogenIndex);
    if (alt == 0 || alt > boegen.NumItems() || boegen.Item(alt).Bereinigt) continue;
    TBogenTabEintrag kopie = boegen.Item(alt);
    const std::int32_t neu = boegen.NumItems() + 1;
    auto setze = [&](Kante& v) { v.BogenIndex = v.BogenIndex < 0 ? -neu : neu; };
    setze(V(i));
    auto laufe = [&](std::int32_t p) {
      std::int32_t aktuell = i;
      while (true) {
        const AnPunkt an = An(p);
        if (an.Anzahl() != 2) return p;
        const std::int32_t x = an[0];
        const std::int32_t y = an[1];
        const std::int32_t w = x == aktuell ? y : x;
        if (w == aktuell || std::abs(V(w).BogenIndex) != alt) return p;
        setze(V(w));
        p = Anderes(V(w), p);
        aktuell = w;
      }
    };
    const std::int32_t e1 = laufe(V(i).Pkt1);
    const std::int32_t e2 = laufe(V(i).Pkt2);
    const double c = KreuzProdukt(kopie.RechtsM, kopie.HochM, R(e1), H(e1), R(e2), H(e2));
    kopie.GreaterThanPi = (c < 0 && kopie.Normal > 0) || (c > 0 && kopie.Normal < 0);
    kopie.Bereinigt = true;
    boegen.Insert(kopie);
  }
}

std::int32_t RingBildung::GradOhneEntfernte(std::int32_t p) {
  std::int32_t n = 0;
  const AnPunkt an = An(p);
  for (std::int32_t k = 0; k < an.Anzahl(); ++k)
    if (V(an[k]).StrukturFlag >= 0) ++n;
  return n;
}

// 1: every segment that ends at a point of degree one is taken out (one group number
// per segment). 2: whole dangling chains are taken out, pass after pass.
void RingBildung::EntferneFliegende(std::uint8_t Art) {
  const std::int32_t punkte = maxPkt_ + 1;
  std::int32_t gruppe = -2;
  if (Art == 1) {
    for (std::int32_t p = 1; p < punkte; ++p) {
      const AnPunkt an = An(p);
      if (an.Anzahl() != 1) continue;
      Kante& v = V(an[0]);
      if (v.StrukturFlag < 0) continue;
      v.StrukturFlag = -1;
      v.Links = v.Rechts = gruppe--;
    }
    return;
  }
  if (Art != 2) return;
  bool entfernt = true;
  while (entfernt) {
    entfernt = false;
    for (std::int32_t p = 1; p < punkte; ++p) {
      if (GradOhneEntfernte(p) != 1) continue;
      const std::int32_t g = gruppe--;
      std::int32_t q = p;
      while (GradOhneEntfernte(q) == 1) {
        std::int32_t w = 0;
        const AnPunkt an = An(q);
        for (std::int32_t k = 0; k < an.Anzahl(); ++k)
          if (V(an[k]).StrukturFlag >= 0) w = an[k];
        Kante& v = V(w);
        v.StrukturFlag = -1;
        v.Links = v.Rechts = g;
        entfernt = true;
        q = Anderes(v, q);
      }
    }
  }
}

// The turn rule at point p, arrived from point vorher along vector ankommend: forward
// the sharpest right turn, backward (completing a broken ring) the sharpest left turn.
// In closing mode every vector at the point competes, whatever sides it has left.
RingBildung::Wahl RingBildung::Drehregel(std::int32_t p, std::int32_t vorher,
                                         std::int32_t ankommend, bool rueckwaerts,
                                         bool schliessen) {
  const AnPunkt an = An(p);
  std::int32_t anzahl = 0;
  std::int32_t andere = 0;
  for (std::int32_t k = 0; k < an.Anzahl(); ++k) {
    const std::int32_t w = an[k];
    if (V(w).StrukturFlag < 0) continue;
    ++anzahl;
    if (w != ankommend && andere == 0) andere = w;
  }
  if (anzahl == 0) return {0, PolyFehlerKeinWeg};
  if (anzahl == 1) return {0, PolyFehlerOffenesEnde};
  if (anzahl == 2) return andere != 0 ? Wahl{andere, 0} : Wahl{0, PolyFehlerKeinWeg};
  auto kandidat = [&](std::int32_t w) {
    const std::int8_t f = V(w).StrukturFlag;
    return w != ankommend && f >= 0 && (schliessen || f != 0);
  };
  // The directions are compared without trigonometry. Only where two of them, or one
  // and the way back to the previous point, are too close for that to stand for the
  // bearings do the bearings decide, as they always did.
  TDrehwahl wahl(Peilung(R(p), H(p), R(vorher), H(vorher)), rueckwaerts, 4.0);
  for (std::int32_t k = 0; k < an.Anzahl(); ++k)
    if (kandidat(an[k])) wahl.Pruefe(an[k], Richtung(an[k], p, k));
  std::int32_t bester = wahl.Bester();
  if (bester != 0 && !wahl.Eindeutig()) {
    TDrehwahl genau(Richtungswinkel(R(p), H(p), R(vorher), H(vorher)), rueckwaerts, 360.0);
    for (std::int32_t k = 0; k < an.Anzahl(); ++k) {
      const std::int32_t w = an[k];
      if (!kandidat(w)) continue;
      const std::int32_t fern = Anderes(V(w), p);
      genau.Pruefe(w, Richtungswinkel(R(p), H(p), R(fern), H(fern)));
    }
    bester = genau.Bester();
  }
  if (bester == 0) return {0, PolyFehlerKeinWeg};
  return {bester, 0};
}

// Walks vector w away from p when the side the ring needs is still open. Forward
// tracing keeps the area on the right: along the vector that is its right side, against
// it its left. Backward tracing keeps it on the left. Returns the far point, or 0.
std::int32_t RingBildung::Betrete(std::int32_t w, std::int32_t p, bool rueckwaerts,
                                  std::int32_t ring, std::int32_t& bogen) {
  Kante& v = V(w);
  if (v.StrukturFlag <= 0) return 0;
  const bool vorwaerts = v.Pkt1 == p;
  if (!vorwaerts && v.Pkt2 != p) return 0;
  const bool rechteSeite = vorwaerts != rueckwaerts;
  const std::int8_t bit = rechteSeite ? 2 : 1;
  if ((v.StrukturFlag & bit) == 0) return 0;
  v.StrukturFlag = static_cast<std::int8_t>(v.StrukturFlag & ~bit);
  if (rechteSeite)
    v.Rechts = ring;
  else
    v.Links = ring;
  // The arc value belongs to the segment in the ring's final order; a backward walk
  // puts its points in front, so its direction is the reverse of the walk.
  bogen = (vorwaerts != rueckwaerts) ? v.BogenIndex : -v.BogenIndex;
  return vorwaerts ? v.Pkt2 : v.Pkt1;
}

void RingBildung::SpeichereRing(const std::vector<TPunktTabEintrag>& eintraege,
                                std::int32_t fehler) {
  TArray<TPunktTabEintrag>& tab = polys_.PunktTab();
  TPolyArrayPoly p;
  p.Anfang = tab.NumItems() + 1;
  for (const TPunktTabEintrag& e : eintraege) tab.Insert(e);
  p.Ende = tab.NumItems();
  // Box and shoelace sum relative to the first point, 2A = sum R(i-1) (H(i) - H(i-2)).
  const std::int32_t o = eintraege.front().Punkt;
  double summe = 0.0, vorR = 0.0, vorH = 0.0, vorvorH = 0.0;
  std::size_t n = 0;
  for (const TPunktTabEintrag& e : eintraege) {
    const double r = R(e.Punkt), h = H(e.Punkt);
    p.RechtsMin = std::min(p.RechtsMin, r);
    p.RechtsMax = std::max(p.RechtsMax, r);
    p.HochMin = std::min(p.HochMin, h);
    p.HochMax = std::max(p.HochMax, h);
    const double dR = r - R(o), dH = h - H(o);
    if (n >= 2) summe += vorR * (dH - vorvorH);
    vorvorH = vorH;
    vorR = dR;
    vorH = dH;
    ++n;
    p.HatArc = p.HatArc || e.Bogen != 0;
  }
  const double flaeche = summe / 2.0;
  p.Flaeche = std::abs(flaeche);
  if (fehler != 0) {
    p.LochIndex = fehler;
    polys_.SetFehler(1);
  } else {
    p.LochIndex = flaeche <= 0 ? 0 : PolyLoch;
  }
  p.MutterIndex = -1;
  p.UserFlag = -1;
  p.GeomMod = false;
  polys_.InsertItem(p);
}

void RingBildung::VerfolgeRinge() {
  const auto n = static_cast<std::int32_t>(vektoren_.size());
  std::vector<TPunktTabEintrag> ring;
  std::vector<TPunktTabEintrag> davor;
  for (std::int32_t s = 1; s <= n;) {
    if (V(s).StrukturFlag <= 0) {
      ++s;
      continue;
    }
    // The ring gets the next index of the polygon array; sides refer to it.
    const std::int32_t nummer = polys_.ArrayGr() + 1;
    Kante& sv = V(s);
    std::int32_t startPkt = 0, zweiter = 0, bogen = 0;
    if (sv.StrukturFlag == 3 || sv.StrukturFlag == 2) {
      startPkt = sv.Pkt1;
      zweiter = sv.Pkt2;
      sv.Rechts = nummer;
      sv.StrukturFlag = sv.StrukturFlag == 3 ? 1 : 0;
      bogen = sv.BogenIndex;
    } else {
      startPkt = sv.Pkt2;
      zweiter = sv.Pkt1;
      sv.Links = nummer;
      sv.StrukturFlag = 0;
      bogen = -sv.BogenIndex;
    }
    ring.clear();
    ring.push_back({startPkt, bogen});
    ring.push_back({zweiter, 0});
    std::int32_t vorher = startPkt, aktuell = zweiter, ankommend = s;
    std::int32_t fehler = 0;
    while (true) {
      const bool schliessen = aktuell == startPkt;
      const Wahl w = Drehregel(aktuell, vorher, ankommend, false, schliessen);
      std::int32_t fern = 0;
      if (w.vektor != 0) fern = Betrete(w.vektor, aktuell, false, nummer, bogen);
      if (fern == 0) {
        if (schliessen) break;  // closed
        fehler = w.vektor != 0 ? PolyFehlerKeinWeg : w.fehler;
        break;
      }
      ring.back().Bogen = bogen;
      ring.push_back({fern, 0});
      const Kante& v = V(w.vektor);
      if (v.Links == v.Rechts) {
        fehler = PolyFehlerBeidseitig;
        break;
      }
      vorher = aktuell;
      aktuell = fern;
      ankommend = w.vektor;
    }
    if (fehler != 0) {
      // Complete the broken ring backward from its start, the area on the left.
      davor.clear();
      const std::int32_t ziel = ring.back().Punkt;
      vorher = zweiter;
      aktuell = startPkt;
      ankommend = s;
      while (true) {
        const Wahl w = Drehregel(aktuell, vorher, ankommend, true, false);
        if (w.vektor == 0) break;
        const std::int32_t fern = Betrete(w.vektor, aktuell, true, nummer, bogen);
        if (fern == 0) break;
        davor.push_back({fern, bogen});
        if (fern == ziel) break;
        vorher = aktuell;
        aktuell = fern;
        ankommend = w.vektor;
      }
      if (!davor.empty()) ring.insert(ring.begin(), davor.rbegin(), davor.rend());
    }
    SpeichereRing(ring, fehler);
  }
}

// A closed ring that passes a point twice is cut there into two rings: the loop between
// the two visits stays, the rest becomes a new ring. Repeats until no point repeats.
void RingBildung::TeileOpenGIS() {
  TArray<TPunktTabEintrag>& tab = polys_.PunktTab();
  // The first entry of each point in the ring at hand: per point number, valid when its
  // stamp is the ring's (so a ring costs its own length, not the size of the largest
  // ring before it); numbers outside the network's points go to a map.
  const auto punkte = static_cast<std::size_t>(maxPkt_) + 1;
  std::vector<std::int32_t> stempel(punkte, 0), erster(punkte, 0);
  std::int32_t ring = 0;
  std::unordered_map<std::int32_t, std::int32_t> sonst;
  auto erstesVon = [&](std::int32_t pkt, std::int32_t e) -> std::pair<std::int32_t*, bool> {
    if (pkt >= 0 && static_cast<std::size_t>(pkt) < stempel.size()) {
      const auto p = static_cast<std::size_t>(pkt);
      if (stempel[p] == ring) return {&erster[p], false};
      stempel[p] = ring;
      erster[p] = e;
      return {&erster[p], true};
    }
    const auto [it, neu] = sonst.try_emplace(pkt, e);
    return {&it->second, neu};
  };
  for (std::int32_t k = 1; k <= polys_.ArrayGr(); ++k) {
    while (true) {
      TPolyArrayPoly alt = polys_.Item(k);
      if (alt.LochIndex <= PolyFehlerKeinWeg) break;
      // j: the first entry (at most Ende - 3) whose point comes again, i: where it does
      // first (at most Ende - 1).
      ++ring;
      if (!sonst.empty()) sonst.clear();
      std::int32_t j = 0, i = 0;
      for (std::int32_t e = alt.Anfang; e <= alt.Ende - 1; ++e) {
        const std::int32_t pkt = tab.Item(e).Punkt;
        const auto [zeiger, neu] = erstesVon(pkt, e);
        if (neu) continue;
        const std::int32_t f = *zeiger;
        if (f > alt.Ende - 3 || f < 0) continue;
        if (j == 0 || f < j) {
          j = f;
          i = e;
        }
        *zeiger = -f;  // later visits of this point do not matter
      }
      if (j == 0) break;
      TPolyArrayPoly teil;
      teil.Anfang = tab.NumItems() + 1;
      for (std::int32_t e = alt.Anfang; e <= j; ++e) tab.Insert(tab.Item(e));
      tab.Ref(tab.NumItems()).Bogen = tab.Item(i).Bogen;
      for (std::int32_t e = i + 1; e <= alt.Ende; ++e) tab.Insert(tab.Item(e));
      teil.Ende = tab.NumItems();
      tab.Ref(i).Bogen = 0;
      alt.Anfang = j;
      alt.Ende = i;
      auto neuBerechnen = [&](TPolyArrayPoly& p) {
        const double a = polys_.BerechneFlaecheDrehung(p.Anfang, p.Ende, true);
        p.Flaeche = std::abs(a);
        p.LochIndex = a < 0 ? 0 : PolyLoch;
        p.HatArc = false;
        for (std::int32_t e = p.Anfang; e <= p.Ende && !p.HatArc; ++e) p.HatArc = tab.Item(e).Bogen != 0;
        polys_.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
        p.MutterIndex = -1;
        p.UserFlag = -1;
      };
      neuBerechnen(teil);
      neuBerechnen(alt);
      polys_.SetItem(alt, k);
      polys_.InsertItem(teil);
    }
  }
}

void RingBildung::PruefeSchnitte() {
  for (std::int32_t k = 1; k <= polys_.ArrayGr(); ++k) {
    const TPolyArrayPoly& p = polys_.Item(k);
    if (p.LochIndex <= PolyFehlerKeinWeg) continue;
    double r = 0.0, h = 0.0;
    if (polys_.InnererSchnittpunkt(k, r, h)) {
      TPolyArrayPoly q = p;
      q.LochIndex = PolyFehlerBeidseitig;
      polys_.SetItem(q, k);
      polys_.SetFehler(1);
    }
  }
}

// Rings with arcs start at an arc end (so that no arc run wraps around the start), and
// their areas take the true circular segments.
void RingBildung::FlaechenMitBoegen() {
  const TArray<TPunktTabEintrag>& tab = polys_.PunktTab();
  for (std::int32_t k = 1; k <= polys_.ArrayGr(); ++k) {
    const TPolyArrayPoly p = polys_.Item(k);
    if (p.LochIndex <= PolyFehlerKeinWeg || !p.HatArc) continue;
    if (tab.Item(p.Anfang).Bogen != 0 && p.Ende - 1 >= p.Anfang) {
      const std::int32_t letzter = tab.Item(p.Ende - 1).Bogen;
      std::int32_t anzahl = 0;
      for (std::int32_t e = p.Anfang; e < p.Ende && tab.Item(e).Bogen == letzter; ++e) ++anzahl;
      polys_.DrehePoly(k, anzahl);
    }
    polys_.SetzeFlaecheNurObjekt(k);
  }
}

void RingBildung::VerknuepfeLoecher() {
  const TPolyArray::TBaender baender(polys_);
  const TArray<TPunktTabEintrag>& tab = polys_.PunktTab();
  const double grenze = 2 * netz_.FSnapToleranz;
  for (std::int32_t k = 1; k <= polys_.ArrayGr(); ++k) {
    const TPolyArrayPoly p = polys_.Item(k);
    if (p.LochIndex != PolyLoch || p.MutterIndex != -1 || p.Ende <= p.Anfang) continue;
    // The midpoint of the first segment that rises in easting or northing by more than
    // the snap width, else of the last segment.
    std::int32_t e = p.Anfang;
    for (; e < p.Ende - 1; ++e) {
      const std::int32_t a = tab.Item(e).Punkt, b = tab.Item(e + 1).Punkt;
      if (R(b) - R(a) > grenze || H(b) - H(a) > grenze) break;
    }
    const std::int32_t a = tab.Item(e).Punkt, b = tab.Item(e + 1).Punkt;
    std::int32_t mutter = polys_.Suche((R(a) + R(b)) / 2, (H(a) + H(b)) / 2, false);
    if (mutter < 0 && p.Anfang + 2 <= p.Ende) {
      const std::int32_t c = tab.Item(p.Anfang + 2).Punkt;
      mutter = polys_.Suche(R(c), H(c), false);
    }
    TPolyArrayPoly q = p;
    q.MutterIndex = mutter < 0 ? -1 : mutter;
    polys_.SetItem(q, k);
  }
  std::unordered_map<std::int32_t, std::int32_t> letzte;
  for (std::int32_t k = 1; k <= polys_.ArrayGr(); ++k) {
    const TPolyArrayPoly p = polys_.Item(k);
    if (p.LochIndex != PolyLoch || p.MutterIndex <= 0) continue;
    TPolyArrayPoly m = polys_.Item(p.MutterIndex);
    m.Flaeche -= p.Flaeche;
    polys_.SetItem(m, p.MutterIndex);
    polys_.HaengeLochAn(p.MutterIndex, k, &letzte);
  }
}

void RingBildung::Ausfuehren(bool ResetFlag, bool BereinigeBogen, bool OpenGIS,
                             std::uint8_t BereinigeFliegende, bool PruefeAufSchnittPunkt) {
  polys_.SetSpatialIndex(false);
  LadeNetz();
  if (ResetFlag)
    for (Kante& v : vektoren_) {
      v.Links = v.Rechts = 0;
      v.StrukturFlag = v.Pkt1 == v.Pkt2 ? -1 : 3;
    }
  if (BereinigeBogen) TeileBoegen();
  EntferneFliegende(BereinigeFliegende);
  polys_.SetFehler(0);
  polys_.SetIstBereinigt(false);
  polys_.SetPunktArray(netz_.FPunktArray);
  polys_.SetBogenTab(&netz_.FBogenTab);
  VerfolgeRinge();
  SchreibeNetz();
  if (OpenGIS) TeileOpenGIS();
  if (PruefeAufSchnittPunkt) PruefeSchnitte();
  polys_.BuildSpatialIndex();
  FlaechenMitBoegen();
  VerknuepfeLoecher();
  polys_.SetIstBereinigt(true);
}

void TVektorArray::BildePolygon(TPolyArray* PolyArray, bool ResetFlag, bool BereinigeBogen,
                                bool OpenGIS, std::uint8_t BereinigeFliegende,
                                bool PruefeAufSchnittPunkt) {
  if (PolyArray == nullptr) return;
  if (FPunktArray == nullptr) throw EFehler("Dem Vektorarray ist kein Punktarray zugeordnet!");
  FPolyArray = PolyArray;
  RingBildung(*this, *PolyArray)
      .Ausfuehren(ResetFlag, BereinigeBogen, OpenGIS, BereinigeFliegende, PruefeAufSchnittPunkt);
}

}  // namespace parzella
