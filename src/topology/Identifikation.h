// Identification: every polygon learns which parcel, community, land-use area or
// political community it is, from the numbers and symbols inside it. Polygons that lie
// outside the community being processed are excluded (LochIndex PolyFehlerKeinWeg).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace parzella {

class TStruktur;
struct TKGStruktur;
class TPolyArray;

// Each returns true when it found a fault. Einheit: the community number or
// "SHAPE_EXP"; AlleKG: the unit is "99999" (data not split by community). A parcel or
// land-use area without a valid identity is a fault unless the community lookup places
// it in another community (then it is excluded); the lookup's "99999", given where it
// cannot tell communities apart, counts as the unit.
bool ErmittleGSTID(TStruktur& S, const std::string& Einheit, bool AlleKG);
// Never reports a fault: a community polygon that cannot be identified is excluded.
// The political communities of the communities found go into the run's list.
bool ErmittleKGID(TStruktur& S, TKGStruktur* Lauf, const std::string& Einheit);
// The same, telling each political community found (number text, value) to PGGefunden.
bool ErmittleKGID(TStruktur& S, const std::function<void(const std::string&, std::int32_t)>& PGGefunden,
                  const std::string& Einheit);
bool ErmittleNFID(TStruktur& S, const std::string& Einheit, bool AlleKG);
// Assigns each special boundary to the parcel it lies in, splitting it where it passes
// into another parcel; true when a piece lies in no parcel.
bool ZuweisungSG(TStruktur& S);
// BlattEingabe: sheet or community drawings; KGEingabe: community or change drawings.
// A political community whose label point lies in no known community ("99999" or
// none) is a fault and keeps its UserFlag.
bool ErmittlePGID(TKGStruktur& K, TStruktur* Letzte, class TKGLage& Lage, bool BlattEingabe, bool KGEingabe);

// The community of the parcel at the point, "99999" when none.
std::string KGAnPunktAusGST(TStruktur& S, double Rechts, double Hoch);
// A label point inside the polygon, trying ever smaller distances from its boundary.
bool FindeBeschriftungspunkt(const TPolyArray& Polygone, std::int32_t PolyIndex, double& ZentrumRechts,
                             double& ZentrumHoch);
// The database check of the parcels: Pruefe answers a parcel key (community number of
// five digits, number, "/" and sub-number); a value of 0 or less excludes the parcel,
// and with it its land-use areas, texts and symbols.
void PruefeGST(TStruktur& S, const std::function<std::int64_t(const std::string&)>& Pruefe);
// Reverses every closed ring of the four polygon arrays (outer rings counterclockwise).
void DrehePolygone(TStruktur& S);
void DrehePGPolygone(TKGStruktur& K);
// Resolves the arcs of every closed ring that has some, before output.
void ReduziereAlleBoegen(TStruktur& S);

}  // namespace parzella
