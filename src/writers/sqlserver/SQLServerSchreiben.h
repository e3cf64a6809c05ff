// The SQL Server bulk-copy target: tab-separated data files with every geometry as the
// hexadecimal text of its native serialization, the bcp format files from the program
// folder, and "LOAD.BAT" (and "load.sh" for bcp on Linux) with one bcp call per table.
//
// A unit's lines are kept apart until the next unit starts, so a unit that fails in a
// later target leaves no trace; the files go into place, appended to those of earlier
// runs, when the run ends. The password never goes into a file: the scripts take it
// from the environment variable PARZELLA_SQLSERVER_PSWD or let the user type it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "writers/Ebenenschreiber.h"
#include "writers/Ladedateien.h"
#include "writers/spatial/PunktindexDatei.h"

namespace parzella {

class THauptModell;
class TTopologieStufen;

class TSQLServerSchreiber : public TEbenenSchreiber {
 public:
  TSQLServerSchreiber(THauptModell& Modell, TTopologieStufen& Stufen);

  void Oeffne() override;
  void SchreibeEinheit(const std::string& Einheit) override;
  void EinheitGezaehlt() override;
  void SchliesseLauf() override;
  void Abbruch() override;

  static void LoescheAusgabe(const std::string& Ordner);
  // The tables in the order the load script takes them.
  static std::vector<std::string> Tabellen(bool Grundstuecke, bool Eigentuemer);

 private:
  // A data file: the lines of the units done go to its temporary file at once, the
  // present unit's wait for the unit to go through.
  void Zeile(const std::string& Datei, const std::vector<std::string>& Felder);
  void Uebernimm();
  std::string Zahl(double Wert, int Stellen) const;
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
  std::string von_, bis_, projekt_;
  std::int32_t srid_ = -1;
  // Without byte-order mark: bcp would read it as part of the first field.
  TLadedateien dateien_{'\t', "EL_EIG_IMP.TXT", false};
  TPunktindexDatei gp_, fp_;
  bool offen_ = false;
};

}  // namespace parzella
