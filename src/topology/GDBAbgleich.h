// The map against the land register: every identified parcel is looked up among the
// land-use sections by its key, every named land-use area among the sections of its
// parcel. The results stay in the records (the parcel number's GDBAnfang and
// GDBFlaeche, the sections' Polygon, the land-use symbol's fourth reference) for the
// writers.
#pragma once

#include <string>

namespace parzella {

class TStruktur;
class TGDBDaten;

// Parcels: true on a mismatch (a parcel without sections, or with the boundary-
// cadastre marker on one side only). Raises EKonvertierungsFehler for a section whose
// land-use code is no number.
bool AbgleichGST(TStruktur& S, TGDBDaten& D);
// True as soon as a section of the unit's community has no parcel or more than one.
bool GDBOhneGST(const TGDBDaten& D, const std::string& Einheit);
// Land-use areas: true when one has no section. GDBErweitert: a symbol that names a
// land-use code must match on that code; there is no fallback to the benefit kind
// "0".
bool AbgleichNF(TStruktur& S, const TGDBDaten& D, bool GDBErweitert);
// The links of the unit's parcels back to -1 before its structure set goes: only the
// sections AbgleichGST reached, so a province's table is not walked per community.
void SetzeGDBPolygoneZurueck(const TStruktur& S, TGDBDaten& D);

}  // namespace parzella
