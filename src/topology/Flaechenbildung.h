// Area formation: the one boundary network of a community becomes three polygon
// arrays, one per kind of area, by choosing which boundary classes take part and
// tracing rings. The community boundaries of the run become the political communities.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/BogenTab.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"

namespace parzella {

class TStruktur;
struct TKGStruktur;
class TVektorArray;
class TPolyArray;

// Each returns true when ring formation met a fault. MarkiereAenderungen marks the
// polygons along the outline the sheet analysis added (class 256 and up) as changed.
bool BildeKG(TStruktur& S, bool OpenGIS, bool MarkiereAenderungen);
bool BildeGST(TStruktur& S, bool OpenGIS, bool MarkiereAenderungen);
bool BildeNF(TStruktur& S, bool OpenGIS, bool MarkiereAenderungen);
bool BildePG(TKGStruktur& K, bool OpenGIS);
// The outline of the union of all communities of the run as political communities.
bool BildePGausKG(TKGStruktur& K, bool OpenGIS);

// Copies the community boundary (class 4 and up) into the run-wide network; its points
// carry the coordinate-system code of the data they came from.
void KopiereKG(TStruktur& S, TKGStruktur& K, std::int32_t Koordinatensystem);

// The community boundary of a unit as it stands after its formation, taken so that it
// can go into the run-wide network later, in the order of the units: the vectors of
// class 4 and up with their points and arcs, in the unit's order.
struct TKGKopie {
  struct Vektor {
    TVektorArrayVektor V;
    TPunktArrayPunkt P1, P2;
    TBogenTabEintrag Bogen;
  };
  std::vector<Vektor> Vektoren;
};
TKGKopie NimmKGKopie(TStruktur& S);
void KopiereKG(const TKGKopie& Kopie, TKGStruktur& K, std::int32_t Koordinatensystem);

// Rings of the segments whose class is at least Schwelle, into Polygone.
bool BildeFlaechen(TVektorArray& Vektoren, TPolyArray& Polygone, std::int32_t Schwelle, bool OpenGIS);

}  // namespace parzella
