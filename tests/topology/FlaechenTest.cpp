// Area formation and identification on small communities built vertex by vertex, as a
// reader builds them.
#include <gtest/gtest.h>

#include "run/Einstellungen.h"
#include "topology/Flaechenbildung.h"
#include "topology/Identifikation.h"
#include "topology/Struktur.h"

using namespace parzella;

namespace {

// Communities by easting: 14168 left of x = 100, 14170 right of it.
struct ZweiKG : TKGLage {
  std::string KGNummerAnPosition(double r, double, bool) override { return r < 100 ? "14168" : "14170"; }
};

void Linie(TStruktur& s, const char* layer, std::initializer_list<std::pair<double, double>> punkte) {
  bool neu = true;
  for (auto [r, h] : punkte) {
    s.NeuerLinienpunkt(0, neu, layer, r, h);
    neu = false;
  }
}

void Nummer(TStruktur& s, const char* nr, double r, double h, const char* layer = "GN", const char* kg = "14168") {
  TGSTNummer n;
  n.Nummer.Setze(nr);
  n.Layer.Setze(layer);
  n.KG.Setze(kg);
  n.Rechts = r;
  n.Hoch = h;
  s.NeueGSTNummer(n);
}

void Symbol(TStruktur& s, const char* name, double r, double h) {
  TNutzungsSymbol n;
  n.Name.Setze(name);
  n.Layer.Setze("NS");
  n.Rechts = r;
  n.Hoch = h;
  s.NeuesNutzungsSymbol(n);
}

// Community 14168: the square 0..100 with a parcel boundary at x = 50 and a land-use
// boundary at y = 50 in the right parcel.
void Gemeinde(TStruktur& s) {
  Linie(s, "KG", {{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 0}});
  Linie(s, "GG", {{50, 0}, {50, 50}, {50, 100}});
  Linie(s, "NG", {{50, 50}, {100, 50}});
}

// The first normal polygon (the exterior of the network comes out as a hole ring).
const TPolyArrayPoly& ErsteNormale(const TPolyArray& a) {
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i)
    if (a.Item(i).LochIndex >= 0) return a.Item(i);
  return a.Item(1);
}

std::int32_t Nummern(const TPolyArray& a) {
  std::int32_t n = 0;
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i)
    if (a.Item(i).LochIndex >= 0) ++n;
  return n;
}

}  // namespace

TEST(Flaechenbildung, ClassesChooseTheSegmentsOfEachKind) {
  TKGLage lage;
  TStruktur s(0.0005, lage);
  Gemeinde(s);
  EXPECT_FALSE(BildeKG(s, true, false));
  EXPECT_FALSE(BildeGST(s, true, false));
  EXPECT_FALSE(BildeNF(s, true, false));
  EXPECT_EQ(Nummern(s.KGPolygone), 1);
  EXPECT_EQ(Nummern(s.GSTPolygone), 2);  // the land-use boundary takes no part
  EXPECT_EQ(Nummern(s.NFPolygone), 3);   // the community boundary takes part in all
  EXPECT_NEAR(ErsteNormale(s.KGPolygone).Flaeche, 10000, 1e-6);
}

