// grundolin-cli: the commands of the Grundolin window without a window, for server jobs.
//
//   grundolin-cli BEFEHL [OPTIONEN] ARGUMENTE
//
// One sub-command per window command; the options stand for the window's texts and
// check boxes, with the window's defaults. Exit status as parzella-cli: 0 when the
// command went through, 1 when it failed, 2 for usage errors and inputs that are not
// there.
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "grundolin/Grundolin.h"

namespace fs = std::filesystem;

namespace {

using namespace parzella;

// Prefix for every message on the error stream, so a script's log shows which program wrote the
// line.
constexpr const char* kName = "grundolin-cli: ";

// Prints the usage text to standard output. It is reached through --help or -h, either as the
// first argument or anywhere among the options, and both paths then return 0.
void Hilfe() {
  std::cout <<
      "Aufruf: grundolin-cli BEFEHL [OPTIONEN] ARGUMENTE\n"
      "\n"
      "Bereitet GDB-Auszüge (Grundbuchsdaten) ohne Fenster auf, wie die Knöpfe von\n"
      "grundolin.\n"
      "\n"
      "Befehle:\n"
      "  split DATEI ORDNER             teilt eine GDB-Datei nach Katastralgemeinden\n"
      "                                 (KG_VA.tab; unbekannte KG in \"Fehler.txt\")\n"
      "  merge-eig ORDNER ZIELDATEI     vereinigt die Eigentümerdateien eines Ordnerbaums\n"
      "  merge-gst ORDNER ZIELDATEI     vereinigt die Grundstücksdateien eines Ordnerbaums\n"
      "  dbase EINGABE AUSGABEORDNER    Eigentümer in die dBASE-Tabelle ez_eigentuemer.dbf\n"
      "  oracle EINGABE AUSGABEORDNER   Eigentümer in Oracle-Ladedateien (EZ_EIG.TXT …)\n"
      "  sqlserver EINGABE AUSGABEORDNER  Eigentümer in SQL-Server-Ladedateien (EL_EIG_IMP.TXT …)\n"
      "\n"
      "EINGABE ist eine Eigentümerdatei, mit --ordner ein Ordner, dessen Baum nach\n"
      "Eigentümerdateien durchsucht wird (Stichtagsdaten).\n"
      "\n"
      "Optionen (Vorgaben wie im Fenster):\n"
      "  --ordner                 EINGABE ist ein Ordner\n"
      "  --kennung TEXT           KENNUNG (N)\n"
      "  --von-datum TEXT         VON_DATUM (01.01.1901)\n"
      "  --bis-datum TEXT         BIS_DATUM (31.12.2999)\n"
      "  --von-az TEXT            VON_AZ (DKM)\n"
      "  --bis-az TEXT            BIS_AZ (leer)\n"
      "  --projekt TEXT           PROJEKT (-1)\n"
      "  --csv | --fest           Eigentümerdaten im Format CSV (Vorgabe) oder in festen Spalten\n"
      "  --utf8 | --ansi          Eigentümerdaten UTF-8 (Vorgabe) oder Windows-1252\n"
      "  --filter-austria | --kein-filter-austria\n"
      "                           \"Österreich\" aus der Anschrift filtern (Vorgabe: ja)\n"
      "  --format2012 | --kein-format2012\n"
      "                           Datenformat Version Mai 2012 (Vorgabe: ja; ohne Wirkung)\n"
      "  --dbase-ansi             dBASE-Texte in Windows-1252 statt UTF-8 (wie der\n"
      "                           Aufruf von grundolin mit Argumenten)\n"
      "\n"
      "SQL Server: VON_DATUM und BIS_DATUM werden als \"yyyy-mm-dd\" geschrieben.\n"
      "Tabellen der Programmordners: KG_VA.tab, Spatial/ControlFiles/, SQLServer/ControlFiles/.\n"
      "\n"
      "Rückgabewert: 0 ohne Fehler, 1 wenn der Befehl fehlschlug, 2 bei falschem Aufruf\n"
      "oder fehlender Eingabe.\n"
      "\n"
      "  --help      diese Hilfe\n"
      "  --version   Programmversion\n";
}

// Writes the usage error and the short call form to the error stream and returns 2, so a caller
// can end main with the usage exit status in one statement: return Aufruf(...).
int Aufruf(const std::string& Text) {
  std::cerr << kName << Text << "\n" << "Aufruf: grundolin-cli BEFEHL [OPTIONEN] ARGUMENTE   (--help für Hilfe)\n";
  return 2;
}

// Messages with the window's line breaks (CR) as line ends.
std::string Zeilen(std::string s) {
  // Works on the copy taken by value, so the caller's text stays as it is; for example "a\rb"
  // comes back as two lines.
  for (char& c : s)
    if (c == '\r') c = '\n';
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The C locale is taken from the environment before SetzeFormatSettings runs.
  std::setlocale(LC_ALL, "");
  SetzeFormatSettings();
  // Drops the program name, so args[0] is the command and the options start at index 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Aufruf("kein Befehl angegeben.");
  if (args[0] == "--help" || args[0] == "-h") {
    Hilfe();
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "grundolin-cli " << GetDateiVersion() << "\n";
    return 0;
  }
  const std::string befehl = args[0];
  // Gives each command the case number that the switch below uses: 0 split, 1 and 2 the two
  // merges, 3 to 5 the owner conversion to dBASE, Oracle and SQL Server.
  static const std::map<std::string, int> kBefehle = {{"split", 0},  {"merge-eig", 1}, {"merge-gst", 2},
                                                      {"dbase", 3},  {"oracle", 4},    {"sqlserver", 5}};
  const auto b = kBefehle.find(befehl);
  if (b == kBefehle.end()) return Aufruf("unbekannter Befehl \"" + befehl + "\".");

  // The model is built before the options are parsed because the tables below point into its
  // fields. The values its constructor sets are the defaults that the options overwrite.
  TGrundolin g(ProgrammOrdner());
  bool ordner = false, dbaseAnsi = false;
  std::vector<std::string> pos;
  // Each text option names the model string that the next argument is written into.
  const std::map<std::string, std::string*> texte = {{"--kennung", &g.Kennung}, {"--von-datum", &g.VonDatum},
                                                     {"--bis-datum", &g.BisDatum}, {"--von-az", &g.VonAZ},
                                                     {"--bis-az", &g.BisAZ},     {"--projekt", &g.Projekt}};
  // Each switch holds a flag's address and the value it writes. Paired options write the same
  // field, so the last one given wins; for example, "--fest --csv" leaves CSV true.
  const std::map<std::string, std::pair<bool*, bool>> schalter = {
      {"--csv", {&g.CSV, true}},           {"--fest", {&g.CSV, false}},
      {"--utf8", {&g.UTF8, true}},         {"--ansi", {&g.UTF8, false}},
      {"--filter-austria", {&g.FilterAustria, true}}, {"--kein-filter-austria", {&g.FilterAustria, false}},
      {"--format2012", {&g.GDBFormat2012, true}},     {"--kein-format2012", {&g.GDBFormat2012, false}},
      {"--ordner", {&ordner, true}},       {"--dbase-ansi", {&dbaseAnsi, true}}};
  // Options and the two positional arguments may come in any order after the command.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      Hilfe();
      return 0;
    }
    if (auto t = texte.find(a); t != texte.end()) {
      // A text option as the last argument has no value, so the result is exit 2. Otherwise the
      // next argument is taken even when it looks like an option: "--kennung --ordner" sets
      // Kennung to "--ordner".
      if (i + 1 >= args.size()) return Aufruf("der Option " + a + " fehlt ihr Wert.");
      *t->second = args[++i];
      continue;
    }
    if (auto s = schalter.find(a); s != schalter.end()) {
      *s->second.first = s->second.second;
      continue;
    }
    // Only arguments that start with "--" count as unknown options. A lone "--", a single "-" and
    // single-dash words such as "-x" become positional arguments.
    if (a.size() > 1 && a.rfind("--", 0) == 0 && a != "--") return Aufruf("unbekannte Option \"" + a + "\".");
    pos.push_back(a);
  }
  // Every command takes exactly two positional arguments: the input, then the target.
  if (pos.size() != 2) return Aufruf("der Befehl " + befehl + " braucht zwei Argumente.");
  const int art = b->second;
  // A failure to read the community table only warns, and only for split, the command that uses
  // that table; the command still runs.
  if (!g.KGTabFehler().empty() && art == 0)
    std::cerr << kName << "Warnung: " << Zeilen(g.KGTabFehler()) << "\n";
  std::error_code ec;
  // The merge commands always read a folder, the conversions read one only with --ordner, and
  // split reads a file. Because of the error_code, a filesystem error such as a denied access
  // counts as a missing input (exit 2) instead of throwing.
  const bool eingabeOrdner = art == 1 || art == 2 || (art >= 3 && ordner);
  if (eingabeOrdner ? !fs::is_directory(pos[0], ec) : !fs::is_regular_file(pos[0], ec)) {
    std::cerr << kName << (eingabeOrdner ? "Der Ordner \"" : "Die Datei \"") << pos[0] << "\" ist nicht vorhanden.\n";
    return 2;
  }
  try {
    TErgebnis r;
    switch (art) {
      case 0: r = g.Teile(pos[0], pos[1]); break;
      case 1: r = g.VereinigeEigentuemer(pos[0], pos[1]); break;
      case 2: r = g.VereinigeGST(pos[0], pos[1]); break;
      default: {
        // Case 3 is dBASE, 4 is Oracle, and every other value (only 5 remains) is SQL Server.
        const TEigZiel ziel = art == 3 ? TEigZiel::DBase : art == 4 ? TEigZiel::Oracle : TEigZiel::SQLServer;
        // The last argument selects UTF-8 texts for dBASE; it stays true unless --dbase-ansi was
        // given.
        if (ordner)
          r = g.KonvertiereOrdner(ziel, pos[0], pos[1], !dbaseAnsi);
        else
          r = g.Konvertiere(ziel, {pos[0]}, pos[1], !dbaseAnsi);
      }
    }
    // The result goes to standard output. Skipped lines only add a warning on the error stream,
    // and the exit status stays 0.
    std::cout << r.Meldung() << "\n";
    if (r.Uebersprungen > 0) std::cerr << kName << "Warnung: " << r.Uebersprungen << " Zeilen übersprungen.\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << kName << Zeilen(e.what()) << "\n";
    return 1;
  }
}
