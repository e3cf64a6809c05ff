// A generated community joined with its generated land-register extract: clean as
// generated, and each kind of mismatch reported by the check that owns it.
#include "topology/GDBAbgleich.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestHilfen.h"
#include "core/StringDatei.h"
#include "readers/DXFLeser.h"
#include "run/Einstellungen.h"
#include "topology/CodeTabellen.h"
#include "topology/Flaechenbildung.h"
#include "topology/GDBDaten.h"
#include "topology/Identifikation.h"
#include "topology/Struktur.h"

using namespace parzella;

namespace {

const std::string kBasis = PARZELLA_TEST_DATA "/dkm/basis";

// The program folder's code tables for the land-use symbols.
struct MitCodeTabellen {
  TCodeTabellen t;
  MitCodeTabellen() {
    t.Lade(PARZELLA_SOURCE_DIR "/data/");
    SetzeCodeTabellen(&t);
  }
  ~MitCodeTabellen() {
    SetzeCodeKatalog2012(false);
    SetzeCodeTabellen(nullptr);
  }
};

// Community 14168 of the basis delivery, formed and identified.
struct Gemeinde {
  TKGLage lage;
  TStruktur s{0.0005, lage};
  Gemeinde() {
    TBlattAuskunft blatt;
    TDXFPuffer puffer;
    TDXFLeser leser(blatt, puffer);
    leser.InitDXFLeser('.', false, true, false, false, 0.01);
    leser.LeseDXFDatei(kBasis + "/KG/14168.dxf", true, s);
    TEinstellungen e;
    s.PruefePunkte(e);
    BildeKG(s, true, false);
    BildeGST(s, true, false);
    BildeNF(s, true, false);
    ErmittleGSTID(s, "14168", false);
    ErmittleNFID(s, "14168", false);
  }
};

// The extract's lines, header first.
std::vector<std::string> Extrakt() {
  return testhilfen::Zeilen(testhilfen::LeseDatei(kBasis + "/GDB/CSV/GST14168.CSV"));
}

std::string Text(const std::vector<std::string>& Zeilen) {
  std::string t;
  for (const auto& z : Zeilen) t += z + "\r\n";
  return t;
}

struct Ergebnis {
  bool gst, ohneGST, nf;
};

enum class NF { Pruefen, Offen };

Ergebnis Abgleich(Gemeinde& g, const std::string& Extrakt,
                  const std::function<void(TStruktur&)>& Aendere = nullptr) {
  testhilfen::TempOrdner t;
  testhilfen::SchreibeDatei(t / "GST14168.CSV", Extrakt);
  TGDBDaten d;
  d.LeseGSTDatei(t / "GST14168.CSV", TGDBOptionen{});
  if (Aendere) Aendere(g.s);
  Ergebnis e{AbgleichGST(g.s, d), false, false};
  e.ohneGST = GDBOhneGST(d, "14168");
  e.nf = AbgleichNF(g.s, d, false);
  SetzeGDBPolygoneZurueck(g.s, d);
  for (std::int32_t k = 1; k <= d.Abschnitte().NumItems(); ++k)
    EXPECT_EQ(d.Abschnitte().Item(k).Polygon, -1) << "link left after the community";
  return e;
}

}  // namespace

TEST(GDBAbgleich, GeneratedCommunityAndExtractAgree) {
  MitCodeTabellen codes;
  Gemeinde g;
  const Ergebnis e = Abgleich(g, Text(Extrakt()));
  EXPECT_FALSE(e.gst);
  EXPECT_FALSE(e.ohneGST);
  EXPECT_FALSE(e.nf);
  // Every identified parcel found its sections and their area.
  std::int32_t mitGDB = 0;
  for (std::int32_t i = 1; i <= g.s.GSTNummern.NumItems(); ++i) {
    const TGSTNummer& n = g.s.GSTNummern.Item(i);
    if (n.Verweis < 1) continue;
    EXPECT_GT(n.GDBAnfang, 0) << n.Nummer.Text();
    EXPECT_GT(n.GDBFlaeche, 0) << n.Nummer.Text();
    ++mitGDB;
  }
  EXPECT_GT(mitGDB, 10);
}

