// The shapefile target: every output layer as a shapefile with its dBASE table, plus
// display layers that let a GIS place the map's texts and symbols, in one folder that
// each community continues.
//
// A community's records are taken back when its step (or a later one of the same unit)
// fails; the files then go into place with what the communities before it wrote, their
// headers agreeing with their records.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "writers/Ebenenschreiber.h"
#include "writers/shape/ShapeDateien.h"

namespace parzella {

class THauptModell;
class TTopologieStufen;

class TShapeSchreiber : public TEbenenSchreiber {
 public:
  TShapeSchreiber(THauptModell& Modell, TTopologieStufen& Stufen);
  ~TShapeSchreiber() override;

  void Oeffne() override;
  void SchreibeEinheit(const std::string& Einheit) override;
  void EinheitGezaehlt() override;
  void SchliesseLauf() override;
  void Abbruch() override;

  // Deletes the files of earlier runs in the folder (a missing file is no error).
  static void LoescheAusgabe(const std::string& Ordner);
  // The projection file for a coordinate-system code.
  static std::string PrjDatei(std::int32_t Code);

 private:
  TShapeEbene& Ebene(const std::string& Name, int Typ, const std::vector<TDbfFeld>& Felder);
  void SchreibeKG(const TAusgabeQuelle& Q) override;
  void SchreibeGST(const TAusgabeQuelle& Q) override;
  void SchreibeNF(const TAusgabeQuelle& Q) override;
  void SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) override;
  void SchreibeSG(const TAusgabeQuelle& Q) override;
  void SchreibeGP(const TAusgabeQuelle& Q);
  void SchreibeFP(const TAusgabeQuelle& Q);
  void SchreibePG(const TAusgabeQuelle& Q) override;
  void SchreibeEigentuemer(const TAusgabeQuelle& Q) override;
  void Flaeche(TShapeEbene& E, const TPolyArray& A, const std::vector<std::int32_t>& Polygone,
               const std::vector<std::string>& Werte);
  void Punkt(TShapeEbene& E, double X, double Y, const std::vector<std::string>& Werte);
  void Linie(TShapeEbene& E, double X, double Y, double Halb, double Drehung, const std::vector<std::string>& Werte);
  TPunktindex& Index(bool GP);
  void SchliesseAlle();
  void KopiereHilfsdatei(const std::string& Quelle, const std::string& Ziel);

  std::string ordner_;
  std::string prj_, cpg_;
  std::map<std::string, std::unique_ptr<TShapeEbene>> ebenen_;
  std::unique_ptr<TPunktindex> gpIndex_, fpIndex_;
  std::vector<std::pair<bool, std::string>> neueSchluessel_;  // this unit's, by GP/FP
  bool offen_ = false;
};

}  // namespace parzella
