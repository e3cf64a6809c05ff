/*
 * Implements the shared part of the geometry encoders: attaching a polygon or polyline array also
 * takes over its point array, point table and arc table, ResolveArrays fills only the pointers
 * still unset, and bounding boxes come from the attached arrays or from a range of point-table
 * entries. Area and length are stored as computed and rounded to two decimals only when read.
 */
#include "writers/WriterStruktur.h"

#include <algorithm>
#include <cmath>

#include "core/Fehler.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"

namespace parzella {

namespace {

// 12.345 gives 1234.5, rounded (halves away from zero) 1235, then 12.35.
double AufZweiStellen(double Wert) { return std::round(Wert * 100.0) / 100.0; }

template <typename A>
TXYBounds BoxVon(const A& Array) {
  return {Array.RechtsMin(), Array.HochMin(), Array.RechtsMax(), Array.HochMax()};
}

}  // namespace

void TWriterStruktur::SetPolyArray(const TPolyArray* Wert) {
  FPolyArray = Wert;
  // A null array clears only that pointer; point array, point table and arc table keep their
  // values.
  if (!Wert) return;
  // The array attached last decides the tables: attaching a polyline array after a polygon array
  // replaces the polygon array's tables.
  FPunktArray = Wert->PunktArray();
  FPunktTab = &Wert->PunktTab();
  FBogenTab = Wert->BogenTab();
}

void TWriterStruktur::SetPolylineArray(const TPolylineArray* Wert) {
  FPolylineArray = Wert;
  if (!Wert) return;
  FPunktArray = Wert->PunktArray();
  FPunktTab = &Wert->PunktTab();
  FBogenTab = Wert->BogenTab();
}

void TWriterStruktur::ResolveArrays() {
  // Each pointer is filled on its own, the polygon array taking precedence over the polyline
  // array.
  if (!FPunktArray) FPunktArray = FPolyArray ? FPolyArray->PunktArray() : FPolylineArray ? FPolylineArray->PunktArray() : nullptr;
  if (!FPunktTab) FPunktTab = FPolyArray ? &FPolyArray->PunktTab() : FPolylineArray ? &FPolylineArray->PunktTab() : nullptr;
  if (!FBogenTab) FBogenTab = FPolyArray ? FPolyArray->BogenTab() : FPolylineArray ? FPolylineArray->BogenTab() : nullptr;
}

TXYBounds TWriterStruktur::GetXYBounds() const {
  if (FPunktArray) return BoxVon(*FPunktArray);
  if (FPolylineArray) return BoxVon(*FPolylineArray);
  if (FPolyArray) return BoxVon(*FPolyArray);
  return {};
}

TXYBounds TWriterStruktur::GetXYBoundsPunktTab(std::int32_t Anfang, std::int32_t Ende) const {
  if (!FPunktArray || !FPunktTab) throw EFehler("Dem Geometrieschreiber ist keine Punkttabelle zugeordnet!");
  // The sentinels let the first point set all four sides; with Anfang greater than Ende the box
  // stays at kLeer and -kLeer.
  TXYBounds b{kLeer, kLeer, -kLeer, -kLeer};
  for (std::int32_t i = Anfang; i <= Ende; ++i) {
    const TPunktArrayPunkt& p = FPunktArray->Item(FPunktTab->Item(i).Punkt);
    b.RechtsMin = std::min(b.RechtsMin, p.Rechts);
    b.HochMin = std::min(b.HochMin, p.Hoch);
    b.RechtsMax = std::max(b.RechtsMax, p.Rechts);
    b.HochMax = std::max(b.HochMax, p.Hoch);
  }
  return b;
}

double TWriterStruktur::GeomArea() const { return AufZweiStellen(FGeomArea); }
double TWriterStruktur::GeomLength() const { return AufZweiStellen(FGeomLength); }

}  // namespace parzella
