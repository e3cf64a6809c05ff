// A Jet 4 database file (Access 2000/2003 ".mdb"): created from nothing with the system
// tables a reader needs, or opened; its tables by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/jet/JetDatei.h"
#include "platform/jet/JetTabelle.h"

namespace parzella::jet {

class TJetDatenbank {
 public:
  // A new, empty database; an existing file of that name is replaced.
  static std::unique_ptr<TJetDatenbank> Erzeuge(const std::string& Pfad);
  // Opens a database; for writing unless NurLesen. Raises EJetFehler when the file is
  // no Jet 4 database, is encrypted, locked or (for writing) read-only.
  static std::unique_ptr<TJetDatenbank> Oeffne(const std::string& Pfad, bool NurLesen = false);
  // Writes what is still in memory (errors are swallowed here; call Schliesse to see them).
  ~TJetDatenbank();
  TJetDatenbank(const TJetDatenbank&) = delete;
  TJetDatenbank& operator=(const TJetDatenbank&) = delete;

  TJetTabelle& ErzeugeTabelle(const TJetTabellenDef& Def);
  // The table of that name (letter case ignored), nullptr when there is none.
  TJetTabelle* Tabelle(const std::string& Name);
  // The same, raising EJetFehler when there is none.
  TJetTabelle& TabelleOderFehler(const std::string& Name);
  std::vector<std::string> TabellenNamen(bool MitSystem = false) const;

  // Writes every change to the file and commits it: the file on disk is complete and
  // consistent, and stays so if the process dies before the next Sichere.
  void Sichere();
  // Writes every change and closes the file; the object is unusable afterwards.
  void Schliesse();
  // Drops every change since the last Sichere and closes the file, which is left as it
  // was then; the object is unusable afterwards.
  void Verwerfe();

  const std::string& Pfad() const { return pfad_; }
  bool NurLesen() const;
  // Changed pages held in memory before they are written early (under the journal).
  void SetzeSpeichergrenze(std::size_t Seiten) { datei_->SetzeSpeichergrenze(Seiten); }
  double Erstellt() const { return erstellt_; }

 private:
  struct TEintrag {
    std::string Name;
    std::uint32_t Id = 0;
    int Typ = 0;
    std::uint32_t Flags = 0;
    std::unique_ptr<TJetTabelle> Tabelle;
  };
  TJetDatenbank() = default;
  void LadeKatalog();
  void LiesKopf();
  void SchreibeKopf(double Datum);
  void SchreibeGlobaleKarte();
  TJetTabelle& NeueTabelle(const TJetTabellenDef& Def, bool System, std::uint32_t Flags);
  void Katalogzeile(std::uint32_t Id, std::uint32_t Eltern, const std::string& Name, int Typ, std::uint32_t Flags);
  void Zugriffsrecht(std::uint32_t Id, bool Vererbbar);
  TEintrag* Suche(const std::string& Name);

  std::string pfad_;
  std::unique_ptr<TJetSeitenDatei> datei_;
  std::vector<TEintrag> eintraege_;
  TJetGemeinsam gemeinsam_;
  std::uint32_t tabellenContainer_ = 0x0F000001;
  double erstellt_ = 0;
  bool offen_ = false;
};

}  // namespace parzella::jet
