/*
 * Gathers one unit's rows per load file in memory and appends them to the files only on Uebernimm
 * or Schliesse, so Verwirf can drop a unit without writing it. Files open in append mode on their
 * first transfer. Vorsehen makes an entry, so that file is created even without rows.
 */
#include "writers/Ladedateien.h"

#include "core/StringDatei.h"
#include "writers/Ladetext.h"

namespace parzella {

TLadedateien::TLadedateien(char Trenner, std::string Utf16Datei, bool MitBOM)
    : trenner_(Trenner), utf16Datei_(std::move(Utf16Datei)), mitBOM_(MitBOM) {}

void TLadedateien::Beginne(const std::string& Ordner) {
  ordner_ = Ordner;
  dateien_.clear();
}

void TLadedateien::Zeile(const std::string& Datei, const std::vector<std::string>& Felder,
                         const std::string& Geometrie) {
  dateien_[Datei].einheit += LadeZeile(Felder, trenner_, Datei == utf16Datei_, ordner_ + Datei, Geometrie);
}

void TLadedateien::Vorsehen(const std::string& Datei) { dateien_[Datei]; }

void TLadedateien::Uebernimm() {
  for (auto& [n, d] : dateien_) Uebertrage(n, d);
}

void TLadedateien::Verwirf() {
  for (auto& [n, d] : dateien_) d.einheit.clear();
}

void TLadedateien::Schliesse() {
  for (auto& [n, d] : dateien_) {
    Uebertrage(n, d);
    d.datei->Schliesse();
  }
  dateien_.clear();
}

void TLadedateien::Uebertrage(const std::string& Name, TDatei& D) {
  if (!D.datei) {
    const std::string ziel = ordner_ + Name;
    const bool neu = !DateiExistiert(ziel);
    D.datei = std::make_unique<TSichereDatei>(ziel, TSichereDatei::TModus::Anhaengen);
    // The byte-order mark is written only with MitBOM set, only into the UTF-16 file, and only
    // when that file did not exist before this open.
    if (mitBOM_ && neu && Name == utf16Datei_) D.datei->Schreibe("\xFF\xFE");
  }
  D.datei->Schreibe(D.einheit);
  D.einheit.clear();
}

}  // namespace parzella
