/*
 * Implements the shared Access-file writer steps: ending a step by committing or dropping its
 * connection, switching the layer table, filing point-index keys, and turning exceptions into
 * EFehler naming the file and table. The step's table objects are released before its connection
 * is closed or dropped.
 */
#include "writers/AccessSchreiber.h"

#include "core/Fehler.h"
#include "platform/jet/Ado.h"
#include "platform/jet/JetFormat.h"
#include "run/HauptModell.h"

namespace parzella {

TAccessSchreiber::TAccessSchreiber(THauptModell& Modell, TTopologieStufen& Stufen, std::string Dateiart)
    : TEbenenSchreiber(Modell, Stufen), dateiart_(std::move(Dateiart)) {}

TAccessSchreiber::~TAccessSchreiber() = default;

void TAccessSchreiber::Schliesse() {
  ebene_.reset();
  punktindex_.reset();
  katalog_.reset();
  if (verbindung_) {
    // The connection is moved out first, so verbindung_ is already empty when a failed commit
    // raises through Fehler.
    auto v = std::move(verbindung_);
    try {
      v->Schliesse();
    } catch (const std::exception& e) {
      v->Verwerfe();
      Fehler(e);
    }
  }
}

void TAccessSchreiber::Abbruch() {
  ebene_.reset();
  punktindex_.reset();
  katalog_.reset();
  if (verbindung_) {
    // Errors while dropping are only logged, so Abbruch does not raise and the connection is reset
    // either way.
    try {
      verbindung_->Verwerfe();
    } catch (const std::exception& e) {
      m_.Protokolliere(e.what());
    }
    verbindung_.reset();
  }
}

void TAccessSchreiber::OeffneEbene(const std::string& Tabelle) {
  ebeneName_ = Tabelle;
  ebene_->Schliesse();
  ebene_->TabellenName = Tabelle;
  ebene_->Oeffne();
}

bool TAccessSchreiber::InPunktindex(const std::string& Tabelle, const std::string& Schluessel) {
  // The index table is reopened only when closed or on another table; keys for the same table
  // reuse it.
  if (!punktindex_->Offen() || punktindex_->TabellenName != Tabelle) {
    punktindex_->Schliesse();
    punktindex_->TabellenName = Tabelle;
    punktindex_->Oeffne();
  }
  punktindex_->Anhaengen();
  try {
    punktindex_->Feld(0).Setze(Schluessel);
    punktindex_->Speichere();
    return true;
  } catch (const jet::EJetSchluesselFehler&) {
    // filed by an earlier community or run
    punktindex_->Verwerfe();
    return false;
  } catch (...) {
    // anything else (a key longer than the column) is a fault, not a duplicate
    punktindex_->Verwerfe();
    // Pointing ebeneName_ at the index table makes a later Fehler name it.
    ebeneName_ = Tabelle;
    throw;
  }
}

[[noreturn]] void TAccessSchreiber::Fehler(const std::exception& e) {
  const std::string meldung = e.what();
  // The database layer names the table itself where it knows it.
  const std::string tabelle = "Tabelle \"" + ebeneName_ + "\"";
  // With ebeneName_ "GST" and a message already holding Tabelle "GST", wo stays empty; otherwise
  // ", Tabelle \"GST\"" is added.
  const std::string wo = ebeneName_.empty() || meldung.find(tabelle) != std::string::npos ? "" : ", " + tabelle;
  throw EFehler(dateiart_ + " \"" + datei_ + "\"" + wo + ": " + meldung);
}

}  // namespace parzella
