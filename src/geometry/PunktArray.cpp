#include "geometry/PunktArray.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/Fehler.h"
#include "geometry/Geometrie.h"

namespace parzella {

namespace {
TPunktUmrechnung& Standard() {
  static TPunktUmrechnung umrechnung;
  return umrechnung;
}
}  // namespace

void SetzeStandardUmrechnung(TPunktUmrechnung Umrechnung) { Standard() = std::move(Umrechnung); }

// Grid cells of a quarter metre: a snap search with the usual centimetre tolerances
// then mostly looks into one cell, and a cell still holds only a few points.
TPunktArray::TPunktArray(std::int32_t BlockSize, double Toleranz)
    : TStrukturArray(BlockSize), FRechtsIndexArray(BlockSize), FRaster(0.25), FSnapToleranz(Toleranz) {}

void TPunktArray::Clear() {
  FOhneIndex = false;
  FImIndex = 0;
  TStrukturArray::Clear();
  FRechtsIndexArray.Clear();
  FRaster.Clear();
}

void TPunktArray::SetSnapToleranz(double Wert) { FSnapToleranz = std::abs(Wert); }

void TPunktArray::SetStrukturBit(std::int32_t Index, std::uint8_t Bit) {
  TPunktArrayPunkt& p = FDatenArray.Ref(Index);
  if (Bit > 7) throw EFehler("Strukturbit " + std::to_string(Bit) + " gibt es nicht!");
  p.StrukturFlag = static_cast<std::uint8_t>(SetzeBit(p.StrukturFlag, Bit));
}

void TPunktArray::ErhoeheZaehler(std::int32_t Index, std::int32_t Wert) {
  TPunktArrayPunkt& p = FDatenArray.Ref(Index);
  p.Zaehler = static_cast<std::uint8_t>(p.Zaehler + Wert);
}

std::int32_t TPunktArray::EinfuegePosition(double R) const {
  const std::int32_t r = FRechtsIndexArray.Suche(false, 0.0, R);
  return r < 0 ? -r : r;
}

std::int32_t TPunktArray::Suche(double Rechts, double Hoch) {
  BaueIndexBeiBedarf();
  const std::int32_t r = SucheOhnePosition(Rechts, Hoch);
  if (r != 0) return r;
  // Only the position of a new point needs the waiting points filed.
  TrageIndexNach();
  return -EinfuegePosition(Rechts);
}

std::int32_t TPunktArray::SucheOhnePosition(double Rechts, double Hoch) {
  if (FSnapToleranz != 0.0) return SucheFangend(Rechts, Hoch);
  return SucheExakt(Rechts, Hoch);
}

// Files the points appended since the easting index was last complete, one by one at
// the position a search gave when each was new: the order the index would have had,
// had each been filed on insertion.
void TPunktArray::TrageIndexNach() {
  if (FOhneIndex) return;
  for (std::int32_t i = FImIndex + 1; i <= FArrayGr; ++i) {
    const double R = FDatenArray.Item(i).Rechts;
    FRechtsIndexArray.Einfuegen(i, R, EinfuegePosition(R));
  }
  FImIndex = FArrayGr;
}

// The nearest stored point within the tolerance (both coordinate differences and the
// distance at most t); an exactly equal point wins at once. Ties between different
// points at the same distance are decided by the order of the walk along the easting
// index, which only that walk knows, so they take the long way.
std::int32_t TPunktArray::SucheFangend(double R, double H) {
  const double t = FSnapToleranz;
  FRaster.PasseAn(t, FArrayGr, [&](std::int32_t i, double& r, double& h) {
    const TPunktArrayPunkt& p = FDatenArray.Item(i);
    r = p.Rechts;
    h = p.Hoch;
  });
  const double mR = PunktRaster::Rand(R, t);
  const double mH = PunktRaster::Rand(H, t);
  std::int32_t bester = 0;
  double besteD = 0.0;
  int gleichAuf = 0;
  FRaster.Suche(R - t - mR, R + t + mR, H - t - mH, H + t + mH, [&](std::int32_t p) {
    const TPunktArrayPunkt& pt = FDatenArray.Item(p);
    double d = 0.0;
    if (pt.Rechts != R || pt.Hoch != H) {
      if (!(std::abs(pt.Rechts - R) <= t && std::abs(pt.Hoch - H) <= t)) return;
      d = Strecke(R, H, pt.Rechts, pt.Hoch);
      if (!(d <= t)) return;
    }
    if (bester == 0 || d < besteD) {
      bester = p;
      besteD = d;
      gleichAuf = 1;
    } else if (d == besteD) {
      ++gleichAuf;
    }
  });
  if (bester == 0) return 0;
  if (gleichAuf > 1) return SucheFangendLaeufe(R, H);
  if (besteD > 0) FDidSnap = true;
  return bester;
}

// The snapping search as a walk along the easting index: down from the entry the
// tolerant bisection finds, then up from the one after it.
std::int32_t TPunktArray::SucheFangendLaeufe(double R, double H) {
  TrageIndexNach();
  const double t = FSnapToleranz;
  const std::int32_t start = FRechtsIndexArray.Suche(true, t, R);
  if (start < 0) return start;
  double d = 2 * t;
  std::int32_t bester = 0;
  bool exakt = false;
  auto pruefe = [&](std::int32_t pos) {
    const std::int32_t p = FRechtsIndexArray.Item(pos).Index;
    const TPunktArrayPunkt& pt = FDatenArray.Item(p);
    if (pt.Rechts == R && pt.Hoch == H) {
      bester = p;
      d = 0.0;
      exakt = true;
      return;
    }
    if (std::abs(pt.Rechts - R) <= t && std::abs(pt.Hoch - H) <= t) {
      const double dd = Strecke(R, H, pt.Rechts, pt.Hoch);
      if (dd <= t && dd < d) {
        bester = p;
        d = dd;
      }
    }
  };
  for (std::int32_t pos = start;
       !exakt && pos >= 1 && std::abs(FRechtsIndexArray.Item(pos).Key - R) <= t; --pos)
    pruefe(pos);
  const std::int32_t n = FRechtsIndexArray.Anzahl();
  if (!exakt && d > 0 && start < n) {
    for (std::int32_t pos = start + 1;
         !exakt && pos <= n && std::abs(FRechtsIndexArray.Item(pos).Key - R) <= t; ++pos)
      pruefe(pos);
  }
  if (d > t) return -EinfuegePosition(R);
  if (d > 0) FDidSnap = true;
  return bester;
}

std::int32_t TPunktArray::SucheExakt(double R, double H) {
  std::int32_t gefunden = 0;
  int anzahl = 0;
  FRaster.Suche(R, R, H, H, [&](std::int32_t p) {
    const TPunktArrayPunkt& pt = FDatenArray.Item(p);
    if (pt.Rechts == R && pt.Hoch == H) {
      if (anzahl == 0) gefunden = p;
      ++anzahl;
    }
  });
  if (anzahl == 0) return 0;
  if (anzahl > 1) return SucheExaktLaeufe(R, H);
  return gefunden;
}

// Several stored points with exactly these coordinates (SetItem allows it): the first
// one met walking down from the bisection's entry, then up.
std::int32_t TPunktArray::SucheExaktLaeufe(double R, double H) {
  TrageIndexNach();
  const std::int32_t n = FRechtsIndexArray.Suche(false, 0.0, R);
  if (n < 0) return n;
  auto passt = [&](std::int32_t pos) {
    const TPunktArrayPunkt& pt = FDatenArray.Item(FRechtsIndexArray.Item(pos).Index);
    return pt.Rechts == R && pt.Hoch == H;
  };
  for (std::int32_t pos = n; pos >= 1 && FRechtsIndexArray.Item(pos).Key == R; --pos)
    if (passt(pos)) return FRechtsIndexArray.Item(pos).Index;
  for (std::int32_t pos = n + 1;
       pos <= FRechtsIndexArray.Anzahl() && FRechtsIndexArray.Item(pos).Key == R; ++pos)
    if (passt(pos)) return FRechtsIndexArray.Item(pos).Index;
  return -n;
}

std::int32_t TPunktArray::InsertItem(const TPunktArrayPunkt& Punkt) {
  if (FArrayGr == 0) {
    FRechtsMin = FRechtsMax = Punkt.Rechts;
    FHochMin = FHochMax = Punkt.Hoch;
  }
  ErweitereBox(Punkt.Rechts, Punkt.Hoch);
  BaueIndexBeiBedarf();
  const std::int32_t r = SucheOhnePosition(Punkt.Rechts, Punkt.Hoch);
  if (r > 0) return r;
  FDatenArray.Insert(Punkt);
  FArrayGr = FDatenArray.NumItems();
  // A search that walked the index filed everything before; the new point then goes
  // where it said. Otherwise the point waits until the index is next needed.
  if (r < 0) {
    FRechtsIndexArray.Einfuegen(FArrayGr, Punkt.Rechts, -r);
    FImIndex = FArrayGr;
  }
  FRaster.Einfuegen(FArrayGr, Punkt.Rechts, Punkt.Hoch);
  return -FArrayGr;
}

void TPunktArray::SetItem(const TPunktArrayPunkt& Punkt, std::int32_t Index) {
  const TPunktArrayPunkt alt = FDatenArray.Item(Index);
  // Without indexes the point only changes; they are rebuilt from the points.
  if (FOhneIndex) {
    ErweitereBox(Punkt.Rechts, Punkt.Hoch);
    FDatenArray.SetItem(Punkt, Index);
    return;
  }
  if (Punkt.Rechts != alt.Rechts) {
    TrageIndexNach();
    FRechtsIndexArray.Entfernen(Index);
    FRechtsIndexArray.Einfuegen(Index, Punkt.Rechts, EinfuegePosition(Punkt.Rechts));
  }
  if (Punkt.Rechts != alt.Rechts || Punkt.Hoch != alt.Hoch) {
    FRaster.Entfernen(Index, alt.Rechts, alt.Hoch);
    FRaster.Einfuegen(Index, Punkt.Rechts, Punkt.Hoch);
  }
  ErweitereBox(Punkt.Rechts, Punkt.Hoch);
  FDatenArray.SetItem(Punkt, Index);
}

void TPunktArray::DeleteItem(std::int32_t Index) {
  TStrukturArray::DeleteItem(Index);
  if (!FOhneIndex) BaueIndexNeu();
}

void TPunktArray::IndexFreigeben() {
  FRechtsIndexArray = RechtsIndex(FDatenArray.BlockSize());
  FRaster = PunktRaster(FRaster.Zelle());
  FOhneIndex = true;
  FImIndex = 0;
}

void TPunktArray::BaueIndexNeu() {
  FOhneIndex = false;
  std::vector<std::pair<std::int32_t, double>> eintraege;
  eintraege.reserve(static_cast<std::size_t>(FArrayGr));
  FRaster.Clear();
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    const TPunktArrayPunkt& p = FDatenArray.Item(i);
    eintraege.emplace_back(i, p.Rechts);
    FRaster.Einfuegen(i, p.Rechts, p.Hoch);
  }
  FRechtsIndexArray.Aufbauen(eintraege);
  FImIndex = FArrayGr;
}

