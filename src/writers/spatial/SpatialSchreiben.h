// The Oracle Spatial target: "|"-separated data files for SQL*Loader with every
// geometry as SDO_GEOMETRY text, one metadata script per geometry table ("_DIM.SQL",
// its extent merged with the one an earlier run wrote), the two update scripts, the
// control files from the program folder and "LOAD.BAT" (and "load.sh") that runs all
// loads and scripts.
//
// A unit's lines and extents are kept apart until the next unit starts, so a unit that
// fails in a later target leaves no trace; the files go into place, appended to those
// of earlier runs, when the run ends. The password never goes into a file: the scripts
// take it from the environment variable PARZELLA_SDO_PSWD or ask for it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "writers/Ebenenschreiber.h"
#include "writers/Ladedateien.h"
#include "writers/spatial/PunktindexDatei.h"
#include "writers/WriterStruktur.h"
#include "writers/spatial/SDOGeometrie.h"

namespace parzella {

class THauptModell;
class TTopologieStufen;

class TSpatialSchreiber : public TEbenenSchreiber {
 public:
  TSpatialSchreiber(THauptModell& Modell, TTopologieStufen& Stufen);

  void Oeffne() override;
  void SchreibeEinheit(const std::string& Einheit) override;
  void EinheitGezaehlt() override;
  void SchliesseLauf() override;
  void Abbruch() override;

  static void LoescheAusgabe(const std::string& Ordner);

 private:
  // A data file: the lines of the units done go to its temporary file at once, the
  // present unit's wait for the unit to go through.
  struct TBox {
    bool gesetzt = false;
    TXYBounds b;
    void Dazu(const TXYBounds& x);
  };
  void Zeile(const std::string& Datei, const std::vector<std::string>& Felder, const std::string& Geometrie = {});
  void Ausdehnung(const std::string& Tabelle, double RMin, double HMin, double RMax, double HMax);
  void Uebernimm();
  void LeseEigenschaften();
  std::vector<std::string> Basis() const;
  std::vector<std::string> Attribut(char Kennung) const;

  void SchreibeKG(const TAusgabeQuelle& Q) override;
  void SchreibeGST(const TAusgabeQuelle& Q) override;
  void SchreibeNF(const TAusgabeQuelle& Q) override;
  void SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) override;
  void SchreibeSG(const TAusgabeQuelle& Q) override;
  void SchreibePunkte(const TAusgabeQuelle& Q);
  void SchreibePG(const TAusgabeQuelle& Q) override;
  void SchreibeEigentuemer(const TAusgabeQuelle& Q) override;
  void SchreibeDateien();
  void SchreibeSkripte();

  std::string ordner_;
  std::string projekt_;
  TSDOGeometrie geo_;
  std::map<std::string, std::int32_t> eigenschaften_;
  TLadedateien dateien_{'|', "EZ_EIG.TXT", true};
  std::map<std::string, TBox> boxen_, boxenEinheit_;
  TPunktindexDatei gp_, fp_;
  bool kgUpdate_ = false;
  bool offen_ = false;
};

}  // namespace parzella
