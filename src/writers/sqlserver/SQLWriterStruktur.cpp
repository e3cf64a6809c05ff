#include "writers/sqlserver/SQLWriterStruktur.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

namespace {

constexpr std::uint8_t kPunkt = 1, kLinie = 2, kPolygon = 3, kMultiPunkt = 4, kMultiLinie = 5, kMultiPolygon = 6,
                       kSammlung = 7, kVerbundKurve = 9, kKurvenPolygon = 10;
constexpr std::uint8_t kGueltig = 0x04, kEinzelpunkt = 0x08, kEinzelstrecke = 0x10;
// Figure attributes of version 1, and of version 2.
constexpr std::uint8_t kInnenring = 0, kStrich = 1, kAussenring = 2;
constexpr std::uint8_t kLinieV2 = 1, kVerbundV2 = 3;
// Segment types of version 2.
constexpr std::uint8_t kSegLinie = 0, kSegBogen = 1, kSegErsteLinie = 2, kSegErsterBogen = 3;

bool IstLoch(const TPolyArrayPoly& p) { return p.LochIndex < 0; }

void Leer(std::int32_t Index) {
  throw EFehler("Leere Geometrie (Satz " + std::to_string(Index) + ") kann nicht geschrieben werden!");
}

}  // namespace

TStrukturToSQL::TStrukturToSQL() {
  FSRID = -1;
  FWriteHoles = true;
  FGeomFieldName = "GEOMETRY";
  FKeyFieldName = "GDO_GID";
}

std::string TStrukturToSQL::GetBufAsHex() const { return BytesToHex(GetBufAsBytes()); }

void TStrukturToSQL::Reset() {
  FOffset = 0;
  FVersion = 1;
  FPunkte.clear();
  FFiguren.clear();
  FShapes.clear();
  FSegmente.clear();
  FFigurBogen.clear();
  FCurParent = -1;
  FCollPoly = FCollPolyline = FCollPoint = false;
  FGeomArea = 0;
  FGeomLength = 0;
  ResolveArrays();
}

bool TStrukturToSQL::BehaeltBogen(std::int32_t Anfang, std::int32_t Ende) const {
  if (FBogenAufl) return false;
  for (std::int32_t e = Anfang; e < Ende; ++e)
    if (FPunktTab->Item(e).Bogen != 0) return true;
  return false;
}

bool TStrukturToSQL::FigurAusPunktTab(std::int32_t Anfang, std::int32_t Ende, bool Rueckwaerts,
                                      std::uint8_t AttributOhneBogen) {
  if (!FPunktArray || !FPunktTab) throw EFehler("Dem Geometrieschreiber ist keine Punkttabelle zugeordnet!");
  const std::int32_t n = Ende - Anfang + 1;
  if (n < 2) Leer(FIndex);
  auto eintrag = [&](std::int32_t k) { return Rueckwaerts ? Ende - k : Anfang + k; };
  auto punkt = [&](std::int32_t k) -> const TPunktArrayPunkt& {
    return FPunktArray->Item(FPunktTab->Item(eintrag(k)).Punkt);
  };
  auto haenge = [&](const TPunktArrayPunkt& p) { FPunkte.push_back({p.Rechts, p.Hoch, p.Z, p.M}); };
  // The arc value of the segment from output point k to k + 1: a stored segment belongs
  // to the entry it starts from, and backwards that is the entry it ends at.
  auto bogen = [&](std::int32_t k) { return FPunktTab->Item(Rueckwaerts ? Ende - k - 1 : Anfang + k).Bogen; };

  const bool behalten = BehaeltBogen(Anfang, Ende);
  FFiguren.push_back({AttributOhneBogen, static_cast<std::int32_t>(FPunkte.size())});
  FFigurBogen.push_back(behalten);
  if (!behalten) {
    for (std::int32_t k = 0; k < n; ++k) haenge(punkt(k));
    return false;
  }
  if (!FBogenTab) throw EFehler("Dem Geometrieschreiber ist keine Bogentabelle zugeordnet!");
  FVersion = 2;
  haenge(punkt(0));
  int letzter = -1;  // 0 straight, 1 arc
  std::int32_t k = 0;
  while (k < n - 1) {
    const std::int32_t b = bogen(k);
    if (b == 0) {
      haenge(punkt(k + 1));
      FSegmente.push_back(letzter == 0 ? kSegLinie : kSegErsteLinie);
      letzter = 0;
      ++k;
      continue;
    }
    std::int32_t j = k;
    while (j < n - 1 && bogen(j) == b) ++j;
    const TBogenTabEintrag& a = FBogenTab->Item(std::abs(b));
    // Counterclockwise is the arc's own sense when Normal is not negative; a chord
    // against it, or the ring read backwards, turns it round.
    std::int32_t richtung = a.Normal >= 0 ? 1 : -1;
    if (b < 0) richtung = -richtung;
    if (Rueckwaerts) richtung = -richtung;
    const TPunktArrayPunkt& p1 = punkt(k);
    const TPunktArrayPunkt& p2 = punkt(j);
    double rm = 0, hm = 0;
    BogenHalbierungspunkt(richtung, rm, hm, p1.Rechts, p1.Hoch, p2.Rechts, p2.Hoch, a.RechtsM, a.HochM);
    FPunkte.push_back({rm, hm, 0, 0});
    haenge(p2);
    FSegmente.push_back(letzter == 1 ? kSegBogen : kSegErsterBogen);
    letzter = 1;
    k = j;
  }
  return true;
}

