#include "geometry/PolyArray.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "core/Fehler.h"
#include "geometry/Geometrie.h"

namespace parzella {

namespace {
bool IstNormal(const TPolyArrayPoly& p) { return p.LochIndex >= 0; }
bool IstGeschlossen(const TPolyArrayPoly& p) { return p.LochIndex > PolyFehlerKeinWeg; }
TBox BoxVon(const TPolyArrayPoly& p) { return {p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax}; }
}  // namespace

TPolyArray::TPolyArray(std::int32_t BlockSize)
    : TStrukturArray(BlockSize), FRechtsIndexArray(BlockSize), FPunktTab(6 * BlockSize) {}

const TPunktArrayPunkt& TPolyArray::Punkt(std::int32_t Eintrag) const {
  if (FPunktArray == nullptr) throw EFehler("Dem Polygonarray ist kein Punktarray zugeordnet!");
  return FPunktArray->Item(FPunktTab.Item(Eintrag).Punkt);
}

void TPolyArray::Clear() {
  TStrukturArray::Clear();
  FPunktTab.Clear();
  if (FBogenTab != nullptr) FBogenTab->Clear();
  if (FPunktArray != nullptr) FPunktArray->Clear();
  FRechtsIndexArray.Clear();
  FBaum.Clear();
  FIndexFrisch = false;
  FIndexFrei = false;
  FSuchstand = Suchstand::Keiner;
}

std::int32_t TPolyArray::InsertItem(const TPolyArrayPoly& Poly) {
  BaueIndexWennFrei();
  FIndexFrisch = false;
  FDatenArray.Insert(Poly);
  FArrayGr = FDatenArray.NumItems();
  if (FSpatialIndex) {
    FRechtsIndexArray.EinfuegenSortiert(FArrayGr, Poly.RechtsMax);
    FBaum.Einfuegen(FArrayGr, BoxVon(Poly));
  }
  if (Poly.RechtsMin <= Poly.RechtsMax) {
    ErweitereBox(Poly.RechtsMin, Poly.HochMin);
    ErweitereBox(Poly.RechtsMax, Poly.HochMax);
  }
  FSuchstand = Suchstand::Keiner;
  LoescheErgebnisArray();
  return FArrayGr;
}

void TPolyArray::SetItem(const TPolyArrayPoly& Poly, std::int32_t Index) {
  if (Index < 1 || Index > FArrayGr) return;
  {
    // A changed box or easting key leaves the index with the old ones (see below), and
    // a fresh build would differ: a given-back index is built before the change.
    const TPolyArrayPoly& alt = FDatenArray.Item(Index);
    if (alt.RechtsMin != Poly.RechtsMin || alt.HochMin != Poly.HochMin || alt.RechtsMax != Poly.RechtsMax ||
        alt.HochMax != Poly.HochMax) {
      BaueIndexWennFrei();
      FIndexFrisch = false;
    }
  }
  if (Poly.RechtsMin <= Poly.RechtsMax) {
    ErweitereBox(Poly.RechtsMin, Poly.HochMin);
    ErweitereBox(Poly.RechtsMax, Poly.HochMax);
  }
  // The index keeps the polygon's old key; the tree keeps a box that covers the old and
  // the new one, so the candidate filter (which reads the record) still sees it.
  if (FBaum.Enthaelt(Index)) {
    const TBox alt = FBaum.BoxVon(Index);
    const TBox neu = BoxVon(Poly);
    if (neu.RechtsMin <= neu.RechtsMax) {
      const TBox beide = alt.Vereinigt(neu);
      if (beide.RechtsMin != alt.RechtsMin || beide.RechtsMax != alt.RechtsMax ||
          beide.HochMin != alt.HochMin || beide.HochMax != alt.HochMax)
        FBaum.Einfuegen(Index, beide);
    }
  }
  FDatenArray.SetItem(Poly, Index);
}

void TPolyArray::BerechneMBR(std::int32_t Anfang, std::int32_t Ende, double& RechtsMin,
                             double& HochMin, double& RechtsMax, double& HochMax) const {
  RechtsMin = HochMin = kLeer;
  RechtsMax = HochMax = -kLeer;
  for (std::int32_t e = Anfang; e <= Ende - 1; ++e) {
    const TPunktArrayPunkt& p = Punkt(e);
    RechtsMin = std::min(RechtsMin, p.Rechts);
    RechtsMax = std::max(RechtsMax, p.Rechts);
    HochMin = std::min(HochMin, p.Hoch);
    HochMax = std::max(HochMax, p.Hoch);
  }
}

void TPolyArray::SetzeArrayMBR() {
  LeereBox();
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    const TPolyArrayPoly& p = FDatenArray.Item(i);
    if (p.RechtsMin > p.RechtsMax) continue;
    ErweitereBox(p.RechtsMin, p.HochMin);
    ErweitereBox(p.RechtsMax, p.HochMax);
  }
}

