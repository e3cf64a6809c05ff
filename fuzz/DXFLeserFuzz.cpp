// libFuzzer target of the drawing reader: one drawing read into a fresh structure set,
// with a sheet lookup that places everything in the unit and a writer buffer that keeps
// nothing. The option byte chooses the line reader (bit 0), the decimal character
// (bit 1), copying to the writer (bit 2), the scale clean-up (bit 3), the edge as
// community data (bit 4) and change data (bit 5). EFehler is the reader's answer to a
// damaged drawing; anything else is a finding.
#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "readers/DXFLeser.h"
#include "topology/Struktur.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  const std::string pfad = fuzzhilfen::Schreibe("G6936614.DXF", e.Daten, e.Groesse);
  parzella::TKGLage lage;
  parzella::TStruktur s{0.0005, lage};
  parzella::TBlattAuskunft blatt;
  parzella::TDXFPuffer puffer;
  try {
    parzella::TDXFLeser l(blatt, puffer);
    l.InitDXFLeser(e.Bit(1) ? ',' : '.', e.Bit(2), e.Bit(3), e.Bit(4), e.Bit(5), 0.01);
    l.LeseDXFDatei(pfad, e.Bit(0), s);
  } catch (const parzella::EFehler&) {
  }
  return 0;
}
