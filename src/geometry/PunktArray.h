// TPunktArray: the distinct points of one geometry set.
//
// Every boundary point, line vertex and arc end of a community is stored once; lines,
// polygons and polylines refer to points by index. Points offered within the snap
// tolerance of a stored point are merged into it. The easting index (sorted by easting,
// equal eastings in the order the insertions produced) decides what Suche reports when
// a point is new; a grid over the positions finds the candidates of a snap.
#pragma once

#include <cstdint>
#include <functional>

#include "core/StrukturHeader.h"
#include "geometry/PunktRaster.h"
#include "geometry/RechtsIndex.h"

namespace parzella {

struct TPunktArrayPunkt {
  double Rechts = 0.0;
  double Hoch = 0.0;
  std::int32_t UserFlag = -1;     // point class, later the plausibility status; -1 unset
  std::uint8_t StrukturFlag = 0;  // structure bits (see the Bit constants, at most bit 7)
  std::uint8_t Zaehler = 1;       // use counter, wraps at 256
  double Z = 0.0;
  double M = 0.0;
};

// Bits of StrukturFlag, as bit numbers for SetStrukturBit.
inline constexpr std::uint8_t kBitEingabeGefangen = 0;   // input snapped onto this point
inline constexpr std::uint8_t kBitAufLinieGezogen = 1;   // moved onto a passing segment
inline constexpr std::uint8_t kBitLinieGeteilt = 2;      // a passing new line was split here
inline constexpr std::uint8_t kBitSchnittpunkt = 3;      // created where two segments cross

// Converts one coordinate pair in place from system Ursprung to Ziel (codes of the
// coordinate module); Komma is handed through to it.
using TPunktUmrechnung = std::function<void(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                                            std::uint8_t Ziel, std::uint8_t Komma)>;

// The conversion used by arrays that have none of their own; the coordinate module
// installs it at start-up. Empty: a transformation raises EFehler.
void SetzeStandardUmrechnung(TPunktUmrechnung Umrechnung);

class TPunktArray : public TStrukturArray<TPunktArrayPunkt> {
 public:
  TPunktArray(std::int32_t BlockSize, double Toleranz);

  void Clear() override;
  void Transform(std::uint8_t Ursprung, std::uint8_t Ziel, std::uint8_t Komma,
                 bool SpatialIndex) override;

  // Positive: index of the stored point the record was merged into (nothing stored);
  // negative: minus the index of the newly appended point.
  virtual std::int32_t InsertItem(const TPunktArrayPunkt& Punkt);
  // Overwrites point Index as given: no snapping, no duplicate test.
  void SetItem(const TPunktArrayPunkt& Punkt, std::int32_t Index);
  // Index of the matching point, or minus the insertion position in the easting index.
  std::int32_t Suche(double Rechts, double Hoch);
  // Removes point Index; the points after it move down by one and the indexes follow.
  void DeleteItem(std::int32_t Index);

  // Gives back the memory of the easting index and the grid; the next search or
  // insertion rebuilds them from the points, as a deletion or a conversion does.
  void IndexFreigeben();
  void SetStrukturBit(std::int32_t Index, std::uint8_t Bit);
  void ErhoeheZaehler(std::int32_t Index, std::int32_t Wert);

  double SnapToleranz() const { return FSnapToleranz; }
  void SetSnapToleranz(double Wert);
  bool DidSnap() const { return FDidSnap; }
  void SetDidSnap(bool Wert) { FDidSnap = Wert; }
  const TArray<TPunktArrayPunkt>& DatenArray() const { return FDatenArray; }

  // The conversion this array uses for Transform (and lends to the polygon and polyline
  // arrays for arc centres); empty: the standard conversion.
  void SetUmrechnung(TPunktUmrechnung Umrechnung) { FUmrechnung = std::move(Umrechnung); }
  void Umrechnen(double& Rechts, double& Hoch, std::uint8_t Ursprung, std::uint8_t Ziel,
                 std::uint8_t Komma) const;

 private:
  // Suche's answer, but 0 for a new point whose position no walk of the index gave.
  std::int32_t SucheOhnePosition(double R, double H);
  std::int32_t SucheFangend(double R, double H);
  std::int32_t SucheExakt(double R, double H);
  std::int32_t SucheFangendLaeufe(double R, double H);
  std::int32_t SucheExaktLaeufe(double R, double H);
  void TrageIndexNach();
  std::int32_t EinfuegePosition(double R) const;
  void BaueIndexNeu();
  void BaueIndexBeiBedarf() {
    if (FOhneIndex) BaueIndexNeu();
  }

  // Filed for points 1..FImIndex only: new points are filed when the index is next
  // read, since snapping asks the grid and rarely needs the index.
  RechtsIndex FRechtsIndexArray;
  std::int32_t FImIndex = 0;
  PunktRaster FRaster;
  double FSnapToleranz;
  bool FDidSnap = false;
  bool FOhneIndex = false;
  TPunktUmrechnung FUmrechnung;
};

}  // namespace parzella
