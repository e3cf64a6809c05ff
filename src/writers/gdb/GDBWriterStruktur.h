// Puts the shapes of one layer into the rows of a personal geodatabase feature table,
// keeps the class's grid spatial index ("<table>_<shape column>_Index") and widens the
// class's extent in the geometry catalogue GDB_GeomColumns, so that a GIS can use the
// file without rebuilding either.
//
// Per row: append, set the attribute columns, one Do operation, post, UpdateGeomIndex.
// The first Do operation prepares the object: shape column and grid from the catalogue
// row of the table, object ID column from the index "FDO_OBJECTID", the spatial-index
// table opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "writers/WriterStruktur.h"

namespace parzella {

namespace jet {
class TAdoVerbindung;
class TAdoTabelle;
}  // namespace jet

class TStrukturToShape;

class TGDBGeomUpdate : public TWriterStruktur {
 public:
  // Tabelle: the open layer table, borrowed.
  TGDBGeomUpdate(jet::TAdoVerbindung& Verbindung, jet::TAdoTabelle& Tabelle);
  ~TGDBGeomUpdate() override;

  // The shape of the record set by SetIndex (polygon array, else polyline array).
  void Write() override;
  void SetIndex(std::int32_t Wert) { FIndex = Wert; }

  void DoPolygon(std::int32_t Index);
  void DoPolyline(std::int32_t Index);
  void DoPoint(std::int32_t Index);
  void DoPointXY(double X, double Y);
  void DoOrientedPoint(std::int32_t Index);
  void DoTextPoint(std::int32_t Index);
  // The spatial-index entry of the row just posted.
  void UpdateGeomIndex(double Xmin, double Ymin, double Xmax, double Ymax);
  // Widens the class's extent in GDB_GeomColumns.
  void DoUpdateBounds(double Xmin, double Ymin, double Xmax, double Ymax);
  void UpdateBounds();

  // The grid cell of a distance from the grid origin: truncated toward zero, one less
  // for a negative cell.
  static std::int32_t Zelle(double Abstand, double GridSize);
  // Every line break (CR LF, LF CR, LF or CR) as CR LF.
  static std::string ZeilenumbruecheCRLF(const std::string& Text);

  const std::string& ShapeFieldName() const { return FShapeFieldName; }
  const std::string& ObjectIDFieldName() const { return FObjectIDFieldName; }

 private:
  void Bereite();
  void SetzeShape();

  jet::TAdoVerbindung& FVerbindung;
  jet::TAdoTabelle* FTable;
  std::string FShapeFieldName;
  std::string FObjectIDFieldName;
  std::string FTextFieldName = "TEXT_";
  std::string FRotationFieldName = "DREHUNG";
  std::int32_t FShapeFieldIndex = -1, FTextFieldIndex = -1, FRotationFieldIndex = -1, FOIDIndex = -1;
  std::unique_ptr<jet::TAdoTabelle> FIndexTable;
  double FIdxOriginX = 0, FIdxOriginY = 0, FIdxGridSize = 0;
  double FXMin = -1e40, FYMin = -1e40, FXMax = -1e40, FYMax = -1e40;
  std::unique_ptr<TStrukturToShape> FStrukturToShape;
  std::int32_t FIndex = 1;
  bool bereit_ = false;
};

}  // namespace parzella
