// libFuzzer target of the settings file: read, every setting loaded from it with its
// repair rules, and written back, all inside the fuzzing process' temporary folder. The
// option byte is unused. EFehler is the answer to a file that cannot be used; anything
// else is a finding.
#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "platform/Registry.h"
#include "run/Einstellungen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  auto& ordner = fuzzhilfen::TFuzzOrdner::Instanz();
  ordner.Leere();
  const std::string pfad = fuzzhilfen::Schreibe("registry.ini", e.Daten, e.Groesse);
  try {
    parzella::TRegistry r(pfad);
    parzella::TEinstellungen E;
    parzella::LadeEinstellungen(E, r, ordner.Pfad().string() + "/");
    r.Speichere();
    // What was written reads back to the same settings.
    parzella::TRegistry wieder(pfad);
    parzella::TEinstellungen E2;
    parzella::LadeEinstellungen(E2, wieder, ordner.Pfad().string() + "/");
    if (wieder.Geaendert()) std::abort();
  } catch (const parzella::EFehler&) {
  }
  return 0;
}
