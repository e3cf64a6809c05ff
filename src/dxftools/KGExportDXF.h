// The community structure of a delivery as one drawing, for a look before any topology
// run: the sheet rectangles with their file names, the community labels, the community
// and political-community rings on layers by their state, and a marker on every ring
// that did not close. Sheet deliveries get two side files beside it: which community
// lies on which sheet ("_Mbl.txt") and the list of faults ("_F.txt").
//
// Every file is written under a temporary name and appears only when complete; an error
// leaves the files of an earlier export as they were.
#pragma once

#include <cstdint>
#include <string>

namespace parzella {

class TBlattAnalyse;
class TShapeAnalyse;

// The side-file name: every occurrence of the name's extension (dot included) in the
// whole name replaced by Suffix, or Suffix appended when there is no extension.
std::string KGExportNebendatei(const std::string& Dateiname, const std::string& Suffix);

// After the sheet analysis of "DXF (Sti. MBL)" or "DXF (Sti. KG)". Vereinfacht (the
// setting FehlerProtVereinfacht) leaves labels that differ from their polygon's
// number unreported. True when the fault file stays empty. Raises EDateiFehler for a
// missing template or a file that cannot be written, EFehler without an analysis.
bool ExportiereKGStruktur(TBlattAnalyse& Analyse, const std::string& Programmordner, const std::string& Dateiname,
                          bool Vereinfacht, std::int32_t KommaExp);

// After the analysis of a shapefile delivery: the drawing only. True when no community
// ring is unnamed, ambiguous or open and no political-community ring is open.
bool ExportiereKGStrukturShape(const TShapeAnalyse& Analyse, const std::string& Programmordner,
                               const std::string& Dateiname, std::int32_t KommaExp);

}  // namespace parzella
