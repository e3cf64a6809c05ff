// SQL Server's native serialization of the geometry type (little-endian): SRID,
// version, properties, then the points, figures, shapes and, in version 2, the
// segments of the curves. Version 1 is written unless a figure keeps a true arc;
// a lone point and a lone straight segment use the short forms without tables.
//
// The geometry is gathered into its tables first and serialised in one pass into a
// buffer reserved at its full size, so the counts in front always agree with the
// sections behind them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "writers/WriterStruktur.h"

namespace parzella {

class TStrukturToSQL : public TWriterStruktur {
 public:
  TStrukturToSQL();

  // Serialises the geometry of record Index of the attached array.
  void Write() override { WriteGeometry(FIndex); }
  void SetIndex(std::int32_t Wert) { FIndex = Wert; }
  virtual void WriteGeometry(std::int32_t Index) = 0;

  std::span<const std::uint8_t> GetBuf() const { return {FGeometry.data(), static_cast<std::size_t>(FOffset)}; }
  std::vector<std::uint8_t> GetBufAsBytes() const { return {FGeometry.begin(), FGeometry.begin() + FOffset}; }
  std::string GetBufAsString() const { return {FGeometry.begin(), FGeometry.begin() + FOffset}; }
  // Upper-case hexadecimal text of the bytes, as a bcp data file takes a binary column.
  std::string GetBufAsHex() const;

  std::uint8_t Version() const { return FVersion; }
  std::int32_t NumPoints() const { return static_cast<std::int32_t>(FPunkte.size()); }
  std::int32_t NumFigures() const { return static_cast<std::int32_t>(FFiguren.size()); }
  std::int32_t NumShapes() const { return static_cast<std::int32_t>(FShapes.size()); }
  std::int32_t NumSegments() const { return static_cast<std::int32_t>(FSegmente.size()); }
  std::int32_t MaxLength() const { return FMaxLength; }

  const std::string& RotationFieldName() const { return FRotationFieldName; }
  void SetRotationFieldName(const std::string& Wert) { FRotationFieldName = Wert; }
  const std::string& TextFieldName() const { return FTextFieldName; }
  void SetTextFieldName(const std::string& Wert) { FTextFieldName = Wert; }
  const std::string& TextFormatFieldName() const { return FTextFormatFieldName; }
  void SetTextFormatFieldName(const std::string& Wert) { FTextFormatFieldName = Wert; }
  const std::string& OrientationFieldName() const { return FOrientationFieldName; }
  void SetOrientationFieldName(const std::string& Wert) { FOrientationFieldName = Wert; }

 protected:
  struct TKoordinate {
    double X = 0, Y = 0, Z = 0, M = 0;
  };
  struct TFigur {
    std::uint8_t Attribut = 0;
    std::int32_t ErsterPunkt = 0;
  };
  struct TShape {
    std::int32_t Eltern = -1;
    std::int32_t ErsteFigur = 0;
    std::uint8_t Typ = 0;
  };

  void Reset();
  // Appends the entries Anfang..Ende as one figure (backwards for rings, whose stored
  // sense is the opposite of the one the type wants), each run of one arc as its start
  // and its halfway point when arcs are kept. True when the figure kept an arc.
  bool FigurAusPunktTab(std::int32_t Anfang, std::int32_t Ende, bool Rueckwaerts, std::uint8_t AttributOhneBogen);
  // Whether entries Anfang..Ende-1 carry an arc that the serialization keeps.
  bool BehaeltBogen(std::int32_t Anfang, std::int32_t Ende) const;
  // The gathered tables into the buffer; Kurz: the single-point or single-segment form.
  void Serialisiere(std::uint8_t Eigenschaften, bool Kurz);

  std::int32_t FIndex = 1;
  std::vector<std::uint8_t> FGeometry;
  std::int32_t FOffset = 0;
  std::int32_t FMaxLength = 0;
  std::uint8_t FVersion = 1;
  std::vector<TKoordinate> FPunkte;
  std::vector<TFigur> FFiguren;
  std::vector<bool> FFigurBogen;  // the figure kept an arc
  std::vector<TShape> FShapes;
  std::vector<std::uint8_t> FSegmente;
  std::int32_t FCurParent = -1;
  bool FCollPoly = false, FCollPolyline = false, FCollPoint = false;
  std::string FRotationFieldName, FTextFieldName, FTextFormatFieldName, FOrientationFieldName;
};

// A point, or a group of consecutive points with the same positive UserFlag as a
// multipoint.
class TStrukturToSQLPoint : public TStrukturToSQL {
 public:
  void WriteGeometry(std::int32_t Index) override;
  // Always the single-point form.
  void WritePoint(double M, double Z, double Y, double X);
};

// One polyline record, or with DoCollection the records with its positive UserFlag.
class TStrukturToSQLPolyline : public TStrukturToSQL {
 public:
  void WriteGeometry(std::int32_t Index) override;
};

// A polygon with its hole chain, or with DoCollection the following non-hole records
// with its positive UserFlag as one multipolygon.
class TStrukturToSQLPolygon : public TStrukturToSQL {
 public:
  void WriteGeometry(std::int32_t Index) override;
  // Exactly these non-hole records (one: a polygon, more: a multipolygon).
  void WritePolygone(const std::vector<std::int32_t>& Polygone);
};

}  // namespace parzella
