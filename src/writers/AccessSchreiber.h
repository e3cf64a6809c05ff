// What the two Access-file targets (personal geodatabase, GeoMedia warehouse) share: the
// file, its connection with the table objects of a step (the layer being written, the
// point index, the catalogue), closing (which commits) and dropping a step, the point
// index that keeps every boundary and fixed point once per file, and errors that name
// the file and the table.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "writers/Ebenenschreiber.h"

namespace parzella {

namespace jet {
class TAdoVerbindung;
class TAdoTabelle;
}  // namespace jet

class TAccessSchreiber : public TEbenenSchreiber {
 public:
  ~TAccessSchreiber() override;
  // Drops what the step has not committed.
  void Abbruch() override;

 protected:
  // Dateiart names the file in errors, e.g. "FM0-Datei".
  TAccessSchreiber(THauptModell& Modell, TTopologieStufen& Stufen, std::string Dateiart);

  // Closes the connection, which commits the step; a failed commit drops it and raises.
  void Schliesse();
  // Opens Tabelle as the layer table being written.
  void OeffneEbene(const std::string& Tabelle);
  // Files Schluessel in the point index table Tabelle: false when an earlier community
  // or run filed it already; any other failure raises.
  bool InPunktindex(const std::string& Tabelle, const std::string& Schluessel);
  // Raises EFehler naming the file and, unless the message does, the table.
  [[noreturn]] void Fehler(const std::exception& e);

  std::string datei_;
  std::unique_ptr<jet::TAdoVerbindung> verbindung_;
  std::unique_ptr<jet::TAdoTabelle> ebene_, punktindex_, katalog_;
  std::string ebeneName_;  // the table being written (for messages)
  bool offen_ = false;     // the run writes into the file

 private:
  std::string dateiart_;
};

}  // namespace parzella
