// The land-register join of one community: n identified parcels, each with three
// land-use sections and one land-use area, against a register table that also holds
// 10^6 sections of nine further communities (a district loaded at once). The join must
// grow as n log n: 10x the parcels, at most 12x the time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/StringDatei.h"
#include "topology/CodeTabellen.h"
#include "topology/GDBAbgleich.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"

using namespace parzella;

namespace {

std::string Kg(int k) { return std::to_string(14160 + k); }

struct Daten {
  TKGLage lage;
  TStruktur s{0.0005, lage};
  TGDBDaten d;

  explicit Daten(std::int32_t n) {
    // The register: ten communities, the fifth is the one being joined; the others
    // hold 10^6 sections together whatever n is.
    constexpr std::int32_t kAndere = 1000000 / 27;
    for (int k = 0; k < 10; ++k)
      for (std::int32_t i = 1; i <= (k == 5 ? n : kAndere); ++i)
        for (const char* nutzung : {"201", "601", "801"}) {
          TGDBAbschnitt a;
          const std::string key = Kg(k) + std::to_string(i) + "/1";
          a.Schluessel.Setze(key);
          a.Benuetzungsart.Setze(std::string(1, nutzung[0]));
          a.Nutzung.Setze(nutzung);
          a.Flaeche = 500;
          a.GB = 14160 + k;
          a.EZ = i;
          d.Abschnitte().Insert(key, a);
        }
    for (std::int32_t i = 1; i <= n; ++i) {
      TGSTNummer nr;
      nr.KG.Setze(Kg(5));
      nr.Nummer.Setze(std::to_string(i));
      nr.Unternummer.Setze("1");
      s.GSTNummern.Insert(nr);
      TPolyArrayPoly p;
      p.RechtsMin = p.RechtsMax = i;
      p.HochMin = p.HochMax = 0;
      p.UserFlag = i;
      s.GSTPolygone.InsertItem(p);
      TNutzungsSymbol sym;
      sym.Name.Setze("FIG048");
      sym.Verweis1 = i;
      s.NutzungsSymbole.Insert(sym);
      TPolyArrayPoly f = p;
      s.NFPolygone.InsertItem(f);
    }
  }
};

void BM_Abgleich(benchmark::State& state) {
  // The land-use symbols' codes come from the program folder's tables.
  static TCodeTabellen tabellen = [] {
    TCodeTabellen t;
    t.Lade(ProgrammOrdner());
    return t;
  }();
  SetzeCodeTabellen(&tabellen);
  const auto n = static_cast<std::int32_t>(state.range(0));
  Daten daten(n);
  for (auto _ : state) {
    const bool gst = AbgleichGST(daten.s, daten.d);
    const bool ohne = GDBOhneGST(daten.d, Kg(5));
    const bool nf = AbgleichNF(daten.s, daten.d, false);
    SetzeGDBPolygoneZurueck(daten.s, daten.d);
    if (gst || ohne || nf) state.SkipWithError("the synthetic community should join without a fault");
  }
  state.SetComplexityN(n);
  state.counters["Parzellen"] = n;
}

}  // namespace

BENCHMARK(BM_Abgleich)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
