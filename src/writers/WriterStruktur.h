// The base of the geometry encoders of the database targets (GeoPackage, personal
// geodatabase, SQL Server): the arrays a geometry is read from, the encoding switches
// and the names of the columns the encoded geometry goes into. Each encoder writes one
// geometry per Write call and reports its area and length for the target's columns.
#pragma once

#include <cstdint>
#include <string>

#include "core/StrukturHeader.h"
#include "geometry/BogenTab.h"

namespace parzella {

class TPolyArray;
class TPolylineArray;
class TPunktArray;
struct TSymbol;
struct TText;

// The box of the attached points: RechtsMin, HochMin, RechtsMax, HochMax.
struct TXYBounds {
  double RechtsMin = 0, HochMin = 0, RechtsMax = 0, HochMax = 0;
};

class TWriterStruktur {
 public:
  TWriterStruktur() = default;
  virtual ~TWriterStruktur() = default;
  TWriterStruktur(const TWriterStruktur&) = delete;
  TWriterStruktur& operator=(const TWriterStruktur&) = delete;

  // Attaching an array also takes its point array, point table and arc table: the
  // geometry is read through them.
  virtual void SetPolyArray(const TPolyArray* Wert);
  virtual void SetPolylineArray(const TPolylineArray* Wert);
  // Encodes the geometry the derived class is told about; sets GeomArea and GeomLength.
  virtual void Write() = 0;

  // Point array, point table and arc table still unset come from the polygon array,
  // else from the polyline array.
  void ResolveArrays();
  // The box of the point array, else of the polyline array, else of the polygon array.
  TXYBounds GetXYBounds() const;
  // Least and greatest easting and northing over point-table entries Anfang..Ende.
  TXYBounds GetXYBoundsPunktTab(std::int32_t Anfang, std::int32_t Ende) const;

  const TPunktArray* PunktArray() const { return FPunktArray; }
  void SetPunktArray(const TPunktArray* Wert) { FPunktArray = Wert; }
  const TPolyArray* PolyArray() const { return FPolyArray; }
  const TPolylineArray* PolylineArray() const { return FPolylineArray; }
  const TArray<TSymbol>* OrientedPointTab() const { return FOrientedPointTab; }
  void SetOrientedPointTab(const TArray<TSymbol>* Wert) { FOrientedPointTab = Wert; }
  const TArray<TText>* TextTab() const { return FTextTab; }
  void SetTextTab(const TArray<TText>* Wert) { FTextTab = Wert; }
  const TArray<TPunktTabEintrag>* PunktTab() const { return FPunktTab; }
  void SetPunktTab(const TArray<TPunktTabEintrag>* Wert) { FPunktTab = Wert; }
  const TBogenTab* BogenTab() const { return FBogenTab; }
  const TArray<std::string>* RasterTab() const { return FRasterTab; }
  void SetRasterTab(const TArray<std::string>* Wert) { FRasterTab = Wert; }

  bool BogenAufl() const { return FBogenAufl; }
  void SetBogenAufl(bool Wert) { FBogenAufl = Wert; }
  // No target writes Z or M: all output is two-dimensional.
  bool WriteZ() const { return FWriteZ; }
  void SetWriteZ(bool Wert) { FWriteZ = Wert; }
  bool WriteM() const { return FWriteM; }
  void SetWriteM(bool Wert) { FWriteM = Wert; }
  bool WriteSRID() const { return FWriteSRID; }
  void SetWriteSRID(bool Wert) { FWriteSRID = Wert; }
  // Area and length of the last geometry, to the centimetre as the columns take them.
  double GeomArea() const;
  double GeomLength() const;
  const std::string& RasterFile() const { return FRasterFile; }
  void SetRasterFile(const std::string& Wert) { FRasterFile = Wert; }
  bool CheckDrehung() const { return FCheckDrehung; }
  void SetCheckDrehung(bool Wert) { FCheckDrehung = Wert; }
  bool DoCollection() const { return FDoCollection; }
  void SetDoCollection(bool Wert) { FDoCollection = Wert; }
  bool WriteHoles() const { return FWriteHoles; }
  void SetWriteHoles(bool Wert) { FWriteHoles = Wert; }
  const std::string& FeatureName() const { return FFeatureName; }
  void SetFeatureName(const std::string& Wert) { FFeatureName = Wert; }
  const std::string& GeomFieldName() const { return FGeomFieldName; }
  void SetGeomFieldName(const std::string& Wert) { FGeomFieldName = Wert; }
  const std::string& KeyFieldName() const { return FKeyFieldName; }
  void SetKeyFieldName(const std::string& Wert) { FKeyFieldName = Wert; }
  const std::string& AreaFieldName() const { return FAreaFieldName; }
  void SetAreaFieldName(const std::string& Wert) { FAreaFieldName = Wert; }
  const std::string& LengthFieldName() const { return FLengthFieldName; }
  void SetLengthFieldName(const std::string& Wert) { FLengthFieldName = Wert; }
  std::int32_t SRID() const { return FSRID; }
  void SetSRID(std::int32_t Wert) { FSRID = Wert; }

 protected:
  const TPunktArray* FPunktArray = nullptr;
  const TPolyArray* FPolyArray = nullptr;
  const TPolylineArray* FPolylineArray = nullptr;
  const TArray<TSymbol>* FOrientedPointTab = nullptr;
  const TArray<TText>* FTextTab = nullptr;
  const TArray<TPunktTabEintrag>* FPunktTab = nullptr;
  const TBogenTab* FBogenTab = nullptr;
  const TArray<std::string>* FRasterTab = nullptr;
  bool FBogenAufl = false;
  bool FWriteZ = false;
  bool FWriteM = false;
  bool FWriteSRID = false;
  double FGeomArea = 0;
  double FGeomLength = 0;
  std::string FRasterFile;
  bool FCheckDrehung = true;
  bool FDoCollection = true;
  bool FWriteHoles = true;
  std::string FFeatureName;
  std::string FGeomFieldName;
  std::string FKeyFieldName;
  std::string FAreaFieldName;
  std::string FLengthFieldName;
  std::int32_t FSRID = 0;
};

}  // namespace parzella
