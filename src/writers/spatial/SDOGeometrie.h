// Geometry text of the Oracle Spatial load files: the SDO_GEOMETRY fields as
// "|"-separated text that the control files read into SDO_GTYPE, SDO_SRID, the point
// slot, SDO_ELEM_INFO (after the fields, up to ";") and SDO_ORDINATES (up to ":").
// Rings and lines are written in their stored order: the run has already turned the
// polygons into the sense Oracle wants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/StrukturHeader.h"
#include "geometry/BogenTab.h"

namespace parzella {

class TPolyArray;
class TPolylineArray;
class TPunktArray;

class TSDOGeometrie {
 public:
  std::int32_t SRID = -1;
  char Dezimal = '.';
  int Stellen = 3;          // decimals of coordinates and rotations
  bool BogenAufl = false;   // arcs as their stored chords
  bool PunktFuellen = false;  // the point slot of oriented points

  // A polygon with its hole chain (one record) or a multipolygon (several).
  std::string Polygon(const TPolyArray& A, const std::vector<std::int32_t>& Polygone) const;
  std::string Linie(const TPolylineArray& L, std::int32_t Index) const;
  // Symbol or point: its position and the unit vector of its rotation (degrees).
  std::string OrientierterPunkt(double X, double Y, double Drehung) const;
  // Ansi: the text's Windows-1252 bytes; Ausrichtung: 8 main number, 4 sub-number, else 0.
  std::string Text(double X, double Y, double Drehung, const std::string& Ansi, std::int32_t Ausrichtung) const;

  std::string Zahl(double Wert, int Nachkomma) const;

 private:
  struct TTeil {
    std::vector<std::int32_t> elemente;  // triples
    std::vector<std::string> ordinaten;
  };
  // Entries Anfang..Ende as one element (simple or compound); Einfach/Zusammengesetzt:
  // the etypes of the two forms.
  void Element(TTeil& T, const TPunktArray& P, const TArray<TPunktTabEintrag>& Tab, const TBogenTab* Boegen,
               std::int32_t Anfang, std::int32_t Ende, std::int32_t Einfach, std::int32_t Zusammengesetzt) const;
  std::string Zusammen(std::int32_t GTyp, const TTeil& T, bool Voll, double X, double Y) const;
};

}  // namespace parzella
