#include "writers/dxf/DXFElementPuffer.h"

#include "core/Ansi.h"
#include "readers/DXFPaarLeser.h"
#include "run/Einstellungen.h"

namespace parzella {

namespace {

constexpr std::size_t kMaxZeile = 150;

}  // namespace

std::int32_t TDXFElementPuffer::Gruppencode(std::size_t Zeile) const {
  std::int32_t c = -1;
  if (!LeseGruppencode(puffer_[Zeile], e_.DezTrennerImp, c)) return -1;
  return c;
}

void TDXFElementPuffer::PufferLeeren() { puffer_.clear(); }

void TDXFElementPuffer::PufferZeile(const std::string& CodeZeile, const std::string& Wert) {
  if (CodeZeile == "330") return;
  puffer_.push_back(ErsteZeichen(CodeZeile, kMaxZeile));
  puffer_.push_back(ErsteZeichen(Wert, kMaxZeile));
}

void TDXFElementPuffer::TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) {
  if (!e_.DXFTag) return;
  std::int32_t attribute = 0;
  for (std::size_t i = 0; i + 1 < puffer_.size(); i += 2) {
    const std::int32_t c = Gruppencode(i);
    if (c == 0 && puffer_[i + 1] == "ATTRIB") ++attribute;
    if (c != 2) continue;
    if (attribute == a) {
      puffer_[i + 1] = TagA;
      if (b <= 0) return;
    }
    if (attribute == b) {
      puffer_[i + 1] = TagB;
      return;
    }
  }
}

void TDXFElementPuffer::TagErgaenzen(const std::string& Tag) {
  std::size_t anfang = puffer_.size();
  for (std::size_t i = 0; i + 1 < puffer_.size(); i += 2)
    if (Gruppencode(i) == 0 && puffer_[i + 1] == "ATTRIB") {
      anfang = i;
      break;
    }
  if (anfang >= puffer_.size()) return;
  std::size_t ende = puffer_.size();
  for (std::size_t i = anfang + 2; i + 1 < puffer_.size(); i += 2)
    if (Gruppencode(i) == 0) {
      ende = i;
      break;
    }
  std::vector<std::string> kopie(puffer_.begin() + static_cast<std::ptrdiff_t>(anfang),
                                 puffer_.begin() + static_cast<std::ptrdiff_t>(ende));
  std::string eigenerTag;
  for (std::size_t i = 0; i + 1 < kopie.size(); i += 2)
    if (Gruppencode(anfang + i) == 2) eigenerTag = kopie[i + 1];
  for (std::size_t i = 0; i + 1 < kopie.size(); i += 2) {
    const std::int32_t c = Gruppencode(anfang + i);
    if (c == 2) kopie[i + 1] = "ATT1_TAG";
    if (c == 1) kopie[i + 1] = eigenerTag;
    if (c == 8) kopie[i + 1] = "ATT1_TAG";
  }
  if (e_.DXFTag)
    for (std::size_t i = anfang; i + 1 < ende; i += 2)
      if (Gruppencode(i) == 2) puffer_[i + 1] = Tag;
  std::size_t seqend = puffer_.size();
  for (std::size_t i = 0; i + 1 < puffer_.size(); i += 2)
    if (Gruppencode(i) == 0 && puffer_[i + 1] == "SEQEND") {
      seqend = i;
      break;
    }
  puffer_.insert(puffer_.begin() + static_cast<std::ptrdiff_t>(seqend), kopie.begin(), kopie.end());
}

void TDXFElementPuffer::PufferSchreiben(const std::string& KG, const std::string& Layer) {
  block_.clear();
  for (const auto& z : puffer_) {
    HaengeAnsiAn(block_, z);
    block_ += "\r\n";
  }
  ziel_.SchreibeBlock(KG, Layer, block_);
}

}  // namespace parzella