// Shoelace sum relative to the first point, 2A = sum of dR(i-1) x (dH(i) - dH(i-2)).
// An arc run (consecutive entries with one arc value) is replaced by its chord from its
// start S to its end E, and the circular segment between chord and arc is kept apart:
// added for arcs that turn against the ring, taken off for those that turn with it.
// An arc beyond a half circle puts its centre into the polygon between S and E and
// counts the whole sector, which then covers the rest.
double TPolyArray::BerechneFlaecheDrehung(std::int32_t Anfang, std::int32_t Ende,
                                          bool DoKreisbogen) const {
  if (Ende <= Anfang) return 0.0;
  const TPunktArrayPunkt& o = Punkt(Anfang);
  const double oR = o.Rechts;
  const double oH = o.Hoch;
  double summe = 0.0;
  double vorR = 0.0, vorH = 0.0, vorvorH = 0.0;
  std::int32_t anzahl = 0;
  auto ecke = [&](double R, double H) {
    const double dR = R - oR;
    const double dH = H - oH;
    if (anzahl >= 2) summe += vorR * (dH - vorvorH);
    vorvorH = vorH;
    vorR = dR;
    vorH = dH;
    ++anzahl;
  };
  double gegenUhr = 0.0;  // P
  double imUhr = 0.0;     // Q
  std::int32_t e = Anfang;
  while (e <= Ende) {
    const TPunktArrayPunkt& p = Punkt(e);
    ecke(p.Rechts, p.Hoch);
    const std::int32_t b = FPunktTab.Item(e).Bogen;
    if (!DoKreisbogen || b == 0 || e >= Ende || FBogenTab == nullptr ||
        std::abs(b) > FBogenTab->NumItems()) {
      ++e;
      continue;
    }
    std::int32_t f = e + 1;
    while (f < Ende && FPunktTab.Item(f).Bogen == b) ++f;
    const TBogenTabEintrag& bogen = FBogenTab->Item(std::abs(b));
    const TPunktArrayPunkt& ende = Punkt(f);
    const double c = Strecke(p.Rechts, p.Hoch, ende.Rechts, ende.Hoch) / 2.0;
    const double r = bogen.Radius;
    double w = c >= r ? std::numbers::pi : 2.0 * std::asin(c / r);
    if (bogen.GreaterThanPi) w = 2.0 * std::numbers::pi - w;
    double segment = r * r * w / 2.0;
    if (w > std::numbers::pi)
      ecke(bogen.RechtsM, bogen.HochM);
    else if (w < std::numbers::pi && !IstGleich(c, r))
      segment -= c * std::sqrt(r * r - c * c);
    const int sinn = b < 0 ? -bogen.Normal : bogen.Normal;
    if (sinn <= 0)
      imUhr += segment;
    else
      gegenUhr += segment;
    e = f;
  }
  double b = std::abs(summe) / 2.0;
  if (summe < 0) {
    b = b + imUhr - gegenUhr;
    return -b;
  }
  return b - imUhr + gegenUhr;
}

double TPolyArray::BerechneFlaeche(std::int32_t Anfang, std::int32_t Ende,
                                   bool DoKreisbogen) const {
  return std::abs(BerechneFlaecheDrehung(Anfang, Ende, DoKreisbogen));
}

void TPolyArray::SetzeFlaecheNurObjekt(std::int32_t PolyIndex) {
  TPolyArrayPoly& p = FDatenArray.Ref(PolyIndex);
  p.Flaeche = BerechneFlaeche(p.Anfang, p.Ende, true);
}

void TPolyArray::SetzeFlaeche(bool DoKreisbogen) {
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    TPolyArrayPoly& p = FDatenArray.Ref(i);
    p.Flaeche = BerechneFlaeche(p.Anfang, p.Ende, DoKreisbogen);
  }
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    const TPolyArrayPoly p = FDatenArray.Item(i);
    if (p.LochIndex <= 0) continue;
    double flaeche = p.Flaeche;
    std::int32_t h = p.LochIndex;
    for (std::int32_t schritte = 0; h >= 1 && h <= FArrayGr && schritte < FArrayGr; ++schritte) {
      const TPolyArrayPoly& loch = FDatenArray.Item(h);
      flaeche -= loch.Flaeche;
      if (loch.LochIndex >= 0 || loch.LochIndex == PolyLoch) break;
      h = -loch.LochIndex;
    }
    FDatenArray.Ref(i).Flaeche = flaeche;
  }
}

// Reverses entries Anfang..Ende. The arc value of a segment sits on its first entry, so
// after the reversal each entry takes the negated value of its successor.
void TPolyArray::AendereDrehrichtung(std::int32_t Anfang, std::int32_t Ende, bool HatArc) {
  for (std::int32_t a = Anfang, b = Ende; a < b; ++a, --b) {
    const TPunktTabEintrag x = FPunktTab.Item(a);
    FPunktTab.SetItem(FPunktTab.Item(b), a);
    FPunktTab.SetItem(x, b);
  }
  if (!HatArc) return;
  for (std::int32_t e = Anfang; e < Ende; ++e)
    FPunktTab.Ref(e).Bogen = -FPunktTab.Item(e + 1).Bogen;
  if (Ende >= Anfang) FPunktTab.Ref(Ende).Bogen = 0;
}

void TPolyArray::DrehePoly(std::int32_t Index, std::int32_t Anzahl) {
  if (Anzahl <= 0) return;
  TPolyArrayPoly p = FDatenArray.Item(Index);
  const std::int32_t laenge = p.Ende - p.Anfang;
  if (laenge <= 0) return;
  Anzahl %= laenge;
  if (Anzahl == 0) return;
  const std::int32_t neuAnfang = FPunktTab.NumItems() + 1;
  for (std::int32_t e = p.Anfang + Anzahl; e <= p.Ende - 1; ++e) FPunktTab.Insert(FPunktTab.Item(e));
  for (std::int32_t e = p.Anfang; e <= p.Anfang + Anzahl - 1; ++e) FPunktTab.Insert(FPunktTab.Item(e));
  TPunktTabEintrag schluss = FPunktTab.Item(neuAnfang);
  schluss.Bogen = 0;
  FPunktTab.Insert(schluss);
  p.Anfang = neuAnfang;
  p.Ende = FPunktTab.NumItems();
  FDatenArray.SetItem(p, Index);
}

