// A small ADO-shaped front over the Jet database layer: a connection opened with an
// ADO connection string, tables opened by name with a current record, fields found by
// name without regard to letter case, append / edit / post / cancel, automatic numbers
// read back after posting, look-up by key through an index (Seek) and a simple filter.
// Rows are written when they are posted, one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/jet/JetDatenbank.h"

namespace parzella::jet {

// The parts of an ADO connection string ("Key=Value;..."), keys in upper case.
std::vector<std::pair<std::string, std::string>> TeileVerbindung(const std::string& Verbindung);

class TAdoVerbindung {
 public:
  TAdoVerbindung() = default;
  ~TAdoVerbindung();
  TAdoVerbindung(const TAdoVerbindung&) = delete;
  TAdoVerbindung& operator=(const TAdoVerbindung&) = delete;

  std::string Name;  // for messages only

  // Opens the database the connection string names ("Data Source="); a string
  // without "=" is taken as the file name. "Mode=Read" opens for reading only.
  void Oeffne(const std::string& Verbindung);
  // Writes every change and closes the file. When that fails, the changes since the
  // last commit are dropped and the file is as it was then.
  void Schliesse();
  // Commits every change; the connection stays open.
  void Sichere();
  // Drops every change since the connection was opened or last committed and closes
  // the file, which is left as it was then.
  void Verwerfe();
  bool Offen() const { return db_ != nullptr; }
  TJetDatenbank& Datenbank();
  std::vector<std::string> TabellenNamen() const;
  // Counts openings and closings; a table opened before a change is no longer open.
  std::uint64_t Generation() const { return generation_; }

 private:
  std::unique_ptr<TJetDatenbank> db_;
  std::uint64_t generation_ = 0;
};

// A field of the current record of a table.
class TAdoFeld {
 public:
  const std::string& Name() const;
  TJetTyp Typ() const;
  std::uint32_t Groesse() const;  // characters of text, bytes of binary
  bool AutoWert() const;
  bool IstNull() const;
  const TJetWert& Wert() const;
  std::int64_t AlsInteger() const;
  double AlsDouble() const;
  std::string AlsText() const;
  // Sets the value (the table must be appending or editing); the value is converted to
  // the column's type at once and raises EJetFehler when it does not fit.
  void Setze(const TJetWert& Wert);
  void SetzeNull() { Setze(TJetWert()); }

 private:
  friend class TAdoTabelle;
  class TAdoTabelle* tabelle_ = nullptr;
  std::size_t nr_ = 0;
};

class TAdoTabelle {
 public:
  enum class TZustand { Geschlossen, Lesen, Anhaengen, Bearbeiten };
  struct TIndexDef {
    std::string Name;
    std::vector<std::string> Felder;
    bool Primaer = false;
    bool Eindeutig = false;
  };

  explicit TAdoTabelle(TAdoVerbindung& Verbindung);
  ~TAdoTabelle();
  TAdoTabelle(const TAdoTabelle&) = delete;
  TAdoTabelle& operator=(const TAdoTabelle&) = delete;

  std::string TabellenName;
  std::string IndexName;  // index of Suche
  // "Feld = Wert [AND Feld = Wert ...]": text values in single quotes (a quote inside
  // doubled), numbers plain; text compares without regard to letter case. Applies when
  // Gefiltert is set, from the next Oeffne or Erste on.
  std::string Filter;
  bool Gefiltert = false;

  // Opens the table named TabellenName and moves to its first record.
  void Oeffne();
  void Schliesse();
  bool Offen() const;
  TZustand Zustand() const { return Offen() ? zustand_ : TZustand::Geschlossen; }

  int FeldAnzahl() const;
  int FindeFeld(const std::string& Name) const;  // -1 when the table has no such field
  TAdoFeld& Feld(int Nr);
  TAdoFeld& FeldNachName(const std::string& Name);  // raises EJetFehler when missing
  std::vector<TIndexDef> IndexDefs() const;
  std::uint32_t Zeilen() const;

  // Records in storage order (the order rows were appended in).
  void Erste();
  void Naechste();
  bool Ende() const { return ende_; }

  // A new, empty record; it is written by Speichere.
  void Anhaengen();
  // Editing of the current record.
  void Bearbeite();
  // Writes the appended or edited record; it stays the current record, its automatic
  // numbers filled in. Raises EJetSchluesselFehler (the record stays pending; Verwerfe
  // drops it) or EJetFehler.
  void Speichere();
  void Verwerfe();
  // Moves to the first record whose key in index IndexName holds these values; false
  // (and Ende) when there is none.
  bool Suche(const std::vector<TJetWert>& Schluessel);

 private:
  friend class TAdoFeld;
  TJetTabelle& Tabelle() const;
  void Pruefe(TZustand Soll, const char* Was) const;
  void LadeAktuelle();
  bool PasstFilter(const std::vector<TJetWert>& Werte) const;
  void ParseFilter();

  struct TBedingung {
    std::size_t Feld;
    TJetWert Wert;
  };
  TAdoVerbindung& verbindung_;
  TJetTabelle* tabelle_ = nullptr;
  std::uint64_t generation_ = 0;
  TZustand zustand_ = TZustand::Geschlossen;
  std::vector<TAdoFeld> felder_;
  std::vector<TJetWert> werte_;
  TJetZeilenId aktuell_{};
  TJetTabelle::TPosition pos_{};
  bool ende_ = true;
  std::vector<TBedingung> bedingungen_;
};

}  // namespace parzella::jet
