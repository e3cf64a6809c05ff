// Page access to a Jet database file, and the usage maps that record which pages an
// object owns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/jet/JetFormat.h"

namespace parzella::jet {

using TSeite = std::array<std::uint8_t, SeitenGroesse>;

// The file as a sequence of 4096-byte pages. New pages are numbered at the end; their
// contents arrive with the first write. Writing takes an exclusive lock on the file.
//
// Changes are kept in memory and reach the file only when they are committed
// (Synchronisiere), so that the file on disk always holds the state of the last commit:
// a process killed between two commits leaves a file every reader can open. A commit
// first saves the old contents of the pages it overwrites in a rollback journal
// ("<file>-journal"), then writes the pages, syncs the file and deletes the journal; a
// journal left by a commit that did not finish is played back when the file is next
// opened, so a crash during the commit also ends at the last complete state. When the
// changes outgrow the memory limit, they are written early under the same journal.
class TJetSeitenDatei {
 public:
  enum class TModus { Lesen, Schreiben, Neu };
  TJetSeitenDatei(const std::string& Pfad, TModus Modus);
  ~TJetSeitenDatei();
  TJetSeitenDatei(const TJetSeitenDatei&) = delete;
  TJetSeitenDatei& operator=(const TJetSeitenDatei&) = delete;

  void Lies(std::uint32_t Nr, std::uint8_t* Ziel) const;
  void Schreibe(std::uint32_t Nr, const std::uint8_t* Quelle);
  std::uint32_t Neu();
  std::uint32_t Seiten() const { return seiten_; }
  bool NurLesen() const { return modus_ == TModus::Lesen; }
  const std::string& Pfad() const { return pfad_; }
  // Commits every change: the file gets its full length and goes onto the disk.
  void Synchronisiere();
  // Drops every change since the last commit; the file is as it was then.
  void Verwerfe();
  // Pages changed since the last commit and held in memory.
  std::size_t GeaenderteSeiten() const { return geaendert_.size(); }
  // Changed pages beyond this many are written early (under the journal).
  void SetzeSpeichergrenze(std::size_t Seiten) { grenze_ = Seiten; }

  static std::string JournalPfad(const std::string& Pfad) { return Pfad + "-journal"; }

 private:
  void SichereAlteSeiten();
  void Auslagern();
  void SchliesseJournal(bool Loeschen);
  void SpieleJournalZurueck();
  bool LiesJournal(std::vector<std::pair<std::uint32_t, TSeite>>& Seiten, std::uint32_t& Laenge) const;
  void LiesPlatte(std::uint32_t Nr, std::uint8_t* Ziel) const;
  void SchreibePlatte(std::uint32_t Nr, const std::uint8_t* Quelle);

  std::string pfad_;
  TModus modus_;
  int fd_ = -1;
  std::uint32_t seiten_ = 0;
  std::uint32_t seitenBestaetigt_ = 0;  // pages at the last commit
  std::unordered_map<std::uint32_t, TSeite> geaendert_;
  std::unordered_set<std::uint32_t> imJournal_;  // old contents saved in the journal
  int journal_ = -1;
  bool platteGeaendert_ = false;  // pages written to the file since the last commit
  std::size_t grenze_ = 16384;    // 64 MB
};

// A usage map: the set of pages an object (a table's rows, an index, the long values of
// a column) owns, kept in memory and written as a 69-byte row. Small sets are written
// inline (512 pages from a start page); larger ones as references to map pages.
class TJetKarte {
 public:
  TJetKarte() = default;
  // Reads the map from its row bytes (and the map pages a reference map names).
  void Lade(const TJetSeitenDatei& Datei, const std::uint8_t* Zeile, std::uint32_t Laenge);

  void Fuege(std::uint32_t Seite);
  void Entferne(std::uint32_t Seite);
  bool Enthaelt(std::uint32_t Seite) const;
  const std::vector<std::uint32_t>& Seiten() const { return seiten_; }
  bool Leer() const { return seiten_.empty(); }
  bool Geaendert() const { return geaendert_; }

  // Writes the map into its 69-byte row (and its map pages, allocating new ones as
  // needed).
  void Baue(TJetSeitenDatei& Datei, std::uint8_t* Zeile);

  TJetZeilenId Ort;  // where the row lives

 private:
  std::vector<std::uint32_t> seiten_;
  bool verweis_ = false;
  std::array<std::uint32_t, KarteVerweise> verweisSeiten_{};
  bool geaendert_ = true;
};

// Reads the pages of a usage map row without keeping them (for the checks).
std::vector<std::uint32_t> KartenSeiten(const TJetSeitenDatei& Datei, const std::uint8_t* Zeile, std::uint32_t Laenge,
                                        bool* Verweis = nullptr);

// Row access on data pages.
std::uint32_t ZeilenAnzahl(const std::uint8_t* Seite);
// Start and end (exclusive) of row Nr, without the flags; Flags gets the flag bits.
void ZeilenGrenzen(const std::uint8_t* Seite, std::uint32_t Nr, std::uint32_t& Anfang, std::uint32_t& Ende,
                   std::uint16_t* Flags = nullptr);
// A fresh data page of the given owner (table definition page, or LvalKennung).
void NeueDatenSeite(std::uint8_t* Seite, std::uint32_t Besitzer);
// Appends a row of Laenge bytes if it fits and returns its number, else -1.
int NeueZeile(std::uint8_t* Seite, const std::uint8_t* Daten, std::uint32_t Laenge, std::uint16_t Flags = 0);
bool ZeilePasst(const std::uint8_t* Seite, std::uint32_t Laenge);

}  // namespace parzella::jet