void TStrukturToSQL::Serialisiere(std::uint8_t Eigenschaften, bool Kurz) {
  if (FPunkte.empty()) Leer(FIndex);
  if (FWriteZ) Eigenschaften |= 0x01;
  if (FWriteM) Eigenschaften |= 0x02;
  const std::int64_t proPunkt = 16 + (FWriteZ ? 8 : 0) + (FWriteM ? 8 : 0);
  std::int64_t groesse = 6 + proPunkt * static_cast<std::int64_t>(FPunkte.size());
  if (!Kurz) {
    groesse += 4 + 4 + 5 * static_cast<std::int64_t>(FFiguren.size()) + 4 + 9 * static_cast<std::int64_t>(FShapes.size());
    if (FVersion == 2) groesse += 4 + static_cast<std::int64_t>(FSegmente.size());
  }
  if (groesse > 0x7fffffff) throw std::length_error("Geometrie zu groß für SQL Server");
  if (groesse > FMaxLength) {
    const std::int64_t neu = std::max<std::int64_t>(groesse, static_cast<std::int64_t>(FMaxLength) + 16384);
    FGeometry.resize(static_cast<std::size_t>(std::min<std::int64_t>(neu, 0x7fffffff)));
    FMaxLength = static_cast<std::int32_t>(FGeometry.size());
  }
  FOffset = 0;
  auto byte = [&](std::uint8_t b) { FGeometry.at(static_cast<std::size_t>(FOffset++)) = b; };
  auto int32 = [&](std::int32_t i) {
    const auto u = static_cast<std::uint32_t>(i);
    for (int s = 0; s < 32; s += 8) byte(static_cast<std::uint8_t>(u >> s));
  };
  auto dbl = [&](double d) {
    const auto u = std::bit_cast<std::uint64_t>(d);
    for (int s = 0; s < 64; s += 8) byte(static_cast<std::uint8_t>(u >> s));
  };
  int32(FSRID);
  byte(FVersion);
  byte(Eigenschaften);
  if (!Kurz) int32(static_cast<std::int32_t>(FPunkte.size()));
  for (const TKoordinate& p : FPunkte) {
    dbl(p.X);
    dbl(p.Y);
  }
  if (FWriteZ)
    for (const TKoordinate& p : FPunkte) dbl(p.Z);
  if (FWriteM)
    for (const TKoordinate& p : FPunkte) dbl(p.M);
  if (Kurz) return;
  int32(static_cast<std::int32_t>(FFiguren.size()));
  for (std::size_t f = 0; f < FFiguren.size(); ++f) {
    std::uint8_t attr = FFiguren[f].Attribut;
    if (FVersion == 2) attr = FFigurBogen.at(f) ? kVerbundV2 : kLinieV2;
    byte(attr);
    int32(FFiguren[f].ErsterPunkt);
  }
  int32(static_cast<std::int32_t>(FShapes.size()));
  for (const TShape& s : FShapes) {
    int32(s.Eltern);
    int32(s.ErsteFigur);
    byte(s.Typ);
  }
  if (FVersion == 2) {
    int32(static_cast<std::int32_t>(FSegmente.size()));
    for (std::uint8_t s : FSegmente) byte(s);
  }
}

// --- points ----------------------------------------------------------------------

void TStrukturToSQLPoint::WritePoint(double M, double Z, double Y, double X) {
  Reset();
  FPunkte.push_back({X, Y, Z, M});
  Serialisiere(kGueltig | kEinzelpunkt, true);
}

