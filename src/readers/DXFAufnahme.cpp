#include "readers/DXFAufnahme.h"

#include <cstring>

namespace parzella {

void TDXFAufnahme::Text(std::string_view t) {
  Zahl(static_cast<std::int32_t>(t.size()));
  daten_.append(t);
}

void TDXFAufnahme::Zahl(std::int32_t z) {
  char b[sizeof z];
  std::memcpy(b, &z, sizeof z);
  daten_.append(b, sizeof z);
}

void TDXFAufnahme::PufferLeeren() {
  if (ziel_) return ziel_->PufferLeeren();
  Beginne(Art::Leeren);
}

void TDXFAufnahme::PufferZeile(const std::string& CodeZeile, const std::string& Wert) {
  if (ziel_) return ziel_->PufferZeile(CodeZeile, Wert);
  Beginne(Art::Zeile);
  Text(CodeZeile);
  Text(Wert);
}

void TDXFAufnahme::TagErgaenzen(const std::string& Tag) {
  if (ziel_) return ziel_->TagErgaenzen(Tag);
  Beginne(Art::Ergaenzen);
  Text(Tag);
}

void TDXFAufnahme::TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) {
  if (ziel_) return ziel_->TagSetzen(a, b, TagA, TagB);
  Beginne(Art::Setzen);
  Zahl(a);
  Zahl(b);
  Text(TagA);
  Text(TagB);
}

void TDXFAufnahme::PufferSchreiben(const std::string& KG, const std::string& Layer) {
  if (ziel_) return ziel_->PufferSchreiben(KG, Layer);
  Beginne(Art::Schreiben);
  Text(KG);
  Text(Layer);
}

void TDXFAufnahme::SpieleAb(TDXFPuffer& Ziel) const {
  std::size_t pos = 0;
  auto zahl = [&] {
    std::int32_t z = 0;
    std::memcpy(&z, daten_.data() + pos, sizeof z);
    pos += sizeof z;
    return z;
  };
  // The writer takes std::string; two reused strings spare an allocation per line.
  std::string t1, t2;
  auto text = [&](std::string& t) {
    const auto n = static_cast<std::size_t>(zahl());
    t.assign(daten_, pos, n);
    pos += n;
  };
  while (pos < daten_.size()) {
    const auto art = static_cast<Art>(daten_[pos++]);
    switch (art) {
      case Art::Leeren:
        Ziel.PufferLeeren();
        break;
      case Art::Zeile:
        text(t1);
        text(t2);
        Ziel.PufferZeile(t1, t2);
        break;
      case Art::Ergaenzen:
        text(t1);
        Ziel.TagErgaenzen(t1);
        break;
      case Art::Setzen: {
        const std::int32_t a = zahl();
        const std::int32_t b = zahl();
        text(t1);
        text(t2);
        Ziel.TagSetzen(a, b, t1, t2);
        break;
      }
      case Art::Schreiben:
        text(t1);
        text(t2);
        Ziel.PufferSchreiben(t1, t2);
        break;
    }
  }
}

}  // namespace parzella