bool TPolyArray::ReduziereBoegen(std::int32_t PolyIndex) {
  TPolyArrayPoly p = FDatenArray.Item(PolyIndex);
  std::vector<std::int32_t> einzelne;
  for (std::int32_t e = p.Anfang; e <= p.Ende; ++e) {
    const std::int32_t b = FPunktTab.Item(e).Bogen;
    if (b == 0) continue;
    const bool allein = (e == p.Anfang || FPunktTab.Item(e - 1).Bogen != b) &&
                        (e == p.Ende || FPunktTab.Item(e + 1).Bogen != b);
    if (allein) einzelne.push_back(e);
  }
  if (einzelne.empty()) return p.HatArc;
  for (std::int32_t e : einzelne) FPunktTab.Ref(e).Bogen = 0;
  p.HatArc = false;
  for (std::int32_t e = p.Anfang; e <= p.Ende && !p.HatArc; ++e)
    p.HatArc = FPunktTab.Item(e).Bogen != 0;
  FDatenArray.SetItem(p, PolyIndex);
  return p.HatArc;
}

void TPolyArray::AnalysierePolyStruktur(std::int32_t Index, std::int32_t& AnzahlPkt,
                                        std::int32_t& AnzahlBogen) const {
  const TPolyArrayPoly& p = FDatenArray.Item(Index);
  AnzahlPkt = AnzahlBogen = 0;
  std::int32_t vorher = 0;
  for (std::int32_t e = p.Anfang; e <= p.Ende; ++e) {
    const std::int32_t b = FPunktTab.Item(e).Bogen;
    if (b == 0) {
      ++AnzahlPkt;
    } else if (b != vorher) {
      ++AnzahlPkt;
      ++AnzahlBogen;
    }
    vorher = b;
  }
}

// Winding test: the turns of the direction from the test point to the ring's points
// add up to a full turn inside and to nothing outside. A turn of more than 90 degrees
// across a segment that passes within MinAbstand means the point lies on it.
// Inside when the ring winds around the point (the sum of the angles under which its
// segments are seen is a multiple of 360 degrees other than 0). On the boundary when a
// vertex lies within MinAbstand, or a segment seen under more than 90 degrees (the point
// lies between its ends) passes within MinAbstand. The winding number is counted with
// sign tests on the crossings of the ray eastwards, which gives the angle sum's verdict
// without the arc tangents.
namespace {

// One edge of the winding-number walk around R, H, from the corner at vorR, vorH (relative
// to R, H) to p: true when R, H lies within MinAbstand of p or of the edge; else the
// edge adds its crossing of the northing H to Umlauf.
inline bool AufKante(double R, double H, double MinAbstand, double vorR, double vorH, const TPunktArrayPunkt& p,
                     std::int32_t& Umlauf) {
  const double dR = p.Rechts - R;
  const double dH = p.Hoch - H;
  if (Strecke(R, H, p.Rechts, p.Hoch) <= MinAbstand) return true;
  if (vorR * dR + vorH * dH < 0.0 && AbstandPunktGerade(R, H, vorR + R, vorH + H, p.Rechts, p.Hoch) <= MinAbstand)
    return true;
  const double kreuz = vorR * dH - vorH * dR;
  if (vorH <= 0.0) {
    if (dH > 0.0 && kreuz > 0.0) ++Umlauf;
  } else if (dH <= 0.0 && kreuz < 0.0) {
    --Umlauf;
  }
  return false;
}

}  // namespace

// The edges of a ring (edge e runs from entry e - 1 to entry e) by the northing bands
// their extent touches.
struct TPolyArray::TRingBaender {
  std::int32_t Ende = 0;
  double HochMin = 0, Hoehe = 1;
  std::int32_t Anzahl = 1;
  std::vector<std::int32_t> Start;  // per band, into Kanten; one more at the end
  std::vector<std::int32_t> Kanten;
  std::vector<std::int32_t> ErstesBand;  // per edge (e - Anfang - 1)

  std::int32_t Band(double Hoch) const {
    const double b = std::floor((Hoch - HochMin) / Hoehe);
    if (!(b >= 0)) return 0;
    return b >= Anzahl - 1 ? Anzahl - 1 : static_cast<std::int32_t>(b);
  }
};

TPolyArray::TBaender::TBaender(const TPolyArray& A) : a_(A) { ++A.baenderTiefe_; }

TPolyArray::TBaender::~TBaender() {
  if (--a_.baenderTiefe_ == 0) a_.baender_.clear();
}

