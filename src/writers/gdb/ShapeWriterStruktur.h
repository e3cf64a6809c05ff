// ESRI shape buffers of the structure records: the record contents of the shapefile
// format (little-endian), extended by the curve records of the extended shape buffer
// for arcs kept as arcs. One growable buffer serves every shape of a layer; each Fill
// operation replaces the shape before.
//
// Rings and lines are written in the stored order of their point-table entries. With
// arcs kept (BogenAufl false), an arc run (consecutive entries with the same arc value)
// contributes its first point only, and a 28-byte curve record after the points names
// that point and the point halfway along the arc.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "writers/WriterStruktur.h"

namespace parzella {

class TStrukturToShape : public TWriterStruktur {
 public:
  // Shape types.
  static constexpr std::int32_t kPunkt = 1;
  static constexpr std::int32_t kLinie = 3;
  static constexpr std::int32_t kFlaeche = 5;
  static constexpr std::int32_t kMultiPunkt = 8;
  static constexpr std::int32_t kLinieMitBogen = 50;
  static constexpr std::int32_t kFlaecheMitBogen = 51;
  // The modifier bit of the general types that says curve records follow: a reader
  // ignores the curve records of a shape without it.
  static constexpr std::int32_t kMitKurven = 0x20000000;
  // A curve record: circular arc given by a point on it.
  static constexpr std::int32_t kKreisbogen = 1;
  static constexpr std::int32_t kBogenPunktInnen = 134;

  // The record set by SetIndex, from the polygon array, else the polyline array.
  void Write() override;
  void SetIndex(std::int32_t Wert) { FIndex = Wert; }

  virtual void Fill_ShapeBufPoint(std::int32_t Index);
  virtual void Fill_ShapeBufPointXY(double X, double Y);
  // The points of a group of point records (records with the same UserFlag).
  virtual void Fill_ShapeBufMultiPoint(std::int32_t Index);
  virtual void Fill_ShapeBufPolyline(std::int32_t Index);
  virtual void Fill_ShapeBufPolygon(std::int32_t Index);

  // The bytes of the shape written last.
  std::span<const std::uint8_t> GetBuf() const {
    return {FGeometry.data(), static_cast<std::size_t>(FOffset)};
  }
  std::int32_t MaxLength() const { return FMaxLength; }
  std::int32_t NumArcs() const { return FNumArcs; }

  // Ranges over everything written by the object.
  double FXMin = 1e40, FXMax = -1e40, FYmin = 1e40, FYmax = -1e40;
  double FZMin = 1e40, FZMax = -1e40, FMMin = 1e40, FMMax = -1e40;

  // Point count of a ring or line: an arc run counts with its first entry only when
  // arcs are kept.
  std::int32_t PunktAnzahl(std::int32_t Anfang, std::int32_t Ende, bool HatArc) const;

 private:
  void Reset();
  void EnsureCapacity(std::int32_t n);
  void PutInt(std::int32_t i);
  void PutDouble(double d);
  void Weite(double X, double Y);
  bool BoegenBehalten(bool HatArc) const;
  void SchreibePunkte(std::int32_t Anfang, std::int32_t Ende, bool HatArc);
  std::int32_t TypZusatz() const { return FWriteZ ? 10 : FWriteM ? 20 : 0; }
  // Frame of polylines and polygons: parts, points, boxes, curves.
  struct TTeil {
    std::int32_t Anfang, Ende;
    bool HatArc;
    std::int32_t Mitglied;  // the group member the ring or line belongs to
  };
  void SchreibeTeile(std::int32_t Typ, std::int32_t TypMitBogen, const std::vector<TTeil>& Teile, const double Box[4]);
  void AnhaengenZM();

  std::vector<std::uint8_t> FGeometry;
  std::int32_t FOffset = 0;
  std::int32_t FMaxLength = 0;
  std::vector<std::uint8_t> FZValuesBuf, FMValuesBuf, FArcValuesBuf;
  std::int32_t FNumArcs = 0;
  std::int32_t FPointNum = 0;
  std::int32_t FPartNum = 0;
  std::int32_t FRecordNumber = 0;
  double FZMinE = -1e40, FZMaxE = -1e40, FMMinE = -1e40, FMMaxE = -1e40;
  std::int32_t FIndex = 1;
};

}  // namespace parzella
