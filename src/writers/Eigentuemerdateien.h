// The owner table and the owner files as every writer of them lays them out: the
// shapefile target's and the companion tool's dBASE table "ez_eigentuemer.dbf", the
// Oracle files "EZ_EIG.TXT" / "EZ_EIG_EZ.TXT" and the SQL Server files
// "EL_EIG_IMP.TXT" / "EL_EIG_EL.TXT". The control and format files of the program folder
// expect these fields in this order.
#pragma once

#include <string>
#include <vector>

#include "writers/Ausgabeebenen.h"
#include "writers/shape/ShapeDateien.h"

namespace parzella {

// GB, EZ, LNR, ZAEHLER, NENNER, NAME … EZNR.
const std::vector<TDbfFeld>& EigentuemerDbfFelder();
std::vector<std::string> EigentuemerDbfWerte(const TEigentuemerZeile& Z);

// Attribut: KENNUNG, VON_DATUM, BIS_DATUM, VON_AZ, BIS_AZ and PROJEKT, appended.
// "EZ_EIG.TXT": ID, LNR, ZAEHLER, NENNER, the texts, then the attributes.
std::vector<std::string> OracleEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                                 const std::vector<std::string>& Attribut);
// "EL_EIG_IMP.TXT": ID, an empty field, then as for Oracle.
std::vector<std::string> SQLServerEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                                    const std::vector<std::string>& Attribut);
// "EZ_EIG_EZ.TXT" and "EL_EIG_EL.TXT": ID, GB, EZ, LNR (key parts as stored), PROJEKT.
std::vector<std::string> EigentuemerEZFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                             const std::string& Projekt);

// The same into a vector whose strings keep their capacity from row to row.
void OracleEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                             const std::vector<std::string>& Attribut, std::vector<std::string>& Felder);
void SQLServerEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                const std::vector<std::string>& Attribut, std::vector<std::string>& Felder);
void EigentuemerEZFelder(const TEigentuemerZeile& Z, const std::string& ID, const std::string& Projekt,
                         std::vector<std::string>& Felder);
void EigentuemerDbfWerte(const TEigentuemerZeile& Z, std::vector<std::string>& Werte);

}  // namespace parzella
