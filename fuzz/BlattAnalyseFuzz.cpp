// libFuzzer target of the sheet analysis: one drawing scanned for its sheet header,
// community labels and community boundaries, and, with bit 2 of the option byte, the
// community polygons built from them as the analysis of a delivery does. Bit 0 chooses
// the line reader, bit 1 the decimal character, bit 3 the edge as community data.
// EFehler is the analysis' answer to a damaged drawing; anything else is a finding.
#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "readers/BlattAnalyse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  const std::string pfad = fuzzhilfen::Schreibe("G6936614.DXF", e.Daten, e.Groesse);
  parzella::TBlattAnalyse a;
  try {
    a.InitAnalyse(e.Bit(1) ? ',' : '.', false, true, 0.0005, 0.01);
    bool mbnr = false, vollstaendig = false;
    a.AnalysiereBlatt(pfad, e.Bit(0), mbnr, vollstaendig);
    (void)a.LetztesBlattDatum();
    (void)a.LetzterBlattMeridian();
    if (mbnr && e.Bit(2)) {
      if (e.Bit(3)) a.AussenrandErmitteln();
      a.BildeBlattPG();
      a.BildeBlattKG();
      if (a.AnalysiereKG()) {
        std::int32_t anzahl = 0;
        a.BereinigeKGPolygone(anzahl);
      }
      a.KGOhneNummer();
      a.VerschneideMitBlattraendern();
      a.SucheLoecher();
      for (const std::string& kg : a.KGNummern()) {
        std::int32_t n = 0;
        double r0, h0, r1, h1;
        if (a.KGAusdehnung(kg, r0, h0, r1, h1)) (void)a.KGAnPosition(true, n, (r0 + r1) / 2, (h0 + h1) / 2);
      }
    }
  } catch (const parzella::EFehler&) {
  }
  return 0;
}
