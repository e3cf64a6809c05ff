/*
 * Builds one unit's TAusgabeQuelle from the topology stages and the main model. It then runs the
 * area layers and the run-wide layers in a fixed order, each after a protocol line, through the
 * target's write methods.
 */
#include "writers/Ebenenschreiber.h"

#include "run/HauptModell.h"
#include "topology/TopologieStufen.h"

namespace parzella {

TAusgabeQuelle TEbenenSchreiber::Quelle() const {
  TAusgabeQuelle q;
  q.S = stufen_.Struktur();
  q.Lauf = stufen_.LaufStruktur();
  // GDB holds an address, so it is never null here; whether parcel data apply is carried in
  // GDBGrundstuecke.
  q.GDB = &stufen_.GDB();
  q.GDBGrundstuecke = m_.Grundstuecksdaten;
  q.Lage = &stufen_.Lage();
  q.GF_ID = m_.IDs.GF_ID;
  q.NA_ID = m_.IDs.NA_ID;
  q.GKKennungUnterstrich = m_.E.GKKennungUnterstrich;
  return q;
}

void TEbenenSchreiber::SchreibeFlaechenUndGrenzen(const TAusgabeQuelle& Q, const std::string& Einheit) {
  m_.Protokolliere("exportiere KG");
  SchreibeKG(Q);
  m_.Protokolliere("exportiere Grundstücke");
  SchreibeGST(Q);
  m_.Protokolliere("exportiere Nutzungsflächen");
  SchreibeNF(Q);
  if (m_.Grundstuecksdaten) {
    m_.Protokolliere("exportiere Nutzungsabschnitte");
    SchreibeNA(Q, Einheit);
  }
  m_.Protokolliere("exportiere sonstige Grenzen");
  SchreibeSG(Q);
}

void TEbenenSchreiber::SchreibePGUndEigentuemer(const TAusgabeQuelle& Q) {
  m_.Protokolliere("exportiere PG");
  SchreibePG(Q);
  if (m_.Eigentuemerdaten) {
    m_.Protokolliere("exportiere Eigentümerdaten");
    SchreibeEigentuemer(Q);
  }
}

}  // namespace parzella
