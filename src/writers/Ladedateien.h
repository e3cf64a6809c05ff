// The data files of a load-file target (Oracle Spatial, SQL Server). Each file collects
// its lines in a temporary file of the output folder; a unit's lines wait in memory until
// the run has counted the unit (Uebernimm) or are dropped with it (Verwirf). The files go
// into place when the run closes them. One file may be UTF-16 LE, the others are ANSI;
// every text is checked for what would shift the columns.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/SichereDatei.h"

namespace parzella {

class TLadedateien {
 public:
  // Trenner separates the fields; the file Utf16Datei is written in UTF-16 LE, a new one
  // beginning with its byte-order mark when MitBOM.
  TLadedateien(char Trenner, std::string Utf16Datei, bool MitBOM);

  // Starts over in Ordner (with trailing separator), forgetting every file.
  void Beginne(const std::string& Ordner);
  // One line of Datei, the geometry text (if any) as its last field.
  void Zeile(const std::string& Datei, const std::vector<std::string>& Felder, const std::string& Geometrie = {});
  // Datei exists at the end of the run, empty when it got no line.
  void Vorsehen(const std::string& Datei);
  // The waiting lines of the counted unit go into the files.
  void Uebernimm();
  // The waiting lines of a failed unit are dropped.
  void Verwirf();
  // Every file with all its lines into place; then the set is empty.
  void Schliesse();
  // Forgets every file; what was not closed stays out of place.
  void Leere() { dateien_.clear(); }

 private:
  struct TDatei {
    std::unique_ptr<TSichereDatei> datei;
    std::string einheit;
  };
  void Uebertrage(const std::string& Name, TDatei& D);

  char trenner_;
  std::string utf16Datei_;
  bool mitBOM_;
  std::string ordner_;
  std::map<std::string, TDatei> dateien_;
};

}  // namespace parzella
