/*
 * Keeps the set of point keys read from a dBASE index file and tracks two lists on top of it: keys
 * added by the open unit and keys added since the last write. Lade must come first. Uebernimm
 * makes a unit's keys final, Zurueck takes them out again, and Schreibe appends the kept ones to
 * the file.
 */
#include "writers/spatial/PunktindexDatei.h"

#include "core/Ansi.h"
#include "core/StringDatei.h"
#include "platform/DbfTabelle.h"
#include "writers/shape/ShapeDateien.h"

namespace parzella {

void TPunktindexDatei::Lade(const std::string& Datei) {
  datei_ = Datei;
  index_.Leeren();
  neu_.clear();
  einheit_.clear();
  if (!DateiExistiert(Datei)) return;
  TDbfTabelle t(Datei);
  for (std::int32_t i = 1; i <= t.AnzahlSaetze(); ++i)
    if (!t.Geloescht(i)) index_.Einfuegen(AnsiToUtf8(t.Text(i, "ID")));
}

bool TPunktindexDatei::Einfuegen(const std::string& Schluessel) {
  if (!index_.Einfuegen(Schluessel)) return false;
  einheit_.push_back(Schluessel);
  neu_.push_back(Schluessel);
  return true;
}

void TPunktindexDatei::Zurueck() {
  // Walking backwards matches the tail of neu_. With neu_ a,b,c and unit keys b,c, c and then b
  // are popped, leaving a.
  for (auto i = einheit_.rbegin(); i != einheit_.rend(); ++i) {
    const std::string& s = *i;
    index_.Entferne(s);
    if (!neu_.empty() && neu_.back() == s) neu_.pop_back();
  }
  einheit_.clear();
}

void TPunktindexDatei::Schreibe() {
  if (datei_.empty()) return;
  // The last four characters (".dbf") are cut to get the layer name; neu_ is cleared afterwards so
  // no key is appended twice.
  const std::string name = datei_.substr(0, datei_.size() - 4);
  TShapeEbene e(name, 0, {{"ID", 'C', 80, 0}}, false, false);
  for (const std::string& s : neu_) e.Schreibe({s});
  e.Abschliessen();
  neu_.clear();
}

}  // namespace parzella