const TPolyArray::TRingBaender& TPolyArray::Baender(std::int32_t Anfang, std::int32_t Ende) const {
  auto& eintrag = baender_[Anfang];
  if (eintrag && eintrag->Ende == Ende) return *eintrag;
  auto b = std::make_shared<TRingBaender>();
  b->Ende = Ende;
  double hmin = Punkt(Anfang).Hoch, hmax = hmin;
  for (std::int32_t e = Anfang + 1; e <= Ende; ++e) {
    hmin = std::min(hmin, Punkt(e).Hoch);
    hmax = std::max(hmax, Punkt(e).Hoch);
  }
  const std::int32_t kanten = Ende - Anfang;
  b->Anzahl = std::max(1, kanten / 4);
  b->HochMin = hmin;
  b->Hoehe = hmax > hmin ? (hmax - hmin) / b->Anzahl : 1.0;
  b->ErstesBand.resize(static_cast<std::size_t>(kanten));
  std::vector<std::int32_t> zahl(static_cast<std::size_t>(b->Anzahl) + 1, 0);
  auto bereich = [&](std::int32_t e, std::int32_t& von, std::int32_t& bis) {
    const double h1 = Punkt(e - 1).Hoch, h2 = Punkt(e).Hoch;
    von = b->Band(std::min(h1, h2));
    bis = b->Band(std::max(h1, h2));
  };
  for (std::int32_t e = Anfang + 1; e <= Ende; ++e) {
    std::int32_t von = 0, bis = 0;
    bereich(e, von, bis);
    b->ErstesBand[static_cast<std::size_t>(e - Anfang - 1)] = von;
    for (std::int32_t k = von; k <= bis; ++k) ++zahl[static_cast<std::size_t>(k) + 1];
  }
  for (std::size_t k = 1; k < zahl.size(); ++k) zahl[k] += zahl[k - 1];
  b->Start = zahl;
  b->Kanten.resize(static_cast<std::size_t>(zahl.back()));
  for (std::int32_t e = Anfang + 1; e <= Ende; ++e) {
    std::int32_t von = 0, bis = 0;
    bereich(e, von, bis);
    for (std::int32_t k = von; k <= bis; ++k) b->Kanten[static_cast<std::size_t>(zahl[static_cast<std::size_t>(k)]++)] = e;
  }
  eintrag = std::move(b);
  return *eintrag;
}

std::int32_t TPolyArray::RingInnerhalb(double R, double H, double MinAbstand,
                                       std::int32_t Anfang, std::int32_t Ende) const {
  if (baenderTiefe_ > 0 && Ende - Anfang >= 64) {
    // The edges that can count: those crossing the northing of the point and those
    // within MinAbstand of it, found by their bands (with a margin, so that rounding
    // can only add edges, which then count nothing). Each edge is weighed exactly as
    // below, and each once: in the first band of the query it lies in.
    const TRingBaender& b = Baender(Anfang, Ende);
    const double rand = MinAbstand + 1e-6;
    const std::int32_t b0 = b.Band(H - rand), b1 = b.Band(H + rand);
    std::int32_t umlauf = 0;
    for (std::int32_t k = b0; k <= b1; ++k) {
      for (std::int32_t i = b.Start[static_cast<std::size_t>(k)]; i < b.Start[static_cast<std::size_t>(k) + 1]; ++i) {
        const std::int32_t e = b.Kanten[static_cast<std::size_t>(i)];
        if (std::max(b0, b.ErstesBand[static_cast<std::size_t>(e - Anfang - 1)]) != k) continue;
        const TPunktArrayPunkt& v = Punkt(e - 1);
        if (AufKante(R, H, MinAbstand, v.Rechts - R, v.Hoch - H, Punkt(e), umlauf)) return kAufRand;
      }
    }
    return umlauf != 0 ? kInnen : kAussen;
  }
  const TPunktArrayPunkt& erster = Punkt(Anfang);
  double vorR = erster.Rechts - R;
  double vorH = erster.Hoch - H;
  std::int32_t umlauf = 0;
  for (std::int32_t e = Anfang + 1; e <= Ende; ++e) {
    const TPunktArrayPunkt& p = Punkt(e);
    if (AufKante(R, H, MinAbstand, vorR, vorH, p, umlauf)) return kAufRand;
    vorR = p.Rechts - R;
    vorH = p.Hoch - H;
  }
  return umlauf != 0 ? kInnen : kAussen;
}

std::int32_t TPolyArray::Innerhalb(double Rechts, double Hoch, double MinAbstand,
                                   std::int32_t PolyIndex, bool CanTouchHole) const {
  if (MinAbstand == 0.0) MinAbstand = Epsilon;
  const TPolyArrayPoly& p = FDatenArray.Item(PolyIndex);
  const std::int32_t r = RingInnerhalb(Rechts, Hoch, MinAbstand, p.Anfang, p.Ende);
  if (r != kInnen || p.LochIndex <= 0) return r;
  std::int32_t h = p.LochIndex;
  for (std::int32_t schritte = 0; h >= 1 && h <= FArrayGr && schritte < FArrayGr; ++schritte) {
    const TPolyArrayPoly& loch = FDatenArray.Item(h);
    const std::int32_t rl = RingInnerhalb(Rechts, Hoch, MinAbstand, loch.Anfang, loch.Ende);
    if (rl == kInnen) return kAussen;
    if (rl == kAufRand && !CanTouchHole) return kAufRand;
    if (loch.LochIndex >= 0 || loch.LochIndex == PolyLoch) break;
    h = -loch.LochIndex;
  }
  return kInnen;
}

void TPolyArray::SucheMinMax(double Rechts, double Hoch, double Toleranz) {
  SuchRechts = Rechts;
  SuchHoch = Hoch;
  SuchToleranz = Toleranz;
  SuchPos = 1;
  LoescheErgebnisArray();
  FSuchstand = Suchstand::Offen;
}

