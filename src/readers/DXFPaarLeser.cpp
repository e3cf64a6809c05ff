#include "readers/DXFPaarLeser.h"

#include <charconv>
#include <cmath>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/StringDatei.h"

namespace parzella {

namespace {

constexpr std::size_t kMaxZeile = 255;

}  // namespace

bool LeseGruppencode(std::string_view Zeile, char Komma, std::int32_t& Code) {
  std::size_t i = 0;
  while (i < Zeile.size() && Zeile[i] == ' ') ++i;
  // The usual line: blanks, then one to four digits.
  if (const std::size_t n = Zeile.size() - i; n >= 1 && n <= 4) {
    std::int32_t c = 0;
    std::size_t k = i;
    for (; k < Zeile.size(); ++k) {
      const unsigned d = static_cast<unsigned char>(Zeile[k]) - static_cast<unsigned>('0');
      if (d > 9) break;
      c = c * 10 + static_cast<std::int32_t>(d);
    }
    if (k == Zeile.size()) {
      Code = c;
      return true;
    }
  }
  std::string_view z = Zeile.substr(i);
  if (!z.empty() && z[0] == '+') z.remove_prefix(1);
  if (!z.empty()) {
    const auto erg = std::from_chars(z.data(), z.data() + z.size(), Code);
    if (erg.ec == std::errc() && erg.ptr == z.data() + z.size()) return true;
  }
  // The rare odd line goes the long way (a decimal character in it never converts).
  try {
    Code = StrToIntKomma(Zeile, Komma);
    return true;
  } catch (const EKonvertierungsFehler&) {
    return false;
  }
}

TDXFPaarLeser::TDXFPaarLeser(const std::string& Datei, bool NurMSDOS, char Komma)
    : datei_(Datei), leser_(OeffneZeilenLeser(Datei, NurMSDOS)), komma_(Komma) {}

void TDXFPaarLeser::Fehler(const std::string& Was) const {
  throw EEingabeFehler(datei_ + ", Zeile " + std::to_string(zeile_) + ": " + Was);
}

double TDXFPaarLeser::Zahl() const {
  double v = 0;
  try {
    v = StrToFloatKomma(Wert, komma_);
  } catch (const EKonvertierungsFehler&) {
    Fehler("'" + Wert + "' ist keine Zahl (Gruppencode " + std::to_string(Code) + ")");
  }
  if (!std::isfinite(v)) Fehler("'" + Wert + "' ist keine endliche Zahl (Gruppencode " + std::to_string(Code) + ")");
  return v;
}

double TDXFPaarLeser::Koordinate() const {
  const double v = Zahl();
  if (std::fabs(v) > kMaxKoordinate)
    Fehler("Koordinate " + Wert + " außerhalb des zulässigen Bereichs (Betrag höchstens 10000000 m, Gruppencode " +
           std::to_string(Code) + ")");
  return v;
}

std::int32_t TDXFPaarLeser::Ganzzahl() const {
  try {
    return StrToIntKomma(Wert, komma_);
  } catch (const EKonvertierungsFehler&) {
    Fehler("'" + Wert + "' ist keine ganze Zahl (Gruppencode " + std::to_string(Code) + ")");
  }
}

bool TDXFPaarLeser::LeseRoh(std::string_view& Zeile, bool& Ascii) {
  if (!leser_->ReadLnView(Zeile, Ascii)) return false;
  ++zeile_;
  return true;
}

bool TDXFPaarLeser::LeseZeile(std::string& Ziel) {
  std::string_view z;
  bool ascii = true;
  if (!LeseRoh(z, ascii)) {
    Ziel.clear();
    return false;
  }
  if (z.size() > kMaxZeile) z = z.substr(0, kMaxZeile);
  if (ascii)
    Ziel.assign(z);
  else
    Ziel = AnsiToUtf8(z);
  return true;
}

namespace {

std::string Zeigbar(std::string_view z) {
  std::string s;
  for (const char c : z.substr(0, 40)) s += static_cast<unsigned char>(c) < 32 ? '?' : c;
  return s;
}

}  // namespace

void TDXFPaarLeser::LeseCode() {
  Code = -1;
  std::int32_t c = 0;
  if (MitCodeZeile) {
    if (!LeseZeile(CodeZeile)) return;
    if (!LeseGruppencode(CodeZeile, komma_, c))
      Fehler("'" + Zeigbar(CodeZeile) + "' ist kein Gruppencode; die Datei ist beschädigt oder keine DXF-Textdatei");
  } else {
    std::string_view z;
    bool ascii = true;
    if (!LeseRoh(z, ascii)) return;
    if (z.size() > kMaxZeile) z = z.substr(0, kMaxZeile);
    const std::string umgesetzt = ascii ? std::string() : AnsiToUtf8(z);
    if (!LeseGruppencode(ascii ? z : std::string_view(umgesetzt), komma_, c))
      Fehler("'" + Zeigbar(z) + "' ist kein Gruppencode; die Datei ist beschädigt oder keine DXF-Textdatei");
  }
  if (c < 0) Fehler("Gruppencode " + std::to_string(c) + " ist negativ");
  Code = c;
}

bool TDXFPaarLeser::LesePaar() {
  LeseCode();
  if (Code < 0) {
    Wert.clear();
    return false;
  }
  if (!LeseZeile(Wert)) Fehler("die Datei endet nach dem Gruppencode " + std::to_string(Code) + " ohne Wert (abgeschnitten?)");
  // Trim without a copy when there is nothing to trim.
  if (!Wert.empty() && (static_cast<unsigned char>(Wert.front()) <= ' ' || static_cast<unsigned char>(Wert.back()) <= ' '))
    Wert = Trim(Wert);
  return true;
}

}  // namespace parzella
