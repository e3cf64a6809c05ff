// The GeoMedia Access warehouse target: the unit's layers appended to the feature tables
// of an Access file that a template of the program folder provides, each row keyed from
// the ID counters, its geometry a GeoMedia blob (GMGeometrie).
//
// One connection ("FM0Connection") per unit: the unit's rows stay uncommitted until the
// unit has gone through every target and the run has counted its keys, then they are
// committed and the connection is closed. A unit that fails is dropped whole, so the file holds exactly the
// communities whose keys the counters have counted, and a process killed in community k
// leaves a file with communities 1 to k-1 that every reader opens.
#pragma once

#include <memory>
#include <string>

#include "writers/AccessSchreiber.h"

namespace parzella {

namespace jet {
class TJetWert;
}  // namespace jet

class TFM0Schreiber : public TAccessSchreiber {
 public:
  TFM0Schreiber(THauptModell& Modell, TTopologieStufen& Stufen);
  ~TFM0Schreiber() override;

  void Oeffne() override;
  void SchreibeEinheit(const std::string& Einheit) override;
  void SchliesseLauf() override;
  // The unit's rows are committed once the run has counted their keys; a unit that
  // fails (here or in a later target) is dropped.
  void EinheitGezaehlt() override;
  void Abbruch() override;

  // Position of a column of the open layer table (letter case ignored), or -1. The name
  // "Geometry" stands for the layer's primary geometry column of the feature catalogue;
  // an empty name for the first "Geometry..." column that is no spatial key ("_sk").
  int SpaltenIndex(const std::string& Name);

 private:
  // Connecting (the table objects of the base); the unit's changes are committed by
  // Bestaetige and dropped by Abbruch.
  void KopiereVorlage();
  void Verbinde();
  void Bestaetige();
  int Spalte(const std::string& Name);
  void Setze(int Spalte, const jet::TJetWert& Wert);
  void Speichere();

  void SchreibeKG(const TAusgabeQuelle& Q) override;
  void SchreibeGST(const TAusgabeQuelle& Q) override;
  void SchreibeGSTSymbol(const TAusgabeQuelle& Q);
  void SchreibeGSTText(const TAusgabeQuelle& Q);
  void SchreibeNF(const TAusgabeQuelle& Q) override;
  void SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) override;
  void SchreibeSG(const TAusgabeQuelle& Q) override;
  void SchreibeGP(const TAusgabeQuelle& Q);
  void SchreibeFP(const TAusgabeQuelle& Q);
  void SchreibePG(const TAusgabeQuelle& Q) override;
  void SchreibeEigentuemer(const TAusgabeQuelle& Q) override;

  std::string offeneEinheit_;  // the unit whose rows await their commit
  bool vorlageKopieren_ = false;  // the file is replaced by the template at the first unit
};

}  // namespace parzella
