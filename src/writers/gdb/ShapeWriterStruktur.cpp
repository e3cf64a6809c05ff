/*
 * Builds ESRI shape records in a reusable byte buffer that grows on demand. Each Fill operation
 * calls Reset and writes the type, box, part offsets and coordinates through PutInt and PutDouble.
 * It then appends Z, M and curve data that the point pass gathered in side buffers. Polygons and
 * polylines go through SchreibeTeile, which counts every part's points first so the part offsets
 * can come before the coordinates. Object-wide ranges and the record count grow across records,
 * while Reset restarts the per-record Z and M ranges.
 */
#include "writers/gdb/ShapeWriterStruktur.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Fehler.h"
#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

namespace {

// A negative LochIndex marks a hole. The polygon group scan skips holes, so a hole neither joins a
// group nor ends it.
bool IstLoch(const TPolyArrayPoly& p) { return p.LochIndex < 0; }

// Writes the low byte first (little-endian): 0x01020304 becomes 04 03 02 01.
void Schreibe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Haenge32(std::vector<std::uint8_t>& b, std::int32_t v) {
  const std::size_t n = b.size();
  b.resize(n + 4);
  Schreibe32(&b[n], static_cast<std::uint32_t>(v));
}

// Copies the double's bit pattern into an integer through memcpy, then appends it little-endian,
// as PutDouble does, but to a side buffer.
void HaengeDouble(std::vector<std::uint8_t>& b, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

}  // namespace

// Without a polygon or polyline array, the record is written as a single point.
void TStrukturToShape::Write() {
  if (FPolyArray)
    Fill_ShapeBufPolygon(FIndex);
  else if (FPolylineArray)
    Fill_ShapeBufPolyline(FIndex);
  else
    Fill_ShapeBufPoint(FIndex);
}

// Grows to what is needed or by 2048 bytes, whichever is more. With FOffset 2040, n 16 and
// capacity 2048, the new size is max(2056, 4096) = 4096. resize keeps the earlier bytes.
void TStrukturToShape::EnsureCapacity(std::int32_t n) {
  if (FOffset + n <= FMaxLength) return;
  FMaxLength = std::max(FOffset + n, FMaxLength + 2048);
  FGeometry.resize(static_cast<std::size_t>(FMaxLength));
}

void TStrukturToShape::PutInt(std::int32_t i) {
  EnsureCapacity(4);
  Schreibe32(&FGeometry[static_cast<std::size_t>(FOffset)], static_cast<std::uint32_t>(i));
  FOffset += 4;
}

void TStrukturToShape::PutDouble(double d) {
  EnsureCapacity(8);
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  for (int k = 0; k < 8; ++k) FGeometry[static_cast<std::size_t>(FOffset + k)] = static_cast<std::uint8_t>(u >> (8 * k));
  FOffset += 8;
}

// FGeometry keeps its old bytes and size; GetBuf shows only the first FOffset bytes. Object-wide
// ranges and FRecordNumber are not reset.
void TStrukturToShape::Reset() {
  FOffset = 0;
  FZMinE = FZMaxE = FMMinE = FMMaxE = -1e40;
  FZValuesBuf.clear();
  FMValuesBuf.clear();
  FArcValuesBuf.clear();
  FNumArcs = 0;
  FPointNum = 0;
  FPartNum = 0;
}

void TStrukturToShape::Weite(double X, double Y) {
  FXMin = std::min(FXMin, X);
  FXMax = std::max(FXMax, X);
  FYmin = std::min(FYmin, Y);
  FYmax = std::max(FYmax, Y);
}

// Arcs stay curves only when resolution is off, an arc table is assigned and the part has arcs.
bool TStrukturToShape::BoegenBehalten(bool HatArc) const { return !FBogenAufl && FBogenTab && HatArc; }

// Example: entries 0 to 4 with arc values 0, 7, 7, 7, 0. Entry 0 counts as the first entry and
// entry 1 because its value changes. Entries 2 and 3 do not count, and entry 4 counts as the last.
// That gives 3, the same count SchreibePunkte writes.
std::int32_t TStrukturToShape::PunktAnzahl(std::int32_t Anfang, std::int32_t Ende, bool HatArc) const {
  if (!BoegenBehalten(HatArc)) return Ende - Anfang + 1;
  std::int32_t n = 0;
  for (std::int32_t a = Anfang; a <= Ende; ++a) {
    const std::int32_t v = FPunktTab->Item(a).Bogen;
    // the last entry closes the ring or ends the line: it is always a point
    if (a == Anfang || a == Ende || v == 0 || v != FPunktTab->Item(a - 1).Bogen) ++n;
  }
  return n;
}

void TStrukturToShape::SchreibePunkte(std::int32_t Anfang, std::int32_t Ende, bool HatArc) {
  const bool boegen = BoegenBehalten(HatArc);
  std::int32_t a = Anfang;
  while (a <= Ende) {
    const TPunktTabEintrag& e = FPunktTab->Item(a);
    const TPunktArrayPunkt& p = FPunktArray->Item(e.Punkt);
    ++FPointNum;
    PutDouble(p.Rechts);
    PutDouble(p.Hoch);
    Weite(p.Rechts, p.Hoch);
    if (FWriteZ) {
      HaengeDouble(FZValuesBuf, p.Z);
      // -1e40 means no Z value yet in this record, so the first one sets both bounds.
      if (FZMinE == -1e40 || p.Z < FZMinE) FZMinE = p.Z;
      if (FZMaxE == -1e40 || p.Z > FZMaxE) FZMaxE = p.Z;
    }
    if (FWriteM) {
      HaengeDouble(FMValuesBuf, p.M);
      if (FMMinE == -1e40 || p.M < FMMinE) FMMinE = p.M;
      if (FMMaxE == -1e40 || p.M > FMMaxE) FMMaxE = p.M;
    }
    ++a;
    const std::int32_t v = e.Bogen;
    if (!boegen || v == 0 || a > Ende) continue;
    // The run of entries with this arc value ends at the first entry after it, the
    // arc's end point, which the next pass writes; the last entry is never skipped.
    while (a < Ende && FPunktTab->Item(a).Bogen == v) ++a;
    // The absolute arc value selects the arc table entry. The sign of Normal gives the direction,
    // and a negative arc value reverses it.
    const TBogenTabEintrag& bogen = FBogenTab->Item(std::abs(v));
    std::int32_t richtung = bogen.Normal >= 0 ? 1 : -1;
    if (v < 0) richtung = -richtung;
    const TPunktArrayPunkt& ende = FPunktArray->Item(FPunktTab->Item(a).Punkt);
    double rm = 0, hm = 0;
    BogenHalbierungspunkt(richtung, rm, hm, p.Rechts, p.Hoch, ende.Rechts, ende.Hoch, bogen.RechtsM, bogen.HochM);
    ++FNumArcs;
    // Curve record of 28 bytes: the index of the arc's start point within this shape, the curve
    // type, the halfway point as two doubles and the flags. FPointNum was already incremented for
    // that point, hence the minus one.
    Haenge32(FArcValuesBuf, FPointNum - 1);
    Haenge32(FArcValuesBuf, kKreisbogen);
    HaengeDouble(FArcValuesBuf, rm);
    HaengeDouble(FArcValuesBuf, hm);
    Haenge32(FArcValuesBuf, kBogenPunktInnen);
  }
}

// Appends the Z block, then the M block, each as min, max, then the values. A range that still
// holds the sentinel is written as 0.
void TStrukturToShape::AnhaengenZM() {
  auto teil = [&](double lo, double hi, const std::vector<std::uint8_t>& werte) {
    PutDouble(lo == -1e40 ? 0 : lo);
    PutDouble(hi == -1e40 ? 0 : hi);
    EnsureCapacity(static_cast<std::int32_t>(werte.size()));
    std::memcpy(&FGeometry[static_cast<std::size_t>(FOffset)], werte.data(), werte.size());
    FOffset += static_cast<std::int32_t>(werte.size());
  };
  if (FWriteZ) {
    teil(FZMinE, FZMaxE, FZValuesBuf);
    FZMin = std::min(FZMin, FZMinE);
    FZMax = std::max(FZMax, FZMaxE);
  }
  if (FWriteM) {
    teil(FMMinE, FMMaxE, FMValuesBuf);
    FMMin = std::min(FMMin, FMMinE);
    FMMax = std::max(FMMax, FMMaxE);
  }
}

void TStrukturToShape::SchreibeTeile(std::int32_t Typ, std::int32_t TypMitBogen, const std::vector<TTeil>& Teile,
                                     const double Box[4]) {
  if (!FPunktArray || !FPunktTab) throw EFehler("Dem Geometrieschreiber ist keine Punkttabelle zugeordnet!");
  std::int32_t punkte = 0;
  bool bogen = false;
  std::vector<std::int32_t> anzahl;
  for (const TTeil& t : Teile) {
    anzahl.push_back(PunktAnzahl(t.Anfang, t.Ende, t.HatArc));
    punkte += anzahl.back();
    bogen = bogen || BoegenBehalten(t.HatArc);
  }
  // Example: a polygon with Z and no kept arcs gets 5 + 10 = 15. With kept arcs it gets 51 |
  // kMitKurven, and TypZusatz is not added.
  PutInt(bogen ? (TypMitBogen | kMitKurven) : Typ + TypZusatz());
  for (int k = 0; k < 4; ++k) PutDouble(Box[k]);
  PutInt(static_cast<std::int32_t>(Teile.size()));
  PutInt(punkte);
  // Part offsets are point indices: counts 4 and 3 give offsets 0 and 4.
  std::int32_t start = 0;
  for (std::int32_t n : anzahl) {
    PutInt(start);
    start += n;
  }
  // FPointNum restarts so the curve records index the points of this shape. FPartNum counts
  // distinct group members, not rings.
  FPointNum = 0;
  FPartNum = 0;
  std::int32_t mitglied = -1;
  for (const TTeil& t : Teile) {
    if (t.Mitglied != mitglied) {
      mitglied = t.Mitglied;
      ++FPartNum;
    }
    SchreibePunkte(t.Anfang, t.Ende, t.HatArc);
  }
  AnhaengenZM();
  // The arc count and the curve records follow only when at least one part kept its arcs.
  if (bogen) {
    PutInt(FNumArcs);
    EnsureCapacity(static_cast<std::int32_t>(FArcValuesBuf.size()));
    std::memcpy(&FGeometry[static_cast<std::size_t>(FOffset)], FArcValuesBuf.data(), FArcValuesBuf.size());
    FOffset += static_cast<std::int32_t>(FArcValuesBuf.size());
  }
  ++FRecordNumber;
}

void TStrukturToShape::Fill_ShapeBufPolygon(std::int32_t Index) {
  if (!FPolyArray) throw EFehler("Dem Geometrieschreiber ist kein Polygonarray zugeordnet!");
  Reset();
  const TPolyArrayPoly& erster = FPolyArray->Item(Index);
  std::vector<std::int32_t> mitglieder{Index};
  // Collects the following outer polygons that share the first polygon's UserFlag, skipping holes,
  // up to the first outer polygon with another flag. The array is indexed inclusively up to
  // ArrayGr.
  if (FDoCollection && erster.UserFlag >= 0)
    for (std::int32_t i = Index + 1; i <= FPolyArray->ArrayGr(); ++i) {
      const TPolyArrayPoly& p = FPolyArray->Item(i);
      if (IstLoch(p)) continue;
      if (p.UserFlag != erster.UserFlag) break;
      mitglieder.push_back(i);
    }
  // each member's own ring, then the rings of its hole chain, in stored point order
  std::vector<TTeil> teile;
  for (std::int32_t m : mitglieder)
    for (std::int32_t r : Ringe(*FPolyArray, m)) {
      const TPolyArrayPoly& p = FPolyArray->Item(r);
      teile.push_back({p.Anfang, p.Ende, p.HatArc, m});
    }
  const double box[4] = {erster.RechtsMin, erster.HochMin, erster.RechtsMax, erster.HochMax};
  SchreibeTeile(kFlaeche, kFlaecheMitBogen, teile, box);
}

void TStrukturToShape::Fill_ShapeBufPolyline(std::int32_t Index) {
  if (!FPolylineArray) throw EFehler("Dem Geometrieschreiber ist kein Polylinearray zugeordnet!");
  Reset();
  const TPolylineArrayLinie& erste = FPolylineArray->Item(Index);
  std::vector<std::int32_t> mitglieder{Index};
  // Same grouping as for polygons, but every following line counts, because lines have no holes to
  // skip.
  if (FDoCollection && erste.UserFlag >= 0)
    for (std::int32_t i = Index + 1; i <= FPolylineArray->ArrayGr(); ++i) {
      if (FPolylineArray->Item(i).UserFlag != erste.UserFlag) break;
      mitglieder.push_back(i);
    }
  std::vector<TTeil> teile;
  for (std::int32_t m : mitglieder) {
    const TPolylineArrayLinie& l = FPolylineArray->Item(m);
    teile.push_back({l.Anfang, l.Ende, l.HatArc, m});
  }
  const double box[4] = {erste.RechtsMin, erste.HochMin, erste.RechtsMax, erste.HochMax};
  SchreibeTeile(kLinie, kLinieMitBogen, teile, box);
}

void TStrukturToShape::Fill_ShapeBufPoint(std::int32_t Index) {
  if (!FPunktArray) throw EFehler("Dem Geometrieschreiber ist kein Punktarray zugeordnet!");
  Reset();
  const TPunktArrayPunkt& p = FPunktArray->Item(Index);
  PutInt(kPunkt + TypZusatz());
  PutDouble(p.Rechts);
  PutDouble(p.Hoch);
  Weite(p.Rechts, p.Hoch);
  // A single point writes Z and M directly after X and Y, with no range fields.
  if (FWriteZ) PutDouble(p.Z);
  if (FWriteM) PutDouble(p.M);
  ++FRecordNumber;
}

// Needs no array. Z and M, when enabled, are written as 0.
void TStrukturToShape::Fill_ShapeBufPointXY(double X, double Y) {
  Reset();
  PutInt(kPunkt + TypZusatz());
  PutDouble(X);
  PutDouble(Y);
  Weite(X, Y);
  if (FWriteZ) PutDouble(0);
  if (FWriteM) PutDouble(0);
  ++FRecordNumber;
}

// A multipoint of the point records from Index on that share its UserFlag.
void TStrukturToShape::Fill_ShapeBufMultiPoint(std::int32_t Index) {
  if (!FPunktArray) throw EFehler("Dem Geometrieschreiber ist kein Punktarray zugeordnet!");
  Reset();
  std::vector<std::int32_t> punkte{Index};
  const std::int32_t flag = FPunktArray->Item(Index).UserFlag;
  if (FDoCollection && flag >= 0)
    for (std::int32_t i = Index + 1; i <= FPunktArray->ArrayGr() && FPunktArray->Item(i).UserFlag == flag; ++i)
      punkte.push_back(i);
  // The box starts inverted at ±1e300, so the first point sets all four bounds.
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (std::int32_t i : punkte) {
    const TPunktArrayPunkt& p = FPunktArray->Item(i);
    box[0] = std::min(box[0], p.Rechts);
    box[1] = std::min(box[1], p.Hoch);
    box[2] = std::max(box[2], p.Rechts);
    box[3] = std::max(box[3], p.Hoch);
  }
  PutInt(kMultiPunkt + TypZusatz());
  for (double b : box) PutDouble(b);
  PutInt(static_cast<std::int32_t>(punkte.size()));
  for (std::int32_t i : punkte) {
    const TPunktArrayPunkt& p = FPunktArray->Item(i);
    PutDouble(p.Rechts);
    PutDouble(p.Hoch);
    Weite(p.Rechts, p.Hoch);
    if (FWriteZ) HaengeDouble(FZValuesBuf, p.Z);
    if (FWriteM) HaengeDouble(FMValuesBuf, p.M);
  }
  AnhaengenZM();
  ++FRecordNumber;
}

}  // namespace parzella
