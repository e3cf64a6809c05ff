// libFuzzer target of the DXF pair reader: every pair of a drawing is read, and its
// value taken as number, coordinate and whole number. The option byte chooses the line
// reader (bit 0: MS-DOS line ends only) and the decimal character (bit 1: ",").
// EFehler is the reader's answer to a damaged drawing; anything else is a finding.
#include <cmath>
#include <cstdlib>

#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "readers/DXFPaarLeser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  const std::string pfad = fuzzhilfen::Schreibe("paar.dxf", e.Daten, e.Groesse);
  try {
    parzella::TDXFPaarLeser l(pfad, e.Bit(0), e.Bit(1) ? ',' : '.');
    l.MitCodeZeile = !e.Bit(2);
    std::int64_t letzte = 0;
    while (l.LesePaar()) {
      // At most 255 characters: count UTF-8 lead bytes, not bytes.
      std::size_t zeichen = 0;
      for (const char c : l.Wert) zeichen += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (l.ZeilenNr() <= letzte || zeichen > 255) std::abort();
      letzte = l.ZeilenNr();
      try {
        const double k = l.Koordinate();
        if (!std::isfinite(k) || std::fabs(k) > parzella::kMaxKoordinate) std::abort();
      } catch (const parzella::EFehler&) {
      }
      try {
        if (!std::isfinite(l.Zahl())) std::abort();
      } catch (const parzella::EFehler&) {
      }
      try {
        (void)l.Ganzzahl();
      } catch (const parzella::EFehler&) {
      }
    }
  } catch (const parzella::EFehler&) {
  }
  return 0;
}
