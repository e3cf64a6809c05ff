// One shapefile layer (".shp", ".shx", ".dbf") or one dBASE table as a run writes it.
//
// The files are written under temporary names beside their targets: the first write of
// a run starts from a copy of the present file (appending) or from a new header. Every
// unit's records can be taken back (Zurueck) to the state before the unit; Abschliessen
// rewrites the headers from what the files really hold and renames them into place, so
// a layer on disk always has headers that agree with its records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parzella {

struct TDbfFeld {
  std::string Name;
  char Typ = 'C';  // 'C' text, 'N' number
  int Breite = 0;
  int Dezimalen = 0;
};

// A file under a temporary name until Uebernimm.
class TTempDatei {
 public:
  // Appending: the target's present content is copied first (when it exists).
  TTempDatei(std::string Ziel, bool Anhaengen);
  ~TTempDatei();
  TTempDatei(const TTempDatei&) = delete;
  TTempDatei& operator=(const TTempDatei&) = delete;

  bool WarVorhanden() const { return vorhanden_; }
  std::uint64_t Groesse() const { return groesse_; }
  void Anhaengen(std::string_view Daten);
  void SchreibeAn(std::uint64_t Position, std::string_view Daten);
  std::string Lies(std::uint64_t Position, std::size_t Laenge) const;
  void Kuerze(std::uint64_t Groesse);
  void Uebernimm();
  const std::string& Ziel() const { return ziel_; }

 private:
  [[noreturn]] void Fehler(const char* Was, int Nummer) const;
  void SchreibeRoh(std::uint64_t Position, std::string_view Daten) const;
  // Appended bytes not yet written: they end the file (at groesse_).
  void Leere() const;
  std::string ziel_, temp_;
  int fd_ = -1;
  std::uint64_t groesse_ = 0;
  mutable std::string puffer_;
  bool vorhanden_ = false;
};

class TShapeEbene {
 public:
  // ShapeTyp 0: a table without geometry. Ersetzen: earlier content is not continued.
  TShapeEbene(std::string OrdnerName, int ShapeTyp, std::vector<TDbfFeld> Felder, bool UTF8, bool Ersetzen);
  ~TShapeEbene();

  // One record: the ".shp" content (without record header) and its box, and the field
  // values in field order, as UTF-8 text already formatted ("" for an empty value).
  void Schreibe(std::string_view Inhalt, double XMin, double YMin, double XMax, double YMax,
                const std::vector<std::string>& Werte);
  void Schreibe(const std::vector<std::string>& Werte) { Schreibe({}, 0, 0, 0, 0, Werte); }

  void MerkeEinheit();
  void Zurueck();
  void Abschliessen();
  bool NeuAngelegt() const { return neuShp_; }
  bool DbfNeuAngelegt() const { return neuDbf_; }
  std::int32_t Anzahl() const { return anzahl_; }
  const std::string& Name() const { return name_; }

 private:
  std::string Satz(const std::vector<std::string>& Werte) const;
  void SchreibeKoepfe();

  std::string name_;  // folder + layer name without extension
  int typ_;
  std::vector<TDbfFeld> felder_;
  bool utf8_;
  std::unique_ptr<TTempDatei> shp_, shx_, dbf_;
  bool neuShp_ = false, neuDbf_ = false;
  std::int32_t anzahl_ = 0;   // records in the ".shx" / ".dbf"
  std::uint32_t kopf_ = 0;    // dbf header length
  std::uint32_t satzLaenge_ = 0;
  double box_[4];
  // State at the start of the unit.
  std::uint64_t mShp_ = 0, mShx_ = 0, mDbf_ = 0;
  std::int32_t mAnzahl_ = 0;
  double mBox_[4];
};

// Polygon, polyline and point record contents.
std::string ShapePunkt(double X, double Y);
std::string ShapeLinie(const std::vector<std::pair<double, double>>& Punkte, double Box[4]);
std::string ShapeFlaeche(const std::vector<std::vector<std::pair<double, double>>>& Ringe, double Box[4]);

// Number texts of the dBASE fields.
std::string DbfGanz(std::int64_t Wert);
std::string DbfZahl(double Wert);

}  // namespace parzella
