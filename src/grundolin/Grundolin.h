// Grundolin, the land-register companion: splits a land-register file by community,
// merges the owner or parcel files of a folder tree, and converts owner files into the
// dBASE table or the Oracle or SQL Server loader files (EigWriter.h).
//
// TGrundolin holds what the window shows (the six texts and four switches) and runs
// every command; the window (src/app/grundolin) and grundolin-cli call the same
// functions. Nothing here asks the user: the front ends choose files and folders first.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/StrukturHeader.h"
#include "grundolin/EigWriter.h"

namespace parzella {

// One line of the community table "KG_VA.tab".
struct TKGSatz {
  ShortString<20> Nummer;  // five digits
  ShortString<50> Name;
};

// Reads "KG_VA.tab" into Tab: "Rem"/"REM" and empty lines skipped, number TAB name,
// the number padded with zeros to five digits, a repeated number dropped. Raises
// EDateiFehler when the file cannot be read; the lines read so far stay.
void LadeKGTab(const std::string& Datei, TIDArray<TKGSatz>& Tab);

// What a command did, for the front end to show.
struct TErgebnis {
  enum class TArt { Teilen, Vereinigen, Konvertieren } Art = TArt::Konvertieren;
  std::int64_t Dateien = 0;        // input files read
  std::int64_t Zeilen = 0;         // lines read (merge, split: written)
  std::int64_t Eigentuemer = 0;    // owners handed to the writer
  std::int64_t Geschrieben = 0;    // rows written (table rows, loader-file lines)
  std::int64_t Uebersprungen = 0;  // CSV lines that did not convert
  std::vector<std::string> UebersprungenOrte;  // "file, Zeile n: reason" of the first ones
  std::int64_t Fehlerzeilen = 0;   // split: lines of unknown communities
  std::int64_t Ausgabedateien = 0; // split: files written
  // A summary in German; names the skipped lines when there are any.
  std::string Meldung() const;
};

enum class TEigZiel { DBase, Oracle, SQLServer };

class TGrundolin {
 public:
  // Reads the community table of the program folder; a failure is kept in
  // KGTabFehler (the table then holds what was read).
  explicit TGrundolin(std::string Programmordner);

  const std::string& FPfad() const { return fpfad_; }
  const TIDArray<TKGSatz>& FKGTab() const { return fkgtab_; }
  const std::string& KGTabFehler() const { return kgtabFehler_; }

  // The window's controls.
  std::string Kennung = "N", VonDatum = "01.01.1901", BisDatum = "31.12.2999", VonAZ = "DKM", BisAZ, Projekt = "-1";
  bool GDBFormat2012 = true;  // kept for the command line; no command reads it
  bool UTF8 = true;           // owner files are UTF-8 (else Windows-1252)
  bool CSV = true;            // owner files in the CSV layout (else fixed columns)
  bool FilterAustria = true;  // "Österreich" removed from owner addresses

  // Splits a land-register file into one file per community in Ordner ("<name>.txt",
  // continued when it exists; unknown communities to "Fehler.txt").
  TErgebnis Teile(const std::string& Datei, const std::string& Ordner);
  // Merges the owner (parcel) files of a folder tree into Ziel, which is replaced.
  TErgebnis VereinigeEigentuemer(const std::string& Ordner, const std::string& Ziel);
  TErgebnis VereinigeGST(const std::string& Ordner, const std::string& Ziel);

  // The owner files of a folder tree in the layout CSV chooses.
  std::vector<std::string> EigentuemerDateien(const std::string& Ordner) const;

  // Converts the owner files into the output folder. A new writer replaces the last
  // one (FEigWriter). SQL Server dates are converted to "yyyy-mm-dd" first (an invalid
  // one fails before any file is written).
  // dBaseUTF8: the dBASE table's texts as UTF-8 (the window's commands) or Windows-1252.
  TErgebnis Konvertiere(TEigZiel Ziel, const std::vector<std::string>& Dateien, const std::string& Ausgabeordner,
                        bool dBaseUTF8 = true);
  // The same for the owner files of a folder tree: the output files are begun before the
  // search, so that an empty folder still leaves the (empty) loader files; then the
  // loader targets fail with "Keine GDB-Eigentümerdaten-Dateien gefunden!", the table
  // stays empty.
  TErgebnis KonvertiereOrdner(TEigZiel Ziel, const std::string& Ordner, const std::string& Ausgabeordner,
                              bool dBaseUTF8 = true);

  // The command-line conversion (arguments 1 to 7, from 1): arguments 6 and 7 set
  // GDBFormat2012 and UTF8; with 1 to 5 all non-empty the owner file (argument 1 not
  // "TRUE") or the files of the tree (prefix 2, extension 3) in argument 4 go into the
  // dBASE table in the folder of argument 5, in Windows-1252. False when arguments 1 to
  // 5 are not all given (nothing is converted).
  bool Kommandozeile(const std::vector<std::string>& Argumente, TErgebnis& Ergebnis);

  std::unique_ptr<TEigWriter> FEigWriter;

 private:
  std::unique_ptr<TEigWriter> NeuerWriter(TEigZiel Ziel);
  TErgebnis Fuehre(TEigZiel Ziel, bool dBaseUTF8, const std::string& Ausgabeordner,
                   const std::function<std::vector<std::string>()>& Dateien, bool LeerIstFehler);

  std::string fpfad_;
  TIDArray<TKGSatz> fkgtab_;
  std::string kgtabFehler_;
};

// One owner file into a writer: the layout (CSV), encoding (UTF8) and country filter as
// given. CSV lines that do not convert are skipped and counted; a fixed-column line that
// does not convert, a line in the other encoding, or a file that cannot be read raises
// EEingabeFehler / EDateiFehler naming the file and line ("fehlerhafte Zeile").
void KonvertiereEigentuemerDatei(const std::string& Datei, bool CSV, bool UTF8, bool FilterAustria, TEigWriter& W,
                                 TErgebnis& Ergebnis);

}  // namespace parzella
