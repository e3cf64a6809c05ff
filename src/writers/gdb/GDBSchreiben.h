// The personal geodatabase target ("Topo ESRI Geodatabase"): the layers appended to the
// feature classes of an Access file that a template of the program folder provides,
// each row's geometry an ESRI shape with its grid spatial-index entry, each class's
// extent widened in GDB_GeomColumns (TGDBGeomUpdate). Object IDs are the file's
// automatic numbers; rows of later communities and later runs continue them.
//
// Each step (a community, the end of the run) opens its own connection
// ("GDBConnection"). A community's rows are committed, and the connection closed, when
// the unit has gone through every target and is counted; the end step commits when it
// closes. So the file on disk is complete and consistent between units, and a process
// killed in community k leaves communities 1 to k-1 readable. A community that fails (in
// this or a later target) is dropped whole: the file stays as it was before it, and an
// error of this target names the file and the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "writers/AccessSchreiber.h"

namespace parzella {

namespace jet {
class TJetWert;
}  // namespace jet

class TGDBGeomUpdate;

class TGDBSchreiber : public TAccessSchreiber {
 public:
  TGDBSchreiber(THauptModell& Modell, TTopologieStufen& Stufen);
  ~TGDBSchreiber() override;

  void Oeffne() override;
  void SchreibeEinheit(const std::string& Einheit) override;
  void EinheitGezaehlt() override;
  void SchliesseLauf() override;

  // Position of a column of the open layer table (letter case ignored), or -1. "SHAPE"
  // stands for the shape column GDB_GeomColumns names for the table; an empty name for
  // the first column named exactly "SHAPE".
  int SpaltenIndex(const std::string& Name);

 private:
  void KopiereVorlage();
  void Verbinde();
  int Spalte(const std::string& Name);
  void Setze(int Spalte, const jet::TJetWert& Wert);
  std::unique_ptr<TGDBGeomUpdate> NeuesUpdate();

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

  std::vector<std::string> fehlend_;  // columns looked up and not found
};

}  // namespace parzella
