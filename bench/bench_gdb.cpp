// Loading a land-register extract of 10^6 land-use sections and 10^6 owner lines, in
// both layouts, against reading the same files with the line reader alone. The extract
// is written once per process into a temporary folder. "Faktor" is load time over
// reading time; the goal is at most 3.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/FileStreamLine.h"
#include "topology/GDBDaten.h"

namespace {

namespace fs = std::filesystem;
using namespace parzella;

constexpr int kAbschnitte = 1000000;
constexpr int kEigentuemerZeilen = 1000000;

std::string Rechts(const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }
std::string Links(const std::string& s, std::size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }

const char* kNamen[] = {"Gruber", "Pöchhacker", "Wögerer", "Größbacher", "Maierhofer", "Zöchling", "Brandstätter"};
const char* kVornamen[] = {"Johann", "Maria", "Jürgen", "Renée", "Andrä", "Margarethe"};
const char* kOrte[] = {"3392 Gerolding", "3390 Melk", "3100 St. Pölten", "3382 Loosdorf"};

struct TExtrakt {
  std::string Ordner;
  std::string GSTFest, EIGFest, GSTCSV, EIGCSV;

  TExtrakt() {
    Ordner = (fs::temp_directory_path() / ("parzella-bench-gdb-" + std::to_string(::getpid()))).string();
    fs::create_directories(Ordner);
    GSTFest = Ordner + "/GST.ASC";
    EIGFest = Ordner + "/EIG.ASC";
    GSTCSV = Ordner + "/GST.CSV";
    EIGCSV = Ordner + "/EIG.CSV";
    std::ofstream gf(GSTFest, std::ios::binary), gc(GSTCSV, std::ios::binary);
    gc << "KG-NR;GST-NR;G;BA;NU;TIND;IND;FLAECHE;EMZ;GFN;GFT;KG-EZ;EZ\r\n";
    // Parcels in the numeric order of a real extract (which is not the order of the
    // keys as text), one to three sections each, 50,000 to a community.
    int n = 0;
    for (int p = 1; n < kAbschnitte; ++p) {
      const int q = p % 50000;
      const std::string kg = std::to_string(10000 + p / 50000);
      const std::string haupt = std::to_string(q / 3 + 1), unter = q % 3 ? std::to_string(q % 3) : "";
      const std::string ez = std::to_string(q / 4 + 1);
      for (int s = 0; s < 1 + p % 3 && n < kAbschnitte; ++s, ++n) {
        const std::string ba = std::to_string(1 + (p + s) % 8), flaeche = std::to_string(100 + (p * 7 + s) % 50000);
        const std::string emz = ba == "2" ? std::to_string(p % 900) : "";
        gf << kg << (p % 50 ? " " : ".") << Rechts(haupt, 5) << Links(unter, 5) << "  " << " " << ba << " 01 0"
           << Rechts(flaeche, 9) << Rechts(emz, 7) << " " << Links("", 18) << " " << kg << " " << Rechts(ez, 5) << "\r\n";
        gc << kg << ";" << (p % 50 ? "" : ".") << haupt << (unter.empty() ? "" : "/" + unter) << ";;" << ba << ";01;;0;"
           << flaeche << ";" << emz << ";;;" << kg << ";" << ez << "\r\n";
      }
    }
    std::ofstream ef(EIGFest, std::ios::binary), ec(EIGCSV, std::ios::binary);
    ec << "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;"
          "BEZEICHNUNG;REGISTERART;REGISTERCODE;ADRESSE\r\n";
    // Owners with one or two fixed-column lines (a long text continues on the next).
    int zeilen = 0, csv = 0;
    for (int o = 0; zeilen < kEigentuemerZeilen; ++o) {
      const std::string gb = std::to_string(14100 + o / 50000), ez = std::to_string(o / 3 % 99999 + 1),
                        lnr = std::to_string(o % 3 + 1);
      const std::string name = kNamen[o % 7], vorname = kVornamen[o % 6];
      const std::string strasse = (o % 5 ? "Dorfstraße " : "Obere Kellergasse an der alten Mühle ") + std::to_string(o % 90 + 1);
      const std::string ort = kOrte[o % 4];
      const std::string text = name + "_" + vorname + "_1961-02-03_" + strasse + "_" + ort;
      const std::string kopf = gb + gb + Rechts(ez, 5) + Rechts(lnr, 4) + " " + Rechts("1", 13) + Rechts("3", 13);
      // Pieces of at most 60 bytes (74 characters is the limit), cut between characters.
      for (std::size_t a = 0; a < text.size() && zeilen < kEigentuemerZeilen; ++zeilen) {
        std::size_t b = std::min(text.size(), a + 60);
        while (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) --b;
        ef << kopf << text.substr(a, b - a) << "\r\n";
        a = b;
      }
      if (csv < kEigentuemerZeilen) {
        ec << gb << ";" << gb << ";" << ez << ";" << lnr << ";1;3;\"\";\"" << name << "\";\"" << vorname
           << "\";\"\";1961-02-03;\"\";nein;\"\";;;\"" << strasse << (o % 2 ? ", " : " ") << ort << "\"\r\n";
        ++csv;
      }
    }
    // Top up the CSV owner file to the same number of lines.
    for (int o = 0; csv < kEigentuemerZeilen; ++o, ++csv)
      ec << "99999;99999;" << o / 9000 + 1 << ";" << o % 9000 + 1 << ";1;1;\"\";\"Gruber\";\"Anna\";\"\";;\"\";nein;\"\";;;\"Weg 1\"\r\n";
  }
  ~TExtrakt() {
    std::error_code ec;
    fs::remove_all(Ordner, ec);
  }
};

const TExtrakt& Extrakt() {
  static TExtrakt e;
  return e;
}

double Zeilen(const std::string& Datei) {
  TFileStreamLineAll leser(Datei);
  std::string z;
  std::size_t n = 0;
  while (leser.ReadLn(z)) ++n;
  benchmark::DoNotOptimize(n);
  return static_cast<double>(n);
}

// Range 0: fixed columns (0) or CSV (1); range 1: parcel file (0) or owner file (1).
void Lesen(benchmark::State& state) {
  const auto& e = Extrakt();
  const bool csv = state.range(0) == 1, eig = state.range(1) == 1;
  for (auto _ : state) Zeilen(eig ? (csv ? e.EIGCSV : e.EIGFest) : (csv ? e.GSTCSV : e.GSTFest));
}

void Laden(benchmark::State& state) {
  const auto& e = Extrakt();
  TGDBOptionen o;
  o.CSV = state.range(0) == 1;
  const bool eig = state.range(1) == 1;
  std::int32_t saetze = 0;
  for (auto _ : state) {
    TGDBDaten d;
    if (eig)
      d.LeseEIGDatei(o.CSV ? e.EIGCSV : e.EIGFest, o);
    else
      d.LeseGSTDatei(o.CSV ? e.GSTCSV : e.GSTFest, o);
    saetze = eig ? d.Eigentuemer().NumItems() : d.Abschnitte().NumItems();
  }
  state.counters["Saetze"] = saetze;
}

// The parsers alone on the fixed-column files (the files are UTF-8 or ASCII): what the
// load costs beyond reading, without the tables.
void Zerlegen(benchmark::State& state) {
  const auto& e = Extrakt();
  const bool eig = state.range(0) == 1;
  for (auto _ : state) {
    TFileStreamLineAll leser(eig ? e.EIGFest : e.GSTFest);
    std::string_view z;
    bool ascii = true;
    TGDBAbschnitt a;
    TEIGZeileFest f;
    std::size_t n = 0;
    bool l = false;
    while (leser.ReadLnView(z, ascii)) {
      if (eig)
        LeseEIGZeileFest(z, false, f);
      else
        n += LeseGSTZeileFest(z, a, l);
    }
    benchmark::DoNotOptimize(n);
  }
}

// Both in every iteration, so that the factor compares like with like (same page cache,
// same machine load).
void Faktor(benchmark::State& state) {
  const auto& e = Extrakt();
  TGDBOptionen o;
  o.CSV = state.range(0) == 1;
  double zeilen = 0, laden = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Zeilen(o.CSV ? e.GSTCSV : e.GSTFest);
    Zeilen(o.CSV ? e.EIGCSV : e.EIGFest);
    const auto t1 = std::chrono::steady_clock::now();
    {
      TGDBDaten d;
      d.LeseGSTDatei(o.CSV ? e.GSTCSV : e.GSTFest, o);
      d.LeseEIGDatei(o.CSV ? e.EIGCSV : e.EIGFest, o);
    }
    const auto t2 = std::chrono::steady_clock::now();
    zeilen += std::chrono::duration<double>(t1 - t0).count();
    laden += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  state.counters["Zeilenleser_ms"] = zeilen * 1000 / static_cast<double>(state.iterations());
  state.counters["Laden_ms"] = laden * 1000 / static_cast<double>(state.iterations());
  state.counters["Faktor"] = laden / zeilen;
}

}  // namespace

BENCHMARK(Lesen)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Laden)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(Zerlegen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Faktor)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
