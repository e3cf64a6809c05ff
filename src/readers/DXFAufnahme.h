// The drawing reader's copy of entities for the drawing output, kept with the unit
// until the run driver writes it: the unit may be read while an earlier one is still
// being formed or written. Replaying the calls into the drawing writer gives it what
// it would have got from the reader directly. A unit written right after it is read
// passes the calls straight on instead (Durchreichen), which keeps no copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "readers/DXFLeser.h"

namespace parzella {

class TDXFAufnahme : public TDXFPuffer {
 public:
  void PufferLeeren() override;
  void PufferZeile(const std::string& CodeZeile, const std::string& Wert) override;
  void TagErgaenzen(const std::string& Tag) override;
  void TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) override;
  void PufferSchreiben(const std::string& KG, const std::string& Layer) override;

  // Every call since the last Leere, in order, into Ziel.
  void SpieleAb(TDXFPuffer& Ziel) const;
  // nullptr: record; else every call goes to Ziel at once.
  void Durchreichen(TDXFPuffer* Ziel) { ziel_ = Ziel; }
  void Leere() { daten_.clear(); }
  bool Leer() const { return daten_.empty(); }

 private:
  enum class Art : char { Leeren, Zeile, Ergaenzen, Setzen, Schreiben };
  void Beginne(Art a) { daten_.push_back(static_cast<char>(a)); }
  void Text(std::string_view t);
  void Zahl(std::int32_t z);

  // The calls one after another: a kind byte, then its arguments; a text as its length
  // (four bytes) and its bytes, a number as four bytes.
  std::string daten_;
  TDXFPuffer* ziel_ = nullptr;
};

}  // namespace parzella
