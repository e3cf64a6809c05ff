// The Punktindex of the database load sets across runs: "gp_indx.dbf" and
// "fp_indx.dbf" in the output folder list the keys of the boundary and fixed points
// already written, so that a run appending to an earlier one writes each point once.
// Keys of a unit become part of the file only when the unit has gone through.
#pragma once

#include <string>
#include <vector>

#include "writers/Ausgabeebenen.h"

namespace parzella {

class TPunktindexDatei {
 public:
  // Reads the keys of the file Datei (".dbf") when it exists.
  void Lade(const std::string& Datei);
  // False when the key is present already.
  bool Einfuegen(const std::string& Schluessel);
  void Uebernimm() { einheit_.clear(); }
  // The unit's keys go again.
  void Zurueck();
  // Appends the keys of the completed units to the file.
  void Schreibe();

 private:
  std::string datei_;
  TPunktindex index_;
  std::vector<std::string> neu_;
  std::vector<std::string> einheit_;
};

}  // namespace parzella
