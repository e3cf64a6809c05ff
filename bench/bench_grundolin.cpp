// Grundolin's owner conversions on a generated owner file of 10^6 lines (CSV layout
// and fixed columns), into the dBASE table, the Oracle and the SQL Server loader files,
// against reading the same file with the line reader alone. Prints each time and its
// "Faktor" (conversion over reading); the goal is at most 4. Reading, parsing alone and
// the three conversions of one input alternate in rounds (the order turned round in
// every other round), at least three; each time is the median of its rounds. The files
// are written into a temporary folder and removed at the end.
//
//   bench_grundolin [LINES] [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
  const auto a = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const long zeilen = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int runden = std::max(3, argc > 2 ? std::atoi(argv[2]) : 3);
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
    g.CSV = istCsv;
    struct Schritt {
      std::string name;
      std::function<void()> f;
      std::vector<double> zeiten;
    };
    std::vector<Schritt> schritte;
    schritte.push_back({"lesen", [&] {
                          TFileStreamLineAll leser(datei);
                          std::string z;
                          std::size_t n = 0;
                          while (leser.ReadLn(z)) ++n;
                          if (n == 0) std::abort();
                        }, {}});
    // The reader alone, into a writer that writes nothing.
    schritte.push_back({"zerlegen", [&] {
                          TEigWriter nichts;
                          TErgebnis r;
                          KonvertiereEigentuemerDatei(datei, istCsv, true, true, nichts, r);
                        }, {}});
    for (const auto& [name, ziel] : {std::pair{"dBASE", TEigZiel::DBase}, std::pair{"Oracle", TEigZiel::Oracle},
                                     std::pair{"SQLServer", TEigZiel::SQLServer}})
      schritte.push_back({name, [&, ziel = ziel] {
                            // Each run starts from an empty folder: the loader files would grow otherwise.
                            fs::remove_all(ordner / "aus");
                            fs::create_directories(ordner / "aus");
                            if (g.Konvertiere(ziel, {datei}, (ordner / "aus").string()).Geschrieben != zeilen) ++fehler;
                          }, {}});
    for (int r = 0; r < runden; ++r) {
      if (r % 2 == 0)
        for (auto& s : schritte) s.zeiten.push_back(Sekunden(s.f));
      else
        for (auto it = schritte.rbegin(); it != schritte.rend(); ++it) it->zeiten.push_back(Sekunden(it->f));
    }
    const double lesen = Median(schritte.front().zeiten);
    std::printf("%s, %ld Zeilen, %.1f MB, Mediane aus %d Runden: lesen %.3f s\n", istCsv ? "CSV" : "feste Spalten",
                zeilen, static_cast<double>(fs::file_size(datei)) / 1e6, runden, lesen);
    for (std::size_t k = 1; k < schritte.size(); ++k) {
      const double t = Median(schritte[k].zeiten);
      std::printf("  %-9s %.3f s  Faktor %.2f\n", schritte[k].name.c_str(), t, t / lesen);
      // The line the benchmark script's summary collects.
      if (k >= 2)
        std::printf("VERHAELTNIS grundolin_%s_%s %.3f\n", istCsv ? "csv" : "fest", schritte[k].name.c_str(), t / lesen);
    }
  }
  if (fehler) std::fprintf(stderr, "bench_grundolin: %d Umwandlungen schrieben nicht jede Zeile\n", fehler);
  std::error_code ec;
  fs::remove_all(ordner, ec);
  return fehler ? 1 : 0;
}