TEST(GDBAbgleich, EachMismatchIsReportedByItsCheck) {
  MitCodeTabellen codes;
  const auto zeilen = Extrakt();
  ASSERT_GT(zeilen.size(), 3u);
  const std::string ersteParzelle = GetFeldQuote(zeilen[1], ';', 1);
  auto ohneParzelle = [&](const std::string& nr) {
    std::vector<std::string> r;
    for (const auto& z : zeilen)
      if (GetFeldQuote(z, ';', 1) != nr) r.push_back(z);
    return r;
  };
  struct Fall {
    const char* name;
    std::string extrakt;
    std::function<void(TStruktur&)> aendere;
    Ergebnis erwartet;
    NF nf = NF::Pruefen;
  };
  std::vector<std::string> waise = zeilen;
  waise.push_back("14168;9999/9;;6;01;;0;100;;;;14168;4711");
  std::vector<std::string> grenzkataster = zeilen;
  for (std::size_t i = 1; i < grenzkataster.size(); ++i)
    if (GetFeldQuote(grenzkataster[i], ';', 1) == ersteParzelle) {
      const auto p = grenzkataster[i].find(';', grenzkataster[i].find(';') + 1);
      grenzkataster[i].insert(p + 1, "G");
    }
  // A second parcel claiming the first parcel's number: the first's sections belong to
  // two parcels, the second's own to none. (Its land use is then sought among the
  // first parcel's sections, which the data may or may not hold.)
  auto doppelt = [&](TStruktur& s) {
    std::int32_t erste = 0;
    for (std::int32_t i = 1; i <= s.GSTNummern.NumItems(); ++i) {
      TGSTNummer& n = s.GSTNummern.Ref(i);
      if (n.Verweis < 1) continue;
      if (erste == 0) {
        erste = i;
        continue;
      }
      n.Nummer = s.GSTNummern.Item(erste).Nummer;
      n.Unternummer = s.GSTNummern.Item(erste).Unternummer;
      break;
    }
  };
  const Fall faelle[] = {
      {"parcel missing from the register", Text(ohneParzelle(ersteParzelle)), nullptr, {true, false, false}},
      {"section without a parcel", Text(waise), nullptr, {false, true, false}},
      {"boundary cadastre on one side", Text(grenzkataster), nullptr, {true, false, false}},
      {"two parcels claim one key", Text(zeilen), doppelt, {false, true, false}, NF::Offen},
  };
  for (const auto& f : faelle) {
    Gemeinde g;
    const Ergebnis e = Abgleich(g, f.extrakt, f.aendere);
    EXPECT_EQ(e.gst, f.erwartet.gst) << f.name;
    EXPECT_EQ(e.ohneGST, f.erwartet.ohneGST) << f.name;
    if (f.nf == NF::Pruefen) EXPECT_EQ(e.nf, f.erwartet.nf) << f.name;
  }
}

// A land-use area whose code and benefit kind match no section of its parcel.
TEST(GDBAbgleich, LandUseWithoutSection) {
  MitCodeTabellen codes;
  auto zeilen = Extrakt();
  // Every section of every parcel gets a benefit kind and a use no symbol has.
  for (std::size_t i = 1; i < zeilen.size(); ++i) {
    std::string& z = zeilen[i];
    std::size_t p = 0;
    for (int k = 0; k < 3; ++k) p = z.find(';', p) + 1;
    const std::size_t ende = z.find(';', z.find(';', p) + 1);
    z.replace(p, ende - p, "0;99");
  }
  Gemeinde g;
  const Ergebnis e = Abgleich(g, Text(zeilen));
  EXPECT_TRUE(e.nf);
  for (std::int32_t i = 1; i <= g.s.NutzungsSymbole.NumItems(); ++i)
    if (g.s.NutzungsSymbole.Item(i).Verweis1 > 0) EXPECT_EQ(g.s.NutzungsSymbole.Item(i).Verweis4, -1);
}
