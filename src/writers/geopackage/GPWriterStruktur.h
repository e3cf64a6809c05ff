// GeoPackage geometry blobs: the binary header (magic, version, flags, srs_id, envelope
// minx, maxx, miny, maxy; little-endian) in front of the WKB of one record.
#pragma once

#include <cstdint>
#include <vector>

#include "writers/geopackage/WKBWriterStruktur.h"

namespace parzella {

class TStrukturToGP : public TStrukturToWKB {
 public:
  // The blob starts with the header, so the WKB part must not reset what it follows.
  void ResetBuffer() override {}

  // Envelope of everything written so far (-1e40 before the first geometry).
  double FXmin = -1e40, FXmax = -1e40, FYmin = -1e40, FYmax = -1e40;

 protected:
  void BeginneBlob();
  void WriteGPHeader(double MinX, double MaxX, double MinY, double MaxY);
};

class TStrukturToGPPoint : public TStrukturToGP {
 public:
  void WriteGeometry(std::int32_t Index) override;
  // One free coordinate as Point; Z and M are not written in two dimensions.
  void WritePoint(double M, double Z, double Hoch, double Rechts);
};

class TStrukturToGPPolyline : public TStrukturToGP {
 public:
  void WriteGeometry(std::int32_t Index) override;
  // Point-table entries Anfang..Ende of the attached point table as one LineString.
  void WritePolyline(std::int32_t Anfang, std::int32_t Ende);
};

class TStrukturToGPPolygon : public TStrukturToGP {
 public:
  void WriteGeometry(std::int32_t Index) override;
  // Exactly these non-hole records (with their holes): Polygon for one, else
  // MultiPolygon; the envelope covers all of them.
  void WritePolygone(const std::vector<std::int32_t>& Polygone);
};

}  // namespace parzella
