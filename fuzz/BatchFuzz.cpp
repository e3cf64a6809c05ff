// libFuzzer target of the batch interpreter: a script run by TBatch on a run model whose
// stages and targets do nothing and whose dialogs answer nothing. The script runs in the
// fuzzing process' temporary folder, and every path separator of the input (and the
// second dot of "..") becomes "_" first, so that no command can reach a file outside
// that folder. The option byte is
// unused. A script that cannot be read raises EFehler; anything else is a finding.
#include <unistd.h>

#include <sstream>
#include <string>

#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "run/Batch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  auto& ordner = fuzzhilfen::TFuzzOrdner::Instanz();
  ordner.Leere();
  // libFuzzer keeps its own paths relative to where it was started.
  const std::filesystem::path vorher = std::filesystem::current_path();
  if (::chdir(ordner.Pfad().c_str()) != 0) std::abort();
  std::string skript(reinterpret_cast<const char*>(e.Daten), e.Groesse);
  for (std::size_t i = 0; i < skript.size(); ++i)
    if (skript[i] == '/' || skript[i] == '\\' || (i > 0 && skript[i] == '.' && skript[i - 1] == '.')) skript[i] = '_';
  const std::string pfad =
      fuzzhilfen::Schreibe("job.txt", reinterpret_cast<const std::uint8_t*>(skript.data()), skript.size());
  std::ostringstream still;
  parzella::TKeineDialoge dialoge(still);
  parzella::TEinstellungen E;
  E.TextTab = "";
  try {
    parzella::THauptModell m(ordner.Pfad().string(), E, dialoge);
    parzella::TBatch b(m);
    b.Ausfuehren(pfad);
  } catch (const parzella::EFehler&) {
  }
  if (::chdir(vorher.c_str()) != 0) std::abort();
  return 0;
}