TEST(Flaechenbildung, AnOpenParcelBoundaryIsAParcelFaultOnly) {
  TKGLage lage;
  TStruktur s(0.0005, lage);
  Linie(s, "KG", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  Linie(s, "GG", {{50, 0}, {50, 60}});
  EXPECT_FALSE(BildeKG(s, true, false));
  EXPECT_TRUE(BildeGST(s, true, false));
  EXPECT_TRUE(BildeNF(s, true, false));  // the open line is a land-use boundary as well

  TStruktur t(0.0005, lage);
  Linie(t, "KG", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  Linie(t, "NG", {{50, 0}, {50, 60}});
  EXPECT_FALSE(BildeGST(t, true, false));
  EXPECT_TRUE(BildeNF(t, true, false));
}

TEST(Identifikation, NumbersAndSymbolsNameTheirAreas) {
  ZweiKG lage;
  TStruktur s(0.0005, lage);
  Gemeinde(s);
  Nummer(s, "12", 25, 50);
  Nummer(s, "13", 75, 50);
  Symbol(s, "FIG048", 25, 50);
  Symbol(s, "FIG041", 75, 25);
  Symbol(s, "FIG052", 75, 75);
  BildeKG(s, true, false);
  BildeGST(s, true, false);
  BildeNF(s, true, false);
  TKGStruktur lauf(0.0005);
  EXPECT_FALSE(ErmittleGSTID(s, "14168", false));
  EXPECT_FALSE(ErmittleKGID(s, &lauf, "14168"));
  EXPECT_FALSE(ErmittleNFID(s, "14168", false));
  const std::int32_t links = s.GSTNummern.Item(1).Verweis;
  ASSERT_GT(links, 0);
  EXPECT_EQ(s.GSTPolygone.Item(links).UserFlag, 1);
  EXPECT_EQ(ErsteNormale(s.KGPolygone).UserFlag, 14168);
  EXPECT_EQ(s.NutzungsSymbole.Item(2).Verweis1, s.GSTNummern.Item(2).Verweis);
  EXPECT_EQ(lauf.PGNummern.NumItems(), 1);
  EXPECT_EQ(KGAnPunktAusGST(s, 75, 50), "14168");
}

TEST(Identifikation, ConflictsEdgeNumbersAndArrows) {
  struct Fall {
    const char* zweite;
    const char* layerErste;
    const char* layerZweite;
    std::int32_t erwartet;  // UserFlag of the left parcel
    bool fehler;
  };
  const Fall faelle[] = {
      {"13", "GN", "GN", -2, true},   // two numbers of the sheet: conflict
      {"13", "GN", "RN", 1, false},   // an edge number of the neighbour loses
      {"13", "RN", "GN", 2, false},   // ... also when it came first
      {"12", "PN", "GN", 2, false},   // the same number: the one without arrow wins
      {"12", "GN", "PN", 1, false},
  };
  for (const auto& f : faelle) {
    ZweiKG lage;
    TStruktur s(0.0005, lage);
    Gemeinde(s);
    Nummer(s, "12", 20, 50, f.layerErste);
    Nummer(s, f.zweite, 30, 50, f.layerZweite);
    Nummer(s, "14", 75, 50);
    BildeGST(s, true, false);
    EXPECT_EQ(ErmittleGSTID(s, "14168", false), f.fehler) << f.zweite << f.layerErste << f.layerZweite;
    const std::int32_t links = s.GSTNummern.Item(1).Verweis;
    EXPECT_EQ(s.GSTPolygone.Item(links).UserFlag, f.erwartet) << f.zweite << f.layerErste << f.layerZweite;
  }
}

TEST(Identifikation, ParcelsWithoutNumberInsideAndOutsideTheCommunity) {
  ZweiKG lage;
  TStruktur s(0.0005, lage);
  // The community 0..100 and a sliver of the neighbour 100..120.
  Linie(s, "GG", {{0, 0}, {100, 0}, {120, 0}, {120, 100}, {100, 100}, {0, 100}, {0, 0}});
  Linie(s, "GG", {{100, 0}, {100, 100}});
  BildeGST(s, true, false);
  Nummer(s, "12", 50, 50);
  EXPECT_FALSE(ErmittleGSTID(s, "14168", false));  // the neighbour's parcel is excluded silently
  std::int32_t ausgeschlossen = 0;
  for (std::int32_t i = 1; i <= s.GSTPolygone.ArrayGr(); ++i)
    if (s.GSTPolygone.Item(i).LochIndex == PolyFehlerKeinWeg) ++ausgeschlossen;
  EXPECT_EQ(ausgeschlossen, 1);

  TStruktur t(0.0005, lage);
  Linie(t, "GG", {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}, {0, 0}});
  Linie(t, "GG", {{50, 0}, {50, 100}});
  BildeGST(t, true, false);
  Nummer(t, "12", 25, 50);
  EXPECT_TRUE(ErmittleGSTID(t, "14168", false));  // a parcel of this community lacks its number
  EXPECT_TRUE(ErmittleGSTID(t, "SHAPE_EXP", false));
}

// Where the lookup cannot tell communities apart (community drawings, runs not split by
// community, change data) it answers "99999": a parcel or land-use area without a valid
// identity is then the unit's fault and stays in place, never silently dropped.
TEST(Identifikation, WithoutCommunityLookupEveryUnidentifiedAreaIsAFault) {
  struct Fall {
    const char* einheit;
    bool alleKG;
    const char* rechts;   // a second number besides "14" in the right parcel; nullptr: none at all
    std::int32_t flag;    // UserFlag the right parcel ends with
  };
  const Fall faelle[] = {
      {"14168", false, nullptr, -1},      // community drawing, parcel without number
      {"14168", false, "13", -2},         // community drawing, two numbers in one parcel
      {"99999", true, nullptr, -1},       // run not split by community
      {"SHAPE_EXP", false, nullptr, -1},  // change data
  };
  for (const auto& f : faelle) {
    TKGLage lage;  // answers "99999" everywhere, as in single-community mode
    TStruktur s(0.0005, lage);
    Gemeinde(s);
    Nummer(s, "12", 25, 50);
    if (f.rechts) {
      Nummer(s, "14", 75, 40);
      Nummer(s, f.rechts, 75, 60);
    }
    Symbol(s, "FIG048", 25, 50);
    Symbol(s, "FIG041", 75, 25);  // the upper land-use area of the right parcel has none
    BildeKG(s, true, false);
    BildeGST(s, true, false);
    BildeNF(s, true, false);
    EXPECT_TRUE(ErmittleGSTID(s, f.einheit, f.alleKG)) << f.einheit;
    EXPECT_TRUE(ErmittleNFID(s, f.einheit, f.alleKG)) << f.einheit;
    const std::int32_t rechts = s.GSTPolygone.Suche(75, 50, false);
    ASSERT_GT(rechts, 0) << f.einheit << ": the parcel was excluded";
    EXPECT_EQ(s.GSTPolygone.Item(rechts).UserFlag, f.flag) << f.einheit;
    const std::int32_t oben = s.NFPolygone.Suche(75, 75, false);
    ASSERT_GT(oben, 0) << f.einheit << ": the land-use area was excluded";
    EXPECT_EQ(s.NFPolygone.Item(oben).UserFlag, -1);
  }
}

// A political community whose label point lies in no parcel with a number has no
// community, and so no political community: a fault, not number 0.
TEST(Identifikation, PoliticalCommunityWithoutCommunityIsAFault) {
  for (bool mitNummer : {true, false}) {
    TKGLage lage;
    TKGStruktur lauf(0.0005);
    TStruktur s(0.0005, lage);
    Linie(s, "PG", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    KopiereKG(s, lauf, 34);
    BildeGST(s, true, false);
    if (mitNummer) Nummer(s, "12", 50, 50);
    ErmittleGSTID(s, "SHAPE_EXP", false);
    ASSERT_FALSE(BildePG(lauf, true));
    const std::int32_t vorher = ErsteNormale(lauf.PGPolygone).UserFlag;
    // Change drawings: the community comes from the parcel at the label point.
    EXPECT_EQ(ErmittlePGID(lauf, &s, lage, false, true), !mitNummer);
    if (!mitNummer) EXPECT_EQ(ErsteNormale(lauf.PGPolygone).UserFlag, vorher);
    // Sheet and community drawings: the community lookup answers "99999".
    EXPECT_TRUE(ErmittlePGID(lauf, &s, lage, true, true));
  }
}

TEST(Flaechenbildung, NeighbouringCommunitiesShareTheirBoundaryInTheRun) {
  TKGLage lage;
  TKGStruktur lauf(0.0005);
  for (double x0 : {0.0, 100.0}) {
    TStruktur s(0.0005, lage);
    Linie(s, "PG", {{x0, 0}, {x0 + 100, 0}, {x0 + 100, 100}, {x0, 100}, {x0, 0}});
    KopiereKG(s, lauf, 34);
  }
  // The shared edge x = 100 is stored once.
  EXPECT_EQ(lauf.KGVektoren.ArrayGr(), 7);
  EXPECT_EQ(lauf.KGPunkte.Item(1).UserFlag, 34);
  EXPECT_FALSE(BildePG(lauf, true));
  EXPECT_EQ(Nummern(lauf.PGPolygone), 2);
  EXPECT_FALSE(BildePGausKG(lauf, true));
  EXPECT_EQ(Nummern(lauf.PGPolygone), 1);  // the outline of the union
  EXPECT_NEAR(ErsteNormale(lauf.PGPolygone).Flaeche, 20000, 1e-6);
}

// Special boundaries: lines of the community outside the area network, cut where they
// pass from one parcel into the next.
TEST(Identifikation, SpecialBoundariesFollowTheirParcels) {
  // Community 14168 left of x = 100 only; KGAnPosition is the default answer there.
  struct Links : TKGLage {
    bool IstImKG(double r, double) override { return r <= 100; }
    std::string KGAnPosition(double r, double) override { return r <= 100 ? "14168" : ""; }
  } lage;
  TStruktur s(0.0005, lage);
  Gemeinde(s);
  Nummer(s, "12", 25, 50);
  Nummer(s, "13", 75, 50);
  Linie(s, "SG", {{10, 10}, {40, 10}, {60, 10}, {90, 10}});  // from parcel 12 into 13
  Linie(s, "SG", {{20, 80}, {30, 80}, {130, 80}, {140, 80}, {150, 80}});  // leaves the community
  Linie(s, "SG", {{5, 5}});                                              // one point: no line
  s.SchliesseSGLinie();
  ASSERT_EQ(s.SGLinien.ArrayGr(), 2);
  EXPECT_EQ(s.SGLinien.Item(1).Nummer, 14168);
  const TPolylineArrayLinie& zweite = s.SGLinien.Item(2);
  EXPECT_EQ(zweite.Ende - zweite.Anfang + 1, 2);  // (20,80)-(30,80); the rest lies outside
  EXPECT_EQ(s.SGLinien.PunktTab().NumItems(), 6);

  BildeKG(s, true, false);
  BildeGST(s, true, false);
  ErmittleGSTID(s, "14168", false);
  EXPECT_FALSE(ZuweisungSG(s));
  ASSERT_EQ(s.SGLinien.ArrayGr(), 3);
  const std::int32_t p12 = s.GSTNummern.Item(1).Verweis, p13 = s.GSTNummern.Item(2).Verweis;
  const TPolylineArrayLinie& a = s.SGLinien.Item(1);
  const TPolylineArrayLinie& b = s.SGLinien.Item(3);
  EXPECT_EQ(a.UserFlag, p12);
  EXPECT_EQ(b.UserFlag, p13);
  EXPECT_EQ(a.Ende, b.Anfang);  // split at the start of the segment that crosses
  EXPECT_DOUBLE_EQ(a.RechtsMax, 40);
  EXPECT_DOUBLE_EQ(b.RechtsMin, 40);
  EXPECT_EQ(b.Nummer, 14168);
  EXPECT_EQ(s.SGLinien.Item(2).UserFlag, p12);

  // A line outside every parcel is a fault.
  TStruktur t(0.0005, lage);
  Gemeinde(t);
  Linie(t, "SG", {{-20, 10}, {-10, 10}});
  BildeGST(t, true, false);
  EXPECT_TRUE(ZuweisungSG(t));
}

// The database check: a parcel the check rejects is excluded with its land-use areas,
// texts and symbols; a parcel without a number is excluded without asking.
TEST(Identifikation, ParcelCheckExcludesRejectedParcels) {
  TKGLage lage;
  TStruktur s(0.0005, lage);
  Gemeinde(s);
  Nummer(s, "12", 25, 50);
  Nummer(s, "13", 75, 50, "GN", "168");
  Symbol(s, "FIG048", 25, 50);
  Symbol(s, "FIG041", 75, 25);
  Symbol(s, "FIG052", 75, 75);
  TText t;
  t.Text.Setze("Weg");
  t.Rechts = 80;
  t.Hoch = 80;
  s.NeuerText(t);
  BildeKG(s, true, false);
  BildeGST(s, true, false);
  BildeNF(s, true, false);
  ErmittleGSTID(s, "99999", true);
  ErmittleNFID(s, "99999", true);
  const std::int32_t p12 = s.GSTNummern.Item(1).Verweis, p13 = s.GSTNummern.Item(2).Verweis;
  ASSERT_GT(p13, 0);

  std::vector<std::string> gefragt;
  PruefeGST(s, [&](const std::string& k) {
    gefragt.push_back(k);
    return k == "0016813" ? 0 : 1;
  });
  EXPECT_EQ(gefragt, (std::vector<std::string>{"1416812", "0016813"}));
  EXPECT_GE(s.GSTPolygone.Item(p12).LochIndex, 0);
  EXPECT_EQ(s.GSTPolygone.Item(p13).LochIndex, PolyAusgeschlossen);
  EXPECT_EQ(s.GSTNummern.Item(2).Verweis, -1);
  EXPECT_EQ(s.NutzungsSymbole.Item(2).Verweis1, -1);
  std::int32_t ausgeschlossen = 0;
  for (std::int32_t i = 1; i <= s.NFPolygone.ArrayGr(); ++i)
    if (s.NFPolygone.Item(i).LochIndex == PolyAusgeschlossen) ++ausgeschlossen;
  EXPECT_EQ(ausgeschlossen, 2);  // both land-use areas of parcel 13
  EXPECT_EQ(s.Texte.NumItems(), 0);
}
