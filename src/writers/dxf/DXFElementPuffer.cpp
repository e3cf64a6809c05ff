#include "writers/dxf/DXFElementPuffer.h"

#include "core/Ansi.h"
#include "readers/DXFPaarLeser.h"
#include "run/Einstellungen.h"

namespace parzella {

namespace {

// Lines longer than this many characters are cut.
constexpr std::size_t kMaxZeile = 150;

std::string_view Gekuerzt(const std::string& s) {
  // Both the code and the value line are cut to kMaxZeile characters as ErsteZeichenLaenge
  // measures them.
  return std::string_view(s).substr(0, ErsteZeichenLaenge(s, kMaxZeile));
}

}  // namespace

std::string_view TDXFElementPuffer::Zeile(std::size_t j) const {
  // A line ends where the next one begins, the last at the block's end; subtracting 2 drops the CR
  // LF.
  const std::size_t ende = j + 1 < anfang_.size() ? anfang_[j + 1] : block_.size();
  return std::string_view(block_).substr(anfang_[j], ende - 2 - anfang_[j]);
}

void TDXFElementPuffer::SetzeWert(std::size_t p, std::string_view Text) {
  const std::size_t j = 2 * p + 1;
  const std::size_t alt = Zeile(j).size();
  wert_.clear();
  HaengeAnsiAn(wert_, Text);
  // Replacing exactly the old value's length leaves the CR LF behind it in place.
  block_.replace(anfang_[j], alt, wert_);
  // The lines after it move by the difference (unsigned arithmetic: the result is exact).
  for (std::size_t k = j + 1; k < anfang_.size(); ++k) anfang_[k] = anfang_[k] + wert_.size() - alt;
}

void TDXFElementPuffer::PufferLeeren() {
  block_.clear();
  anfang_.clear();
  paare_.clear();
}

void TDXFElementPuffer::PufferZeile(const std::string& CodeZeile, const std::string& Wert) {
  // Pairs whose code line is exactly "330" are not kept at all; the comparison comes before the
  // cut.
  if (CodeZeile == "330") return;
  const std::string_view code = Gekuerzt(CodeZeile), wert = Gekuerzt(Wert);
  TPaar p;
  // The code is read with the input's decimal separator; -1 never equals 0 or 2, so such a pair
  // opens nothing and gets no tag.
  if (!LeseGruppencode(code, e_.DezTrennerImp, p.Code)) p.Code = -1;
  p.Attribut = p.Code == 0 && wert == "ATTRIB";
  p.Ende = p.Code == 0 && wert == "SEQEND";
  paare_.push_back(p);
  anfang_.push_back(block_.size());
  HaengeAnsiAn(block_, code);
  block_ += "\r\n";
  anfang_.push_back(block_.size());
  HaengeAnsiAn(block_, wert);
  block_ += "\r\n";
}

// The tags of attributes a and b (counted from 1; b <= 0: none) become TagA and TagB.
void TDXFElementPuffer::TagSetzen(std::int32_t a, std::int32_t b, const std::string& TagA, const std::string& TagB) {
  if (!e_.DXFTag) return;
  // The count rises at each ATTRIB pair, so a code-2 pair before the first attribute (the INSERT's
  // own name) has count 0; with a = 1 and b = 2 the first attribute's tag becomes TagA and the
  // second's TagB. When a equals b, that pair ends with TagB.
  std::int32_t attribute = 0;
  for (std::size_t p = 0; p < paare_.size(); ++p) {
    if (paare_[p].Attribut) ++attribute;
    if (paare_[p].Code != 2) continue;
    if (attribute == a) {
      SetzeWert(p, TagA);
      if (b <= 0) return;
    }
    if (attribute == b) {
      SetzeWert(p, TagB);
      return;
    }
  }
}

// The first attribute is copied before SEQEND as "ATT1_TAG", its value its own tag;
// with tags set, the first attribute's tag becomes Tag.
void TDXFElementPuffer::TagErgaenzen(const std::string& Tag) {
  // The first attribute runs from its ATTRIB pair to the next pair with code 0; without an
  // attribute nothing changes.
  std::size_t anfang = paare_.size();
  for (std::size_t p = 0; p < paare_.size(); ++p)
    if (paare_[p].Attribut) {
      anfang = p;
      break;
    }
  if (anfang >= paare_.size()) return;
  std::size_t ende = paare_.size();
  for (std::size_t p = anfang + 1; p < paare_.size(); ++p)
    if (paare_[p].Code == 0) {
      ende = p;
      break;
    }
  std::string eigenerTag;
  // The last code-2 value within the attribute is its own tag.
  for (std::size_t p = anfang; p < ende; ++p)
    if (paare_[p].Code == 2) eigenerTag = Zeile(2 * p + 1);
  // The copy, encoded, with where its lines begin (from 0).
  std::string kopie;
  std::vector<std::size_t> kopieAnfang;
  for (std::size_t p = anfang; p < ende; ++p) {
    const std::int32_t c = paare_[p].Code;
    kopieAnfang.push_back(kopie.size());
    kopie += Zeile(2 * p);
    kopie += "\r\n";
    kopieAnfang.push_back(kopie.size());
    // In the copy, codes 2 and 8 get "ATT1_TAG" as value and code 1 gets the original tag; every
    // other value is copied unchanged.
    kopie += c == 2 || c == 8 ? std::string_view("ATT1_TAG") : c == 1 ? std::string_view(eigenerTag) : Zeile(2 * p + 1);
    kopie += "\r\n";
  }
  // The tag is replaced only after the copy was built, so the copy keeps the attribute's original
  // tag.
  if (e_.DXFTag)
    for (std::size_t p = anfang; p < ende; ++p)
      if (paare_[p].Code == 2) SetzeWert(p, Tag);
  std::size_t seqend = paare_.size();
  for (std::size_t p = 0; p < paare_.size(); ++p)
    if (paare_[p].Ende) {
      seqend = p;
      break;
    }
  // The copy goes before the SEQEND's code line, or at the block's end when there is no SEQEND.
  const std::size_t ort = seqend < paare_.size() ? anfang_[2 * seqend] : block_.size();
  block_.insert(ort, kopie);
  // The offsets from the insertion point on are shifted first; the copy's own offsets, counted
  // from 0, then get the insertion point added.
  for (std::size_t k = 2 * seqend; k < anfang_.size(); ++k) anfang_[k] += kopie.size();
  for (std::size_t& a : kopieAnfang) a += ort;
  anfang_.insert(anfang_.begin() + static_cast<std::ptrdiff_t>(2 * seqend), kopieAnfang.begin(), kopieAnfang.end());
  const std::vector<TPaar> kopiePaare(paare_.begin() + static_cast<std::ptrdiff_t>(anfang),
                                      paare_.begin() + static_cast<std::ptrdiff_t>(ende));
  paare_.insert(paare_.begin() + static_cast<std::ptrdiff_t>(seqend), kopiePaare.begin(), kopiePaare.end());
}

void TDXFElementPuffer::PufferSchreiben(const std::string& KG, const std::string& Layer) {
  // The buffer is not cleared here; PufferLeeren starts the next entity.
  ziel_.SchreibeBlock(KG, Layer, block_);
}

}  // namespace parzella
