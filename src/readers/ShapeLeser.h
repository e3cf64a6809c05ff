// The reading flows of shapefile deliveries in a run: one community of "Shape (Sti.)",
// or one file of the change-data unit of "Shape (VA)".
#pragma once

#include <cstdint>
#include <string>

#include "core/FormatSettings.h"

namespace parzella {

class THauptModell;
class TStruktur;
class TShapeAnalyse;

// The five characters before "VGG" in a listed file name (the community number of
// "<KG>VGG.shp" and "<KG>VGG_V2.shp"); empty when there are none.
std::string ShapeKGAusName(const std::string& Eintrag);

// What reading a community of "Shape (Sti.)" found for the run.
struct TShapeFund {
  TDateTime Datum = 0;       // the reference date, the run's latest date from now on
  bool Gelesen = false;      // a file of the community was read
  bool Version2 = false;     // its layout ("_V2")
  std::int32_t Meridian = 0; // of the analysis, else of the loader; 0 unknown
};

// "Shape (Sti.)": the first listed file of community KG is announced with "Topo " + KG
// and read. Touches nothing of the run, so that communities can be read on workers;
// the run takes the date, the layout and (when it has none yet) the meridian when the
// community is written.
TShapeFund LeseShapeKG(THauptModell& Modell, TStruktur& S, const std::string& KG, const TShapeAnalyse* Analyse);
// "Shape (VA)": one listed file of the change-data unit, with the latest date as the
// loaders' date; the meridian as above.
void LadeShapeVA(THauptModell& Modell, TStruktur& S, const std::string& Pfad, const TShapeAnalyse* Analyse);

}  // namespace parzella
