/*
 * Turns records of the attached point, polyline and polygon arrays into Well-Known Binary in one
 * reusable byte buffer. Each Write* entry first resets the write offset, then writes a header and
 * the coordinates through the Put* helpers, which grow the buffer on demand. The Zaehle* methods
 * decide whether a record stands alone or opens a run of records that share a positive UserFlag;
 * such a run becomes one multi-geometry. Polygons take their rings from Ringe, and each ring's
 * points are written in reverse table order.
 */
#include "writers/geopackage/WKBWriterStruktur.h"

#include <bit>
#include <stdexcept>

#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

namespace {

// These are the WKB geometry type codes. WriteWKBHeader adds 1000 for Z and 2000 for M, so a
// Polygon with Z is written as 1003.
constexpr std::uint32_t kPoint = 1, kLineString = 2, kPolygon = 3, kMultiPoint = 4, kMultiLineString = 5,
                        kMultiPolygon = 6;

// Records for which this holds are skipped when ZaehleFlaechen counts polygons and when
// WriteFlaechen gathers them.
bool IstLoch(const TPolyArrayPoly& p) { return p.LochIndex < 0; }

}  // namespace

TStrukturToWKB::TStrukturToWKB() {
  FSRID = -1;
  FWriteHoles = true;
  FGeomFieldName = "GEOMETRY";
  FKeyFieldName = "GDO_GID";
}

// Only the write position and the measures are reset. The allocation stays, so the next geometry
// of the layer reuses it.
void TStrukturToWKB::ResetBuffer() {
  FOffset = 0;
  FGeomArea = 0;
  FGeomLength = 0;
}

// Grows by at least 16 KiB so that a layer of thousands of rows allocates a few times.
void TStrukturToWKB::EnsureCapacity(std::int32_t n) {
  // Example: with FOffset 16380, FMaxLength 16384 and n 8, 16388 bytes do not fit, so the buffer
  // grows to max(16388, 32768) = 32768 bytes. A size beyond the int32 range throws instead.
  if (static_cast<std::int64_t>(FOffset) + n <= FMaxLength) return;
  const std::int64_t neu = std::max<std::int64_t>(static_cast<std::int64_t>(FOffset) + n,
                                                  static_cast<std::int64_t>(FMaxLength) + 16384);
  if (neu > 0x7fffffff) throw std::length_error("Geometrie zu groß für einen WKB-Puffer");
  FGeometry.resize(static_cast<std::size_t>(neu));
  FMaxLength = static_cast<std::int32_t>(neu);
}

void TStrukturToWKB::PutByte(std::uint8_t b) {
  EnsureCapacity(1);
  FGeometry[static_cast<std::size_t>(FOffset++)] = b;
}

// Byte by byte: the files are little-endian whatever the machine is.
void TStrukturToWKB::PutInt(std::uint32_t i) {
  EnsureCapacity(4);
  for (int k = 0; k < 4; ++k) FGeometry[static_cast<std::size_t>(FOffset++)] = static_cast<std::uint8_t>(i >> (8 * k));
}

void TStrukturToWKB::PutDouble(double d) {
  EnsureCapacity(8);
  const auto u = std::bit_cast<std::uint64_t>(d);
  for (int k = 0; k < 8; ++k) FGeometry[static_cast<std::size_t>(FOffset++)] = static_cast<std::uint8_t>(u >> (8 * k));
}

void TStrukturToWKB::WriteWKBHeader(std::uint32_t Typ) {
  // Byte order marker 1 means every number that follows is little-endian.
  PutByte(1);
  PutInt(Typ + (FWriteZ ? 1000 : 0) + (FWriteM ? 2000 : 0));
}

void TStrukturToWKB::WriteKoordinate(double X, double Y, double Z, double M) {
  PutDouble(X);
  PutDouble(Y);
  if (FWriteZ) PutDouble(Z);
  if (FWriteM) PutDouble(M);
}

void TStrukturToWKB::WritePunktTab(std::int32_t Anfang, std::int32_t Ende, bool Rueckwaerts) {
  // The point count comes first, then Ende - Anfang + 1 vertices. Each table entry names a point
  // in FPunktArray.
  PutInt(static_cast<std::uint32_t>(Ende - Anfang + 1));
  for (std::int32_t i = 0; i <= Ende - Anfang; ++i) {
    // In reverse, the walk runs from Ende down to Anfang, so the ring's orientation is flipped
    // relative to the table.
    const std::int32_t k = Rueckwaerts ? Ende - i : Anfang + i;
    const TPunktArrayPunkt& p = FPunktArray->Item(FPunktTab->Item(k).Punkt);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
  }
}

