// Grundolin's owner conversions on a generated owner file of 10^6 lines (CSV layout
// and fixed columns), into the dBASE table, the Oracle and the SQL Server loader files,
// against reading the same file with the line reader alone. Prints each time and its
// "Faktor" (conversion over reading); the goal is at most 4. Each time is the best of
// three runs. The files are written once into a temporary folder and removed at the end.
//
//   bench_grundolin [LINES]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/FileStreamLine.h"
#include "grundolin/Grundolin.h"

namespace fs = std::filesystem;
using namespace parzella;

namespace {

std::string Rechts(const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }

const char* kNamen[] = {"Gruber", "Pöchhacker", "Wögerer", "Größbacher", "Maierhofer", "Zöchling", "Brandstätter"};
const char* kVornamen[] = {"Johann", "Maria", "Jürgen", "Renée", "Andrä", "Margarethe"};
const char* kOrte[] = {"3392 Gerolding", "3390 Melk", "3100 St. Pölten", "3382 Loosdorf"};

void Erzeuge(const std::string& Csv, const std::string& Fest, long Zeilen) {
  std::ofstream ec(Csv, std::ios::binary), ef(Fest, std::ios::binary);
  ec << "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;"
        "BEZEICHNUNG;REGISTERART;REGISTERCODE;ADRESSE\r\n";
  for (long o = 0; o < Zeilen; ++o) {
    const std::string gb = std::to_string(14100 + o / 50000), ez = std::to_string(o / 3 % 99999 + 1),
                      lnr = std::to_string(o % 3 + 1);
    const std::string name = kNamen[o % 7], vorname = kVornamen[o % 6];
    const std::string strasse = "Dorfstraße " + std::to_string(o % 90 + 1);
    const std::string ort = kOrte[o % 4];
    ec << gb << ";" << gb << ";" << ez << ";" << lnr << ";1;3;\"" << (o % 11 ? "" : "Dr.") << "\";\"" << name
       << "\";\"" << vorname << "\";\"\";1961-02-03;\"\";nein;\"\";;;\"" << strasse << (o % 2 ? ", " : " ") << ort
       << (o % 5 ? "" : ", Österreich") << "\"\r\n";
    ef << gb << gb << Rechts(ez, 5) << Rechts(lnr, 4) << " " << Rechts("1", 13) << Rechts("3", 13) << name << "_"
       << vorname << "_1961-02-03_" << strasse << "_" << ort << "\r\n";
  }
}

double Sekunden(const std::function<void()>& F) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto a = std::chrono::steady_clock::now();
    F();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long zeilen = argc > 1 ? std::atol(argv[1]) : 1000000;
  const fs::path ordner = fs::temp_directory_path() / ("parzella-bench-grundolin-" + std::to_string(::getpid()));
  fs::create_directories(ordner / "aus");
  const std::string csv = (ordner / "EIG.CSV").string(), fest = (ordner / "EIG.ASC").string();
  Erzeuge(csv, fest, zeilen);
  // Without the program folder's control files the loader writers copy nothing: only
  // the conversion is timed.
  TGrundolin g(ordner.string());
  int fehler = 0;
  for (const bool istCsv : {true, false}) {
    const std::string datei = istCsv ? csv : fest;
    const double lesen = Sekunden([&] {
      TFileStreamLineAll leser(datei);
      std::string z;
      std::size_t n = 0;
      while (leser.ReadLn(z)) ++n;
      if (n == 0) std::abort();
    });
    std::printf("%s, %ld Zeilen, %.1f MB: lesen %.3f s\n", istCsv ? "CSV" : "feste Spalten", zeilen,
                static_cast<double>(fs::file_size(datei)) / 1e6, lesen);
    g.CSV = istCsv;
    // The reader alone, into a writer that writes nothing.
    const double zerlegen = Sekunden([&] {
      TEigWriter nichts;
      TErgebnis r;
      KonvertiereEigentuemerDatei(datei, istCsv, true, true, nichts, r);
    });
    std::printf("  %-9s %.3f s  Faktor %.2f\n", "zerlegen", zerlegen, zerlegen / lesen);
    for (const auto& [name, ziel] : {std::pair{"dBASE", TEigZiel::DBase}, std::pair{"Oracle", TEigZiel::Oracle},
                                     std::pair{"SQLServer", TEigZiel::SQLServer}}) {
      std::int64_t geschrieben = 0;
      const double t = Sekunden([&] {
        // Each run starts from an empty folder: the loader files would grow otherwise.
        fs::remove_all(ordner / "aus");
        fs::create_directories(ordner / "aus");
        geschrieben = g.Konvertiere(ziel, {datei}, (ordner / "aus").string()).Geschrieben;
      });
      if (geschrieben != zeilen) ++fehler;
      std::printf("  %-9s %.3f s  Faktor %.2f  (%lld Zeilen geschrieben)\n", name, t, t / lesen,
                  static_cast<long long>(geschrieben));
      // The line the benchmark script's summary collects.
      std::printf("VERHAELTNIS grundolin_%s_%s %.3f\n", istCsv ? "csv" : "fest", name, t / lesen);
    }
  }
  std::error_code ec;
  fs::remove_all(ordner, ec);
  return fehler ? 1 : 0;
}