// The whole candidate list at once, in spatial-index order; the walk along the index
// would append them one by one in the same order.
void TPolyArray::BerechneKandidaten(bool NichtAussen) {
  BaueIndexWennFrei();
  LoescheErgebnisArray();
  FSuchstand = NichtAussen ? Suchstand::NichtAussen : Suchstand::Normal;
  const double R = SuchRechts;
  const double H = SuchHoch;
  const double t = SuchToleranz > 0 ? SuchToleranz : 0.0;
  const double startKey = R - t;
  treffer_.clear();
  const TBox q = NichtAussen ? TBox{R, H, R, H} : TBox{R - t, H - t, R + t, H + t};
  FBaum.Suche(q, [&](std::int32_t i) {
    if (!FRechtsIndexArray.Enthaelt(i)) return;
    const auto [key, rang] = FRechtsIndexArray.Stelle(i);
    if (!(key >= startKey)) return;
    const TPolyArrayPoly& p = FDatenArray.Item(i);
    bool drin = false;
    if (NichtAussen)
      drin = p.RechtsMin <= R && R <= p.RechtsMax && p.HochMin <= H && H <= p.HochMax;
    else
      drin = IstGeschlossen(p) && p.RechtsMin - t < R && R < p.RechtsMax + t &&
             p.HochMin - t < H && H < p.HochMax + t;
    if (drin) treffer_.push_back({key, rang, i});
  });
  // In index order, as RechtsIndex::Vor compares, from the places read once per hit.
  // A point meets a handful of boxes: sorted by insertion in place, without the calls
  // to memmove that the library sort makes for every element it shifts.
  auto vor = [](const TTreffer& a, const TTreffer& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    return a.Rang < b.Rang;
  };
  if (treffer_.size() <= 32) {
    for (std::size_t i = 1; i < treffer_.size(); ++i) {
      const TTreffer t = treffer_[i];
      std::size_t j = i;
      for (; j > 0 && vor(t, treffer_[j - 1]); --j) treffer_[j] = treffer_[j - 1];
      treffer_[j] = t;
    }
  } else {
    std::sort(treffer_.begin(), treffer_.end(), vor);
  }
  for (const TTreffer& h : treffer_) InsertErgebnisItem(h.Index);
  SuchPos = FRechtsIndexArray.Anzahl() + 1;
}

std::int32_t TPolyArray::GetErgebnisItem(std::int32_t pos) {
  if (FSuchstand == Suchstand::Keiner) return 0;
  if (FSuchstand != Suchstand::Normal) BerechneKandidaten(false);
  if (pos < 1 || pos > ErgebnisAnzahl()) return 0;
  return TStrukturArray::GetErgebnisItem(pos);
}

std::int32_t TPolyArray::GetErgebnisItemNichtAussen(std::int32_t pos) {
  if (FSuchstand == Suchstand::Keiner) return 0;
  if (FSuchstand != Suchstand::NichtAussen) BerechneKandidaten(true);
  if (pos < 1 || pos > ErgebnisAnzahl()) return 0;
  return TStrukturArray::GetErgebnisItem(pos);
}

template <class Annehmen>
std::int32_t TPolyArray::Auswahl(Annehmen&& annehmen, bool NichtAussen) {
  auto kandidat = [&](std::int32_t pos) { return NichtAussen ? GetErgebnisItemNichtAussen(pos) : GetErgebnisItem(pos); };
  if (FIstBereinigt) {
    for (std::int32_t pos = 1;; ++pos) {
      const std::int32_t k = kandidat(pos);
      if (k <= 0) return -1;
      if (IstNormal(FDatenArray.Item(k)) && annehmen(k)) return k;
    }
  }
  // Holes not linked: nested polygons all contain the point; it lies in the smallest
  // one, the first in index order among equal ones. Tried from the smallest up, the
  // first one accepted is that one, and the large polygons around (whose tests cost
  // most) are rarely tried at all.
  nachFlaeche_.clear();
  for (std::int32_t pos = 1;; ++pos) {
    const std::int32_t k = kandidat(pos);
    if (k <= 0) break;
    const TPolyArrayPoly& p = FDatenArray.Item(k);
    if (IstNormal(p)) nachFlaeche_.emplace_back(p.Flaeche, k);
  }
  const bool ohneNaN = std::all_of(nachFlaeche_.begin(), nachFlaeche_.end(),
                                   [](const auto& e) { return !std::isnan(e.first); });
  if (ohneNaN) {
    std::stable_sort(nachFlaeche_.begin(), nachFlaeche_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [flaeche, k] : nachFlaeche_)
      if (annehmen(k)) return k;
    return -1;
  }
  // An area that is not a number: the first polygon accepted stays unless a later one
  // is smaller, as the comparison decides.
  std::int32_t bester = -1;
  double kleinste = 0.0;
  for (const auto& [flaeche, k] : nachFlaeche_) {
    if (bester >= 0 && !(flaeche < kleinste)) continue;
    if (!annehmen(k)) continue;
    bester = k;
    kleinste = flaeche;
  }
  return bester;
}

std::int32_t TPolyArray::Suche(double Rechts, double Hoch, bool CanTouchHole) {
  SucheMinMax(Rechts, Hoch, 0.0);
  return Auswahl(
      [&](std::int32_t k) { return Innerhalb(Rechts, Hoch, 0.0, k, CanTouchHole) == kInnen; },
      false);
}

std::int32_t TPolyArray::SucheNichtAussen(double Rechts, double Hoch) {
  SucheMinMax(Rechts, Hoch, 0.0);
  return Auswahl(
      [&](std::int32_t k) { return Innerhalb(Rechts, Hoch, 0.0, k, false) != kAussen; }, true);
}

