/*
 * Builds GeoPackage geometry blobs for points, polylines and polygons on top of the WKB writer.
 * Each Write method restarts the buffer with BeginneBlob, writes the header and its envelope
 * through WriteGPHeader, and only then the WKB body, so that order is fixed. Index-based writes
 * take the record's stored box, while WritePolyline and WritePolygone compute the box from the
 * vertices. FXmin to FYmax keep growing across all blobs of one writer, and the caller reads them
 * to extend a table's extent.
 */
#include "writers/geopackage/GPWriterStruktur.h"

#include <algorithm>

#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"

namespace parzella {

// ResetBuffer does nothing in this class, so each blob restarts here, and the header must be the
// first thing written after it.
void TStrukturToGP::BeginneBlob() {
  FOffset = 0;
  FGeomArea = 0;
  FGeomLength = 0;
}

void TStrukturToGP::WriteGPHeader(double MinX, double MaxX, double MinY, double MaxY) {
  // Before the first geometry all four fields hold -1e40. Without copying the first box, the min
  // below would keep -1e40 for FXmin and FYmin forever.
  if (FXmin == -1e40) {
    FXmin = MinX;
    FXmax = MaxX;
    FYmin = MinY;
    FYmax = MaxY;
  }
  FXmin = std::min(FXmin, MinX);
  FXmax = std::max(FXmax, MaxX);
  FYmin = std::min(FYmin, MinY);
  FYmax = std::max(FYmax, MaxY);
  PutByte(0x47);
  PutByte(0x50);
  PutByte(0);
  // Little-endian, envelope of four doubles, not empty, standard binary.
  PutByte(0x03);
  // The srs_id takes four bytes, so the envelope (minx, maxx, miny, maxy) fills bytes 8 to 39.
  // FuelleRTree reads it back from there.
  PutInt(static_cast<std::uint32_t>(FSRID));
  PutDouble(MinX);
  PutDouble(MaxX);
  PutDouble(MinY);
  PutDouble(MaxY);
}

void TStrukturToGPPoint::WriteGeometry(std::int32_t Index) {
  BeginneBlob();
  const TPunktArrayPunkt& p = FPunktArray->Item(Index);
  WriteGPHeader(p.Rechts, p.Rechts, p.Hoch, p.Hoch);
  WritePunkte(Index);
}

void TStrukturToGPPoint::WritePoint(double M, double Z, double Hoch, double Rechts) {
  BeginneBlob();
  WriteGPHeader(Rechts, Rechts, Hoch, Hoch);
  if (ImmerMulti) {
    // With ImmerMulti the point is wrapped as a MultiPoint (WKB type 4) with one member, which
    // matches the MULTIPOINT columns it is stored in.
    WriteWKBHeader(4);
    PutInt(1);
  }
  WriteWKBHeader(1);
  WriteKoordinate(Rechts, Hoch, Z, M);
}

void TStrukturToGPPolyline::WriteGeometry(std::int32_t Index) {
  BeginneBlob();
  const TPolylineArrayLinie& l = FPolylineArray->Item(Index);
  WriteGPHeader(l.RechtsMin, l.RechtsMax, l.HochMin, l.HochMax);
  WriteLinien(Index);
}

void TStrukturToGPPolyline::WritePolyline(std::int32_t Anfang, std::int32_t Ende) {
  BeginneBlob();
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  for (std::int32_t k = Anfang; k <= Ende; ++k) {
    const TPunktArrayPunkt& p = FPunktArray->Item(FPunktTab->Item(k).Punkt);
    minx = std::min(minx, p.Rechts);
    maxx = std::max(maxx, p.Rechts);
    miny = std::min(miny, p.Hoch);
    maxy = std::max(maxy, p.Hoch);
  }
  WriteGPHeader(minx, maxx, miny, maxy);
  if (ImmerMulti) {
    // The same wrapping applies here: a MultiLineString (type 5) holding one LineString (type 2)
    // of the entries Anfang..Ende, both ends included.
    WriteWKBHeader(5);
    PutInt(1);
  }
  WriteWKBHeader(2);
  WritePunktTab(Anfang, Ende, false);
}

void TStrukturToGPPolygon::WriteGeometry(std::int32_t Index) {
  BeginneBlob();
  const TPolyArrayPoly& p = FPolyArray->Item(Index);
  WriteGPHeader(p.RechtsMin, p.RechtsMax, p.HochMin, p.HochMax);
  WriteFlaechen(Index);
}

void TStrukturToGPPolygon::WritePolygone(const std::vector<std::int32_t>& Polygone) {
  BeginneBlob();
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  // From the vertices: the stored box may predate a conversion of the coordinates, and
  // the spatial index is built from this envelope.
  for (std::int32_t i : Polygone) {
    const TPolyArrayPoly& r = FPolyArray->Item(i);
    for (std::int32_t k = r.Anfang; k <= r.Ende; ++k) {
      const TPunktArrayPunkt& p = FPunktArray->Item(FPunktTab->Item(k).Punkt);
      minx = std::min(minx, p.Rechts);
      maxx = std::max(maxx, p.Rechts);
      miny = std::min(miny, p.Hoch);
      maxy = std::max(maxy, p.Hoch);
    }
  }
  WriteGPHeader(minx, maxx, miny, maxy);
  WriteFlaechenListe(Polygone);
}

}  // namespace parzella
