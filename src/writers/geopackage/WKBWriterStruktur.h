// Well-Known Binary of the structure records: points, lines and polygons with their
// hole chains, single or gathered into multi-geometries, into one growable buffer that
// serves every geometry of a layer. Little-endian, two-dimensional, every vertex as the
// double it is (no rounding). Arcs are already points in the point table, so every
// entry becomes a vertex; rings are written exactly as the table holds them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "writers/WriterStruktur.h"

namespace parzella {

class TStrukturToWKB : public TWriterStruktur {
 public:
  // No spatial reference until one is set: srs_id -1.
  TStrukturToWKB();

  // Serialises record Index of the attached array; the writer calls WriteGeometry.
  void Write() override { WriteGeometry(FIndex); }
  void SetIndex(std::int32_t Wert) { FIndex = Wert; }
  // A single geometry goes out as a multi-geometry of one member (WritePoint,
  // WritePolyline, WritePolygone): a GeoPackage column holds the type it declares.
  bool ImmerMulti = false;

  // The written bytes; valid until the next write.
  std::span<const std::uint8_t> GetBuf() const { return {FGeometry.data(), static_cast<std::size_t>(FOffset)}; }
  std::vector<std::uint8_t> GetBufAsBytes() const { return {FGeometry.begin(), FGeometry.begin() + FOffset}; }
  std::string GetBufAsString() const { return {FGeometry.begin(), FGeometry.begin() + FOffset}; }
  std::int32_t MaxLength() const { return FMaxLength; }

  virtual void ResetBuffer();
  virtual void WriteGeometry(std::int32_t Index) = 0;

  // Consecutive records with the same positive UserFlag, from Index on (holes skipped
  // for polygons): the number of members a geometry written from Index gathers.
  std::int32_t ZaehlePunkte(std::int32_t Index) const;
  std::int32_t ZaehleLinien(std::int32_t Index) const;
  std::int32_t ZaehleFlaechen(std::int32_t Index) const;

 protected:
  void EnsureCapacity(std::int32_t n);
  void PutByte(std::uint8_t b);
  void PutInt(std::uint32_t i);
  void PutDouble(double d);
  void WriteWKBHeader(std::uint32_t Typ);
  void WriteKoordinate(double X, double Y, double Z = 0, double M = 0);
  void WritePunktTab(std::int32_t Anfang, std::int32_t Ende, bool Rueckwaerts);

  void WritePunkte(std::int32_t Index);
  void WriteLinien(std::int32_t Index);
  void WriteFlaechen(std::int32_t Index);
  // One Polygon: the record and the rings of its hole chain.
  void WriteRinge(std::int32_t Index);
  // Polygon or MultiPolygon of exactly these non-hole records.
  void WriteFlaechenListe(const std::vector<std::int32_t>& Polygone);

  std::int32_t FIndex = 1;
  std::vector<std::uint8_t> FGeometry;
  std::int32_t FOffset = 0;
  std::int32_t FMaxLength = 0;
};

}  // namespace parzella
