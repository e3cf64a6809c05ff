// The GeoPackage target: the whole run in one GeoPackage file, a copy of the program
// folder's empty template. Each community is one transaction, committed when the unit
// has gone through every target; the end step writes the political communities and the
// owners, registers the layers and builds their spatial index in one more transaction.
//
// A unit that fails is rolled back, and the file is registered as it stands, so it
// opens as a GeoPackage with the communities before it complete; a later unit of the
// same run takes the registration back and continues.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "writers/Ebenenschreiber.h"

namespace parzella {

class THauptModell;
class TTopologieStufen;
class TGpkgDatenbank;
class TGpkgAnweisung;
class TStrukturToGP;

class TGpkgSchreiber : public TEbenenSchreiber {
 public:
  TGpkgSchreiber(THauptModell& Modell, TTopologieStufen& Stufen);
  ~TGpkgSchreiber() override;

  void Oeffne() override;
  void SchreibeEinheit(const std::string& Einheit) override;
  void EinheitGezaehlt() override;
  void SchliesseLauf() override;
  void Abbruch() override;
  void Schliesse();

 private:
  struct THuelle {
    double MinX = 1e300, MaxX = -1e300, MinY = 1e300, MaxY = -1e300;
  };
  void Verbinde();
  void Beginne();
  void Bestaetige();
  void Verzeichne();
  void Entferne();
  void FuelleRTree(const std::string& Tabelle);
  TGpkgAnweisung& Einfuegen(const std::string& Tabelle, const std::string& Spalten, int Anzahl);
  void Geometrie(TGpkgAnweisung& A, const std::string& Tabelle, const TStrukturToGP& S);

  void SchreibeKG(const TAusgabeQuelle& Q) override;
  void SchreibeGST(const TAusgabeQuelle& Q) override;
  void SchreibeGSTSymbol(const TAusgabeQuelle& Q);
  void SchreibeGSTText(const TAusgabeQuelle& Q);
  void SchreibeNF(const TAusgabeQuelle& Q) override;
  void SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) override;
  void SchreibeSG(const TAusgabeQuelle& Q) override;
  void SchreibeGP(const TAusgabeQuelle& Q);
  void SchreibePG(const TAusgabeQuelle& Q) override;
  void SchreibeEigentuemer(const TAusgabeQuelle& Q) override;

  std::string datei_;
  std::int32_t srid_ = -1;
  std::unique_ptr<TGpkgDatenbank> db_;
  std::map<std::string, std::unique_ptr<TGpkgAnweisung>> einfuegen_;
  std::map<std::string, THuelle> huellen_, huellenBestaetigt_;
  bool spatialite_ = false;
  bool offen_ = false;
  bool transaktion_ = false;
  bool verzeichnet_ = false;
  bool spatialiteGemeldet_ = false;
};

}  // namespace parzella