std::int32_t TStrukturToWKB::ZaehlePunkte(std::int32_t Index) const {
  const std::int32_t flag = FPunktArray->Item(Index).UserFlag;
  // A flag of zero or below never groups, so the record is counted alone.
  if (flag <= 0) return 1;
  std::int32_t n = 1;
  while (Index + n <= FPunktArray->ArrayGr() && FPunktArray->Item(Index + n).UserFlag == flag) ++n;
  return n;
}

std::int32_t TStrukturToWKB::ZaehleLinien(std::int32_t Index) const {
  const std::int32_t flag = FPolylineArray->Item(Index).UserFlag;
  if (flag <= 0) return 1;
  std::int32_t n = 1;
  while (Index + n <= FPolylineArray->ArrayGr() && FPolylineArray->Item(Index + n).UserFlag == flag) ++n;
  return n;
}

std::int32_t TStrukturToWKB::ZaehleFlaechen(std::int32_t Index) const {
  const std::int32_t flag = FPolyArray->Item(Index).UserFlag;
  if (flag <= 0) return 1;
  std::int32_t n = 1;
  // Example: flag 7 is on records 3 and 5, record 4 is skipped by IstLoch, and record 6 has flag
  // 8. The loop stops at 6 and returns 2.
  for (std::int32_t i = Index + 1; i <= FPolyArray->ArrayGr(); ++i) {
    const TPolyArrayPoly& p = FPolyArray->Item(i);
    if (IstLoch(p)) continue;
    if (p.UserFlag != flag) break;
    ++n;
  }
  return n;
}

void TStrukturToWKB::WritePunkte(std::int32_t Index) {
  ResetBuffer();
  const std::int32_t n = ZaehlePunkte(Index);
  // A single point is written as a plain Point, without a multi wrapper.
  if (n < 2) {
    WriteWKBHeader(kPoint);
    const TPunktArrayPunkt& p = FPunktArray->Item(Index);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
    return;
  }
  // Each member of the MultiPoint carries its own byte order and type header.
  WriteWKBHeader(kMultiPoint);
  PutInt(static_cast<std::uint32_t>(n));
  for (std::int32_t i = Index; i < Index + n; ++i) {
    WriteWKBHeader(kPoint);
    const TPunktArrayPunkt& p = FPunktArray->Item(i);
    WriteKoordinate(p.Rechts, p.Hoch, p.Z, p.M);
  }
}

void TStrukturToWKB::WriteLinien(std::int32_t Index) {
  ResetBuffer();
  const std::int32_t n = ZaehleLinien(Index);
  // Only two or more lines get the MultiLineString header and count. A single line leaves just its
  // LineString in the buffer.
  if (n >= 2) {
    WriteWKBHeader(kMultiLineString);
    PutInt(static_cast<std::uint32_t>(n));
  }
  for (std::int32_t i = Index; i < Index + n; ++i) {
    const TPolylineArrayLinie& l = FPolylineArray->Item(i);
    WriteWKBHeader(kLineString);
    WritePunktTab(l.Anfang, l.Ende, false);
  }
}

void TStrukturToWKB::WriteRinge(std::int32_t Index) {
  std::vector<std::int32_t> ringe = Ringe(*FPolyArray, Index);
  // Without holes, only the first ring of the list is kept.
  if (!FWriteHoles) ringe.resize(1);
  WriteWKBHeader(kPolygon);
  PutInt(static_cast<std::uint32_t>(ringe.size()));
  for (std::int32_t r : ringe) {
    const TPolyArrayPoly& p = FPolyArray->Item(r);
    WritePunktTab(p.Anfang, p.Ende, true);
  }
}

void TStrukturToWKB::WriteFlaechen(std::int32_t Index) {
  ResetBuffer();
  const std::int32_t n = ZaehleFlaechen(Index);
  if (n < 2) {
    WriteRinge(Index);
    return;
  }
  WriteWKBHeader(kMultiPolygon);
  PutInt(static_cast<std::uint32_t>(n));
  std::int32_t geschrieben = 0;
  // The loop walks from Index, skipping records for which IstLoch holds, until the n members
  // counted by ZaehleFlaechen are written. Both methods must therefore skip the same records.
  for (std::int32_t i = Index; geschrieben < n; ++i) {
    if (IstLoch(FPolyArray->Item(i))) continue;
    WriteRinge(i);
    ++geschrieben;
  }
}

void TStrukturToWKB::WriteFlaechenListe(const std::vector<std::int32_t>& Polygone) {
  ResetBuffer();
  // ImmerMulti forces a one-member MultiPolygon. An empty list also yields a MultiPolygon, with
  // member count 0.
  if (Polygone.size() == 1 && !ImmerMulti) {
    WriteRinge(Polygone.front());
    return;
  }
  WriteWKBHeader(kMultiPolygon);
  PutInt(static_cast<std::uint32_t>(Polygone.size()));
  for (std::int32_t i : Polygone) WriteRinge(i);
}

}  // namespace parzella