void TPunktArray::Umrechnen(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                            std::uint8_t Ziel, std::uint8_t Komma) const {
  if (Ursprung == Ziel) return;
  const TPunktUmrechnung& f = FUmrechnung ? FUmrechnung : Standard();
  if (!f) throw EFehler("Keine Koordinatenumrechnung eingerichtet!");
  f(Rechts, Hoch, Ursprung, Ziel, Komma);
}

// The easting index and the grid are rebuilt whatever SpatialIndex says: an index that
// no longer matches its points would make every later insertion go wrong, and the
// rebuild costs little next to the conversion itself. Indexes given back stay so until
// they are needed.
void TPunktArray::Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                            bool /*SpatialIndex*/) {
  if (Ursprung == FTransformationUrsprung && Ziel == FTransformationZiel) return;
  for (std::int32_t i = 1; i <= FArrayGr; ++i) {
    TPunktArrayPunkt& p = FDatenArray.Ref(i);
    Umrechnen(p.Rechts, p.Hoch, Ursprung, Ziel, Komma);
  }
  if (FRechtsMin <= FRechtsMax) {
    const double ecken[4][2] = {{FRechtsMin, FHochMin},
                                {FRechtsMin, FHochMax},
                                {FRechtsMax, FHochMin},
                                {FRechtsMax, FHochMax}};
    LeereBox();
    for (const auto& e : ecken) {
      double R = e[0];
      double H = e[1];
      Umrechnen(R, H, Ursprung, Ziel, Komma);
      ErweitereBox(R, H);
    }
  }
  if (!FOhneIndex) BaueIndexNeu();
  FTransformationUrsprung = Ursprung;
  FTransformationZiel = Ziel;
}

}  // namespace parzella