// A label point: beside each segment in turn, 1.1 x MinAbstand to its right (inside a
// clockwise ring), accepted when it lies inside; a callback may reject it, and then
// eight points around it are tried.
bool TPolyArray::FindeZentrum(std::int32_t PolyIndex, double MinAbstand, double& ZentrumRechts,
                              double& ZentrumHoch, const TFuncCheckPoint& FuncCheckPoint,
                              double Offset) const {
  try {
    const TPolyArrayPoly& p = FDatenArray.Item(PolyIndex);
    const double r = 1.2 * Offset;
    const double versatz[8][2] = {{r, -r}, {-r, r}, {r, r},  {-r, -r},
                                  {0, r},  {0, -r}, {r, 0},  {-r, 0}};
    for (std::int32_t e = p.Anfang; e < p.Ende; ++e) {
      const TPunktArrayPunkt a = Punkt(e);
      const TPunktArrayPunkt& b = Punkt(e + 1);
      const double hR = (b.Rechts - a.Rechts) / 2.0;
      const double hH = (b.Hoch - a.Hoch) / 2.0;
      if (hR == 0.0 && hH == 0.0) continue;  // a zero-length segment has no side
      double dR = 0.0, dH = 0.0;
      DreheVektor(dR, dH, hR, hH, 270.0);
      SetzeVektorLaenge(dR, dH, dR, dH, 1.1 * MinAbstand);
      const double kR = a.Rechts + hR + dR;
      const double kH = a.Hoch + hH + dH;
      if (Innerhalb(kR, kH, MinAbstand, PolyIndex, false) != kInnen) continue;
      if (!FuncCheckPoint || FuncCheckPoint(kR, kH)) {
        ZentrumRechts = kR;
        ZentrumHoch = kH;
        return true;
      }
      for (const auto& v : versatz) {
        const double R = kR + v[0];
        const double H = kH + v[1];
        if (Innerhalb(R, H, MinAbstand, PolyIndex, false) == kInnen && FuncCheckPoint(R, H)) {
          ZentrumRechts = R;
          ZentrumHoch = H;
          return true;
        }
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  return false;
}

// The first pair of non-adjacent segments (i, i+1) and (j, j+1), i < j, in the order
// of i then j, that cross properly. Short rings test every pair; long ones sweep the
// segments by easting and test only pairs whose boxes overlap.
bool TPolyArray::InnererSchnittpunkt(std::int32_t PolyIndex, double& Rechts,
                                     double& Hoch) const {
  const TPolyArrayPoly& poly = FDatenArray.Item(PolyIndex);
  const std::int32_t A = poly.Anfang;
  const std::int32_t E = poly.Ende;
  if (E - A < 3) return false;
  if (FPunktArray == nullptr) throw EFehler("Dem Polygonarray ist kein Punktarray zugeordnet!");
  const std::int32_t n = E - A + 1;  // entries
  // The ring's points, in buffers kept between rings.
  std::vector<std::int32_t>& nr = schnittNr_;
  std::vector<double>& x = schnittX_;
  std::vector<double>& y = schnittY_;
  nr.resize(static_cast<std::size_t>(n));
  x.resize(static_cast<std::size_t>(n));
  y.resize(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t punkt = FPunktTab.Item(A + k).Punkt;
    nr[static_cast<std::size_t>(k)] = punkt;
    const TPunktArrayPunkt& p = FPunktArray->Item(punkt);
    x[static_cast<std::size_t>(k)] = p.Rechts;
    y[static_cast<std::size_t>(k)] = p.Hoch;
  }
  auto X = [&](std::int32_t k) { return x[static_cast<std::size_t>(k)]; };
  auto Y = [&](std::int32_t k) { return y[static_cast<std::size_t>(k)]; };
  auto N = [&](std::int32_t k) { return nr[static_cast<std::size_t>(k)]; };
  // Segments i and j (relative entries), i + 2 <= j, i <= n - 4, j <= n - 2.
  auto kreuzen = [&](std::int32_t i, std::int32_t j) {
    if (N(j) == N(i) || N(j) == N(i + 1) || N(j + 1) == N(i) || N(j + 1) == N(i + 1)) return false;
    const double a = KreuzProdukt(X(j), Y(j), X(j + 1), Y(j + 1), X(i), Y(i));
    const double b = KreuzProdukt(X(j), Y(j), X(j + 1), Y(j + 1), X(i + 1), Y(i + 1));
    if (!(a * b < 0)) return false;
    const double c = KreuzProdukt(X(i), Y(i), X(i + 1), Y(i + 1), X(j), Y(j));
    const double d = KreuzProdukt(X(i), Y(i), X(i + 1), Y(i + 1), X(j + 1), Y(j + 1));
    return c * d < 0;
  };
  const std::int32_t segmente = n - 1;
  std::int32_t bestI = -1, bestJ = -1;
  auto merke = [&](std::int32_t i, std::int32_t j) {
    if (i > j) std::swap(i, j);
    if (j < i + 2 || i > n - 4) return;
    if (!kreuzen(i, j)) return;
    if (bestI < 0 || i < bestI || (i == bestI && j < bestJ)) {
      bestI = i;
      bestJ = j;
    }
  };
  if (segmente <= 32) {
    // Segments whose boxes lie a millimetre apart cannot cross, and the cross products
    // cannot say so either: their rounding stays below a micrometre at any coordinate
    // of a drawing. Such pairs are passed over.
    constexpr double kAbstand = 1e-3;
    for (std::int32_t i = 0; i <= n - 4 && bestI < 0; ++i) {
      const double x0 = std::min(X(i), X(i + 1)) - kAbstand, x1 = std::max(X(i), X(i + 1)) + kAbstand;
      const double y0 = std::min(Y(i), Y(i + 1)) - kAbstand, y1 = std::max(Y(i), Y(i + 1)) + kAbstand;
      for (std::int32_t j = i + 2; j <= n - 2 && bestI < 0; ++j) {
        if (std::max(X(j), X(j + 1)) < x0 || std::min(X(j), X(j + 1)) > x1 || std::max(Y(j), Y(j + 1)) < y0 ||
            std::min(Y(j), Y(j + 1)) > y1)
          continue;
        merke(i, j);
      }
    }
  } else {
    std::vector<std::int32_t> ordnung(static_cast<std::size_t>(segmente));
    for (std::int32_t s = 0; s < segmente; ++s) ordnung[static_cast<std::size_t>(s)] = s;
    auto xmin = [&](std::int32_t s) { return std::min(X(s), X(s + 1)); };
    auto xmax = [&](std::int32_t s) { return std::max(X(s), X(s + 1)); };
    std::sort(ordnung.begin(), ordnung.end(),
              [&](std::int32_t a, std::int32_t b) { return xmin(a) < xmin(b); });
    std::vector<std::int32_t> aktiv;
    for (std::int32_t s : ordnung) {
      const double links = xmin(s);
      const double ymin = std::min(Y(s), Y(s + 1));
      const double ymax = std::max(Y(s), Y(s + 1));
      std::size_t behalten = 0;
      for (std::size_t k = 0; k < aktiv.size(); ++k) {
        const std::int32_t a = aktiv[k];
        if (xmax(a) < links) continue;
        aktiv[behalten++] = a;
        if (std::max(Y(a), Y(a + 1)) < ymin || std::min(Y(a), Y(a + 1)) > ymax) continue;
        merke(a, s);
      }
      aktiv.resize(behalten);
      aktiv.push_back(s);
    }
  }
  if (bestI < 0) return false;
  const std::int32_t i = bestI, j = bestJ;
  SchnittGeraden(Rechts, Hoch, X(i), Y(i), X(i + 1) - X(i), Y(i + 1) - Y(i), X(j), Y(j),
                 X(j + 1) - X(j), Y(j + 1) - Y(j));
  return true;
}

void TPolyArray::HaengeLochAn(std::int32_t Mutter, std::int32_t Loch,
                              std::unordered_map<std::int32_t, std::int32_t>* Letzte) {
  FDatenArray.Ref(Loch).LochIndex = PolyLoch;
  TPolyArrayPoly& m = FDatenArray.Ref(Mutter);
  if (m.LochIndex <= 0) {
    m.LochIndex = Loch;
  } else {
    std::int32_t letztes = 0;
    if (Letzte != nullptr) {
      const auto it = Letzte->find(Mutter);
      if (it != Letzte->end()) letztes = it->second;
    }
    if (letztes == 0) {
      letztes = m.LochIndex;
      for (std::int32_t schritte = 0; schritte < FArrayGr; ++schritte) {
        const std::int32_t l = FDatenArray.Item(letztes).LochIndex;
        if (l >= 0 || l == PolyLoch || -l > FArrayGr) break;
        letztes = -l;
      }
    }
    FDatenArray.Ref(letztes).LochIndex = -Loch;
  }
  if (Letzte != nullptr) (*Letzte)[Mutter] = Loch;
}

void TPolyArray::BereinigeHoles() {
  if (!FSpatialIndex) BuildSpatialIndex();
  std::unordered_map<std::int32_t, std::int32_t> letzte;
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    const TPolyArrayPoly loch = FDatenArray.Item(i);
    if (loch.LochIndex != PolyLoch || loch.MutterIndex != -1 || loch.Ende <= loch.Anfang) continue;
    const TPunktArrayPunkt zweiter = Punkt(loch.Anfang + 1);
    std::int32_t m = Suche(zweiter.Rechts, zweiter.Hoch, true);
    if (m < 0) {
      const TPunktArrayPunkt erster = Punkt(loch.Anfang);
      m = Suche(erster.Rechts, erster.Hoch, true);
    }
    if (m <= 0) continue;
    FDatenArray.Ref(i).MutterIndex = m;
    FDatenArray.Ref(m).Flaeche -= loch.Flaeche;
    HaengeLochAn(m, i, &letzte);
  }
  FIstBereinigt = true;
}

// Repeatedly swaps the first normal polygon that has a later one with a smaller
// UserFlag with the first such later one. At one position this settles once the
// smallest remaining flag has arrived there, so the positions are settled one after
// another; a minimum tree over the flags finds each "first later smaller" at once.
void TPolyArray::SortiereNachUserFlag() {
  std::vector<std::int32_t> platz;  // the normal polygons' positions, in order
  for (std::int32_t i = 1; i <= FArrayGr; ++i)
    if (IstNormal(FDatenArray.Item(i))) platz.push_back(i);
  const auto m = static_cast<std::int32_t>(platz.size());
  if (m < 2) {
    BuildSpatialIndex();
    return;
  }
  std::vector<std::int32_t> wer(platz);  // which original polygon sits at each slot
  std::vector<std::int32_t> wert(static_cast<std::size_t>(m));
  for (std::int32_t s = 0; s < m; ++s)
    wert[static_cast<std::size_t>(s)] = FDatenArray.Item(platz[static_cast<std::size_t>(s)]).UserFlag;
  std::int32_t groesse = 1;
  while (groesse < m) groesse *= 2;
  std::vector<std::int32_t> baum(static_cast<std::size_t>(2 * groesse), INT32_MAX);
  auto setze = [&](std::int32_t s) {
    std::size_t k = static_cast<std::size_t>(groesse + s);
    baum[k] = wert[static_cast<std::size_t>(s)];
    for (k /= 2; k >= 1; k /= 2) baum[k] = std::min(baum[2 * k], baum[2 * k + 1]);
  };
  for (std::int32_t s = 0; s < m; ++s) setze(s);
  // First slot >= von with a flag below grenze, or -1.
  auto ersterKleinerer = [&](std::int32_t von, std::int32_t grenze) -> std::int32_t {
    std::int32_t ergebnis = -1;
    auto suche = [&](auto&& self, std::size_t k, std::int32_t l, std::int32_t r) -> void {
      if (ergebnis >= 0 || r < von || baum[k] >= grenze) return;
      if (l == r) {
        ergebnis = l;
        return;
      }
      const std::int32_t mitte = (l + r) / 2;
      self(self, 2 * k, l, mitte);
      self(self, 2 * k + 1, mitte + 1, r);
    };
    suche(suche, 1, 0, groesse - 1);
    return ergebnis;
  };
  for (std::int32_t k = 0; k < m; ++k) {
    while (true) {
      const std::int32_t i = ersterKleinerer(k + 1, wert[static_cast<std::size_t>(k)]);
      if (i < 0) break;
      std::swap(wert[static_cast<std::size_t>(k)], wert[static_cast<std::size_t>(i)]);
      std::swap(wer[static_cast<std::size_t>(k)], wer[static_cast<std::size_t>(i)]);
      setze(k);
      setze(i);
    }
  }
  std::vector<TPolyArrayPoly> saetze(static_cast<std::size_t>(m));
  for (std::int32_t s = 0; s < m; ++s)
    saetze[static_cast<std::size_t>(s)] = FDatenArray.Item(wer[static_cast<std::size_t>(s)]);
  for (std::int32_t s = 0; s < m; ++s) {
    const std::int32_t ziel = platz[static_cast<std::size_t>(s)];
    FDatenArray.SetItem(saetze[static_cast<std::size_t>(s)], ziel);
    if (wer[static_cast<std::size_t>(s)] == ziel) continue;
    // The holes follow their mother to its new position.
    std::int32_t h = saetze[static_cast<std::size_t>(s)].LochIndex;
    for (std::int32_t schritte = 0; h >= 1 && h <= FArrayGr && schritte < FArrayGr; ++schritte) {
      TPolyArrayPoly& loch = FDatenArray.Ref(h);
      if (loch.LochIndex >= 0) break;
      loch.MutterIndex = ziel;
      if (loch.LochIndex == PolyLoch) break;
      h = -loch.LochIndex;
    }
  }
  BuildSpatialIndex();
}

void TPolyArray::BereinigeCollection() {
  std::int32_t i = 1;
  while (i <= FArrayGr) {
    TPolyArrayPoly erster = FDatenArray.Item(i);
    if (!IstNormal(erster)) {
      ++i;
      continue;
    }
    std::int32_t j = i + 1;
    while (j <= FArrayGr) {
      const TPolyArrayPoly& p = FDatenArray.Item(j);
      if (!IstNormal(p)) {
        ++j;
        continue;
      }
      if (p.UserFlag != erster.UserFlag) break;
      erster.Flaeche += p.Flaeche;
      erster.RechtsMin = std::min(erster.RechtsMin, p.RechtsMin);
      erster.HochMin = std::min(erster.HochMin, p.HochMin);
      erster.RechtsMax = std::max(erster.RechtsMax, p.RechtsMax);
      erster.HochMax = std::max(erster.HochMax, p.HochMax);
      FDatenArray.Ref(j).Flaeche = 0.0;
      ++j;
    }
    SetItem(erster, i);
    i = j;
  }
}

void TPolyArray::BuildSpatialIndex() {
  std::vector<std::pair<std::int32_t, double>> eintraege;
  eintraege.reserve(static_cast<std::size_t>(FArrayGr));
  FBaum.Clear();
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    const TPolyArrayPoly& p = FDatenArray.Item(i);
    eintraege.emplace_back(i, p.RechtsMax);
    FBaum.Einfuegen(i, BoxVon(p));
  }
  FRechtsIndexArray.Aufbauen(eintraege);
  FSpatialIndex = true;
  FIndexFrisch = true;
  FIndexFrei = false;
  FSuchstand = Suchstand::Keiner;
}

void TPolyArray::IndexFreigeben() {
  if (!FSpatialIndex || !FIndexFrisch || FIndexFrei) return;
  FRechtsIndexArray.Freigeben();
  FBaum = BoxBaum();
  FIndexFrei = true;
}

void TPolyArray::Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                           bool SpatialIndex) {
  if (Ursprung == FTransformationUrsprung && Ziel == FTransformationZiel) return;
  if (FPunktArray == nullptr) throw EFehler("Dem Polygonarray ist kein Punktarray zugeordnet!");
  FPunktArray->Transform(Ursprung, Ziel, Komma, SpatialIndex);
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    TPolyArrayPoly& p = FDatenArray.Ref(i);
    BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
  }
  SetzeArrayMBR();
  if (FBogenTab != nullptr) FBogenTab->Transform(*FPunktArray, Ursprung, Ziel, Komma);
  // The boxes moved: an index left behind would find nothing, so it is rebuilt whenever
  // the array keeps one.
  if (SpatialIndex || FSpatialIndex) BuildSpatialIndex();
  FTransformationUrsprung = Ursprung;
  FTransformationZiel = Ziel;
}

}  // namespace parzella
