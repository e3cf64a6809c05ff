// The common frame of the targets that write the unit's layers as rows (shapefiles,
// GeoPackage, the load files, the Access files): where a unit's rows come from, and
// the order in which the area layers and the run-wide layers are written, each after
// its protocol line.
#pragma once

#include <string>

#include "run/Stufen.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

class THauptModell;
class TTopologieStufen;

class TEbenenSchreiber : public TZielSchreiber {
 protected:
  TEbenenSchreiber(THauptModell& Modell, TTopologieStufen& Stufen) : m_(Modell), stufen_(Stufen) {}

  // The structure set of the unit at hand with the run's tables and counters.
  TAusgabeQuelle Quelle() const;

  // Communities, parcels, land-use areas, land-use sections (when the land-register
  // parcel data apply) and the other boundaries.
  void SchreibeFlaechenUndGrenzen(const TAusgabeQuelle& Q, const std::string& Einheit);

  virtual void SchreibeKG(const TAusgabeQuelle& Q) = 0;
  virtual void SchreibeGST(const TAusgabeQuelle& Q) = 0;
  virtual void SchreibeNF(const TAusgabeQuelle& Q) = 0;
  virtual void SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) = 0;
  virtual void SchreibeSG(const TAusgabeQuelle& Q) = 0;

  // The run-wide layers at the end: the political communities, and the owners when the
  // land-register owner data apply.
  void SchreibePGUndEigentuemer(const TAusgabeQuelle& Q);

  virtual void SchreibePG(const TAusgabeQuelle& Q) = 0;
  virtual void SchreibeEigentuemer(const TAusgabeQuelle& Q) = 0;

  THauptModell& m_;
  TTopologieStufen& stufen_;
};

}  // namespace parzella