void TStrukturToSQLPoint::WriteGeometry(std::int32_t Index) {
  FIndex = Index;
  Reset();
  if (!FPunktArray) throw EFehler("Dem Geometrieschreiber ist kein Punktarray zugeordnet!");
  const std::int32_t flag = FPunktArray->Item(Index).UserFlag;
  std::int32_t n = 1;
  if (FDoCollection && flag > 0)
    while (Index + n <= FPunktArray->ArrayGr() && FPunktArray->Item(Index + n).UserFlag == flag) ++n;
  if (n < 2) {
    const TPunktArrayPunkt& p = FPunktArray->Item(Index);
    FPunkte.push_back({p.Rechts, p.Hoch, p.Z, p.M});
    Serialisiere(kGueltig | kEinzelpunkt, true);
    return;
  }
  FCollPoint = true;
  FShapes.push_back({-1, 0, kMultiPunkt});
  for (std::int32_t i = 0; i < n; ++i) {
    const TPunktArrayPunkt& p = FPunktArray->Item(Index + i);
    FShapes.push_back({0, static_cast<std::int32_t>(FFiguren.size()), kPunkt});
    FFiguren.push_back({kStrich, static_cast<std::int32_t>(FPunkte.size())});
    FFigurBogen.push_back(false);
    FPunkte.push_back({p.Rechts, p.Hoch, p.Z, p.M});
  }
  Serialisiere(kGueltig, false);
}

// --- lines -----------------------------------------------------------------------

void TStrukturToSQLPolyline::WriteGeometry(std::int32_t Index) {
  FIndex = Index;
  Reset();
  if (!FPolylineArray) throw EFehler("Dem Geometrieschreiber ist kein Linienarray zugeordnet!");
  const std::int32_t flag = FPolylineArray->Item(Index).UserFlag;
  std::int32_t n = 1;
  if (FDoCollection && flag > 0)
    while (Index + n <= FPolylineArray->ArrayGr() && FPolylineArray->Item(Index + n).UserFlag == flag) ++n;
  FCollPolyline = n > 1;
  if (FCollPolyline) {
    FShapes.push_back({-1, 0, kMultiLinie});
    FCurParent = 0;
  }
  bool kurve = false;
  for (std::int32_t i = Index; i < Index + n; ++i) {
    const TPolylineArrayLinie& l = FPolylineArray->Item(i);
    const std::size_t s = FShapes.size();
    FShapes.push_back({FCurParent, static_cast<std::int32_t>(FFiguren.size()), kLinie});
    if (FigurAusPunktTab(l.Anfang, l.Ende, false, kStrich)) {
      FShapes[s].Typ = kVerbundKurve;
      kurve = true;
    }
    FGeomLength += FPolylineArray->BerechneSegmentLaenge(l.Anfang, l.Ende);
  }
  // A multilinestring holds linestrings only; curves are gathered in a collection.
  if (FCollPolyline && kurve) FShapes[0].Typ = kSammlung;
  if (!FCollPolyline && FVersion == 1 && FPunkte.size() == 2) {
    Serialisiere(kGueltig | kEinzelstrecke, true);
    return;
  }
  Serialisiere(kGueltig, false);
}

// --- polygons --------------------------------------------------------------------

void TStrukturToSQLPolygon::WriteGeometry(std::int32_t Index) {
  if (!FPolyArray) throw EFehler("Dem Geometrieschreiber ist kein Polygonarray zugeordnet!");
  std::vector<std::int32_t> polygone{Index};
  const std::int32_t flag = FPolyArray->Item(Index).UserFlag;
  if (FDoCollection && flag > 0)
    for (std::int32_t i = Index + 1; i <= FPolyArray->ArrayGr(); ++i) {
      const TPolyArrayPoly& p = FPolyArray->Item(i);
      if (IstLoch(p)) continue;
      if (p.UserFlag != flag) break;
      polygone.push_back(i);
    }
  WritePolygone(polygone);
}

void TStrukturToSQLPolygon::WritePolygone(const std::vector<std::int32_t>& Polygone) {
  if (Polygone.empty()) Leer(0);
  FIndex = Polygone.front();
  Reset();
  if (!FPolyArray) throw EFehler("Dem Geometrieschreiber ist kein Polygonarray zugeordnet!");
  FCollPoly = Polygone.size() > 1;
  if (FCollPoly) {
    FShapes.push_back({-1, 0, kMultiPolygon});
    FCurParent = 0;
  }
  bool kurve = false;
  for (std::int32_t i : Polygone) {
    std::vector<std::int32_t> ringe = Ringe(*FPolyArray, i);
    if (!FWriteHoles) ringe.resize(1);
    const std::size_t s = FShapes.size();
    FShapes.push_back({FCurParent, static_cast<std::int32_t>(FFiguren.size()), kPolygon});
    bool bogen = false;
    for (std::size_t r = 0; r < ringe.size(); ++r) {
      const TPolyArrayPoly& p = FPolyArray->Item(ringe[r]);
      bogen |= FigurAusPunktTab(p.Anfang, p.Ende, true, r == 0 ? kAussenring : kInnenring);
    }
    // A polygon holds straight rings only; one ring with an arc makes the whole a
    // curve polygon.
    if (bogen) {
      FShapes[s].Typ = kKurvenPolygon;
      kurve = true;
    }
    FGeomArea += FPolyArray->Item(i).Flaeche;
  }
  if (FCollPoly && kurve) FShapes[0].Typ = kSammlung;
  Serialisiere(kGueltig, false);
}

}  // namespace parzella
