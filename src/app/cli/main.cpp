// parzella-cli: runs a batch script without a window.
//
//   parzella-cli SCRIPT [P1..P5]
//
// Protocol lines go to standard output as they are written; failed commands, lines
// that look like misspelt commands, and the warnings and errors a window would show in
// a message box are reported on standard error. Exit status: 0 when no command failed,
// 1 when one did (or an error was reported), 2 for usage errors, a script that cannot
// be read, a log that cannot be created or written, or a start-up failure (for example
// a setting that does not convert or lies outside its range).
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "platform/Registry.h"
#include "run/Batch.h"
#include "run/Start.h"

namespace {

void Hilfe() {
  std::cout << "Aufruf: parzella-cli SKRIPT [P1 [P2 [P3 [P4 [P5]]]]]\n"
               "\n"
               "Führt eine Batch-Datei von Parzella ohne Fenster aus. P1 bis P5 ersetzen\n"
               "%1 bis %5 im Skript. Das Protokoll erscheint zeilenweise auf der Standard-\n"
               "ausgabe; die Log-Datei liegt neben dem Skript (Skriptname ohne Endung,\n"
               "gefolgt von P1 und \".log\").\n"
               "\n"
               "Einstellungen: $PARZELLA_REGISTRY, sonst $XDG_CONFIG_HOME/Orvanto/registry.ini\n"
               "(~/.config/Orvanto/registry.ini).\n"
               "\n"
               "Warnungen (auch Zeilen, die wie falsch geschriebene Befehle aussehen) und\n"
               "Fehler stehen auf der Standardfehlerausgabe.\n"
               "\n"
               "Rückgabewert: 0 ohne Fehler, 1 wenn ein Befehl fehlschlug, 2 bei falschem\n"
               "Aufruf, unlesbarem Skript, nicht anleg- oder schreibbarer Log-Datei oder\n"
               "Startfehler (etwa einer Einstellung außerhalb ihres Bereichs).\n"
               "\n"
               "  --help      diese Hilfe\n"
               "  --version   Programmversion\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace parzella;
  std::setlocale(LC_ALL, "");
  SetzeFormatSettings();

  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Hilfe();
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "parzella-cli " << GetDateiVersion() << "\n";
    return 0;
  }
  if (argc < 2 || argc > 7) {
    std::cerr << "Aufruf: parzella-cli SKRIPT [P1..P5]   (--help für Hilfe)\n";
    return 2;
  }
  const std::string skript = argv[1];
  if (!DateiExistiert(skript)) {
    std::cerr << "parzella-cli: Die Batch-Datei \"" << skript << "\" wurde nicht gefunden.\n";
    return 2;
  }

  TKeineDialoge dialoge(std::cerr, "parzella-cli: ");
  std::unique_ptr<THauptModell> modell;
  try {
    TRegistry registry(TRegistry::StandardDatei());
    modell = StarteModell(ProgrammOrdner(), registry, dialoge);
  } catch (const std::exception& e) {
    std::cerr << "parzella-cli: Start nicht möglich: " << e.what() << "\n";
    return 2;
  }
  // Command-line arguments 2 to 6 are the batch parameters 1 to 5.
  std::string* param[] = {&modell->E.Param1, &modell->E.Param2, &modell->E.Param3, &modell->E.Param4,
                          &modell->E.Param5};
  for (int i = 0; i < 5; ++i) *param[i] = 2 + i < argc ? argv[2 + i] : "";

  modell->Protokoll.Beobachte([](const std::string& zeile) {
    std::fwrite(zeile.data(), 1, zeile.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  TBatch batch(*modell);
  batch.BeobachteLog([](const std::string& zeile) {
    if (zeile.rfind("Programmfehler: ", 0) == 0) std::cerr << "parzella-cli: " << zeile << "\n";
  });
  batch.BeobachteWarnung([](const std::string& text) { std::cerr << "parzella-cli: Warnung: " << text << "\n"; });
  try {
    const bool fehler = batch.Ausfuehren(skript);
    return fehler || dialoge.AnzahlFehler() > 0 ? 1 : 0;
  } catch (const std::exception& e) {
    std::cerr << "parzella-cli: " << e.what() << "\n";
    return 2;
  }
}
