// Runs over the generator's shapefile deliveries, driven as the main window drives
// them: the delivery analysis lists the communities, a run reads and forms them, and
// every parcel and land-use area comes out as the manifest says, the same as from the
// community drawings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Manifest.h"
#include "ShapeBau.h"
#include "RunFakes.h"
#include "core/Fehler.h"
#include "readers/AnalyseVerteiler.h"
#include "readers/ShapeAnalyse.h"
#include "topology/TopologieStufen.h"

using namespace parzella;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

namespace {

const std::string kBasis = PARZELLA_TEST_DATA "/dkm/basis";
// Arcs of the line layers are stored as points rounded to millimetres, and the loader
// takes the circle through three of them: a few hundredths of a square metre on the
// parcels with long arcs.
constexpr double kToleranz = 0.05;

// What a unit held when it was counted, just before its structure set was freed.
struct TEinheit {
  std::map<std::string, double> Parzellen;
  // Land-use areas of the manifest found in the unit: identified, and their areas.
  std::int32_t Nutzungen = 0, NutzungenBenannt = 0;
  std::vector<std::string> FalscheFlaechen;
};

struct ErfassendeStufen : TTopologieStufen {
  using TTopologieStufen::TTopologieStufen;
  std::map<std::string, TEinheit> einheiten;
  void ZaehleEinheit(THauptModell& m) override {
    TStruktur& s = *Struktur();
    TEinheit& e = einheiten[EinheitName()];
    e.Parzellen = testhilfen::IdentifizierteParzellen(s);
    for (const auto& [r, h, flaeche] : testhilfen::ManifestNutzungen(kBasis + "/manifest.json")) {
      const std::int32_t p = s.NFPolygone.Suche(r, h, false);
      if (p < 0 || s.NFPolygone.Item(p).LochIndex < 0) continue;
      ++e.Nutzungen;
      if (s.NFPolygone.Item(p).UserFlag > 0) ++e.NutzungenBenannt;
      if (std::abs(s.NFPolygone.Item(p).Flaeche - flaeche) > kToleranz)
        e.FalscheFlaechen.push_back(std::to_string(r) + "," + std::to_string(h));
    }
    TTopologieStufen::ZaehleEinheit(m);
  }
};

// A model with the real stages and analyses, as the program starts it.
struct Lauf {
  testhilfen::ModellUmgebung u;
  ErfassendeStufen* stufen = nullptr;

  explicit Lauf(TFormat Format) {
    auto s = std::make_unique<ErfassendeStufen>(*u.m);
    stufen = s.get();
    auto analyse = std::make_unique<TAnalyseVerteiler>(*u.m);
    auto shape = std::make_unique<TShapeAnalyse>();
    s->SetzeShapeAnalyse(shape.get());
    TShapeAnalyse* lage = shape.get();
    analyse->SetzeShape(std::move(shape), lage);
    s->SetzeLage(analyse.get());
    u.m->SetzeAnalyse(std::move(analyse));
    u.m->SetzeStufen(std::move(s));
    u.m->WaehleFormat(Format);
  }
  void Starte(const std::vector<std::string>& KG) {
    auto auswahl = NeueKGAuswahl();
    for (const auto& k : KG) auswahl->Insert(k, ShortString<150>(k));
    u.m->DoParzella(*auswahl);
  }
  std::vector<std::string> Protokoll() const { return u.Protokoll(); }
};

void PruefeGemeinde(const TEinheit& e, const std::string& KG, const std::string& Wie) {
  const auto soll = testhilfen::ManifestParzellen(kBasis + "/manifest.json", KG);
  ASSERT_GT(soll.size(), 10u);
  EXPECT_EQ(e.Parzellen.size(), soll.size()) << Wie;
  for (const auto& [nummer, flaeche] : soll) {
    const auto it = e.Parzellen.find(nummer);
    ASSERT_NE(it, e.Parzellen.end()) << Wie << ": " << KG << " " << nummer;
    EXPECT_NEAR(it->second, flaeche, kToleranz) << Wie << ": " << KG << " " << nummer;
  }
  EXPECT_GT(e.Nutzungen, static_cast<std::int32_t>(soll.size())) << Wie;
  EXPECT_EQ(e.NutzungenBenannt, e.Nutzungen) << Wie;
  EXPECT_THAT(e.FalscheFlaechen, ::testing::IsEmpty()) << Wie;
}

}  // namespace

TEST(ShapeLauf, BothLayoutsAreAnalysedAndEveryParcelAndLandUseIsIdentified) {
  for (const auto& [ordner, version2] : {std::pair{"SHP", true}, std::pair{"SHP_VGG", false}}) {
    SCOPED_TRACE(ordner);
    Lauf l(TFormat::ShapeSti);
    l.u.m->DoOrdnerDazu(kBasis + "/" + ordner);
    ASSERT_EQ(l.u.m->DateiListe.size(), 2u);
    l.u.m->AktuellesShapeLayout = !version2;
    l.u.m->DoKGAnalyse(true);
    EXPECT_EQ(l.u.m->AktuellesShapeLayout, version2);
    EXPECT_EQ(l.u.m->MeridianDaten, 34);
    const std::string endung = version2 ? "VGG_V2.shp" : "VGG.shp";
    const auto p = l.Protokoll();
    EXPECT_THAT(p, IsSupersetOf(std::vector<std::string>{"analysiere 1 14168" + endung, "analysiere 2 14169" + endung,
                                                         "bilde PG...", "bilde KG...", "analysiere KG...",
                                                         "Analyse beendet!"}));
    EXPECT_THAT(p, Not(Contains(HasSubstr("fehlerhafte"))));
    ASSERT_EQ(l.u.m->KGListe.size(), 2u);
    EXPECT_THAT(l.u.m->KGListe[0], HasSubstr(" 14168 "));
    EXPECT_THAT(l.u.m->KGListe[1], HasSubstr(" 14169 "));

    l.u.m->DoParzella(*l.u.m->AlleKGzuKGAuswahl());
    EXPECT_FALSE(l.u.m->Strukturfehler()) << ::testing::PrintToString(l.Protokoll());
    EXPECT_THAT(l.Protokoll(), IsSupersetOf(std::vector<std::string>{"Topo 14168", "Topo 14169"}));
    for (const std::string kg : {"14168", "14169"}) PruefeGemeinde(l.stufen->einheiten[kg], kg, ordner);
  }
}

TEST(ShapeLauf, ShapefilesAndCommunityDrawingsGiveTheSameParcels) {
  Lauf shape(TFormat::ShapeSti);
  shape.u.m->DoOrdnerDazu(kBasis + "/SHP");
  shape.u.m->DoKGAnalyse(true);
  shape.Starte({"14168"});
  Lauf dxf(TFormat::DXFStiKG);
  dxf.u.m->DoOrdnerDazu(kBasis + "/KG");
  dxf.Starte({"14168"});
  const auto& a = shape.stufen->einheiten["14168"].Parzellen;
  const auto& b = dxf.stufen->einheiten["14168"].Parzellen;
  ASSERT_GT(a.size(), 10u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [nummer, flaeche] : a) {
    ASSERT_TRUE(b.count(nummer)) << nummer;
    EXPECT_NEAR(flaeche, b.at(nummer), kToleranz) << nummer;
  }
}

TEST(ShapeLauf, ChangeDataFormOneUnitWithTheChangedParcels) {
  Lauf l(TFormat::ShapeVA);
  l.u.m->DoDateiDazu(kBasis + "/SHP_VA/14168VGG_V2.shp");
  l.u.m->Stichtag = DatumZuText(KodiereDatum(2024, 4, 1));
  l.Starte({});
  EXPECT_THAT(l.Protokoll(), ::testing::IsSupersetOf(std::vector<std::string>{"bearbeite Shapedatei:", "Topo 14168"}));
  EXPECT_EQ(l.u.m->MeridianDaten, 34) << "from the sheet records of the text layer";
  EXPECT_EQ(l.u.m->DatumMax, KodiereDatum(2024, 4, 1));
  const auto& gefunden = l.stufen->einheiten["SHAPE_EXP"].Parzellen;
  const auto alle = testhilfen::ManifestParzellen(kBasis + "/manifest.json", "14168");
  const auto geaendert = testhilfen::ManifestAenderungen(kBasis + "/manifest.json");
  ASSERT_EQ(geaendert.size(), 12u);
  for (const auto& eintrag : geaendert) {
    const std::string nummer = eintrag.substr(6);
    ASSERT_TRUE(gefunden.count(nummer)) << nummer;
    EXPECT_NEAR(gefunden.at(nummer), alle.at(nummer), kToleranz) << nummer;
  }
  EXPECT_EQ(gefunden.size(), geaendert.size());
  // A delivery of a dozen parcels holds only a piece of the community boundary.
  EXPECT_TRUE(l.u.m->bFehlerKG);
  EXPECT_FALSE(l.u.m->bFehlerGST || l.u.m->bFehlerNF);
}

TEST(ShapeLauf, ACommunityWithLabelsOfTwoNumbersIsNotListed) {
  Lauf l(TFormat::ShapeSti);
  testhilfen::TempOrdner o;
  std::filesystem::copy(kBasis + "/SHP", o.Pfad());
  // The label of 14169 moved into 14168: 14168 carries two numbers, 14169 none.
  testhilfen::SchreibeShape(o / "14169SSB_V2", 1, {testhilfen::Punkt(-64053.06, 352284.389)});
  testhilfen::SchreibeDbf(o / "14169SSB_V2", testhilfen::SchichtFelder("SSB"), {{"500", "14169", "", "0", "0", "", "", ""}});
  l.u.m->DoOrdnerDazu(o.Pfad().string());
  l.u.m->DoKGAnalyse(true);
  EXPECT_THAT(l.Protokoll(), Contains("fehlerhafte KG gefunden!"));
  EXPECT_TRUE(l.u.m->KGListe.empty());
  EXPECT_EQ(l.u.m->MeridianDaten, 34) << "the sheet records of 14168 remain";
}

TEST(ShapeLauf, AFailingAnalysisEmptiesBothLists) {
  Lauf l(TFormat::ShapeSti);
  testhilfen::TempOrdner o;
  std::filesystem::copy(kBasis + "/SHP", o.Pfad());
  std::filesystem::remove(o / "14169SSB_V2.dbf");
  l.u.m->DoOrdnerDazu(o.Pfad().string());
  EXPECT_THROW(l.u.m->DoKGAnalyse(true), EDateiFehler);
  EXPECT_THAT(l.Protokoll(), Contains("Programmfehler aufgetreten:"));
  EXPECT_THAT(l.Protokoll(), Contains(HasSubstr("14169SSB_V2.dbf")));
  EXPECT_TRUE(l.u.m->DateiListe.empty());
  EXPECT_TRUE(l.u.m->bFehlerAllgemein);
}

TEST(ShapeLauf, TheCommunityAtAPositionComesFromTheAnalysisOfTheRunsFormat) {
  Lauf l(TFormat::ShapeSti);
  l.u.m->DoOrdnerDazu(kBasis + "/SHP");
  l.u.m->DoKGAnalyse(true);
  TKGLage& lage = l.stufen->Lage();
  EXPECT_EQ(lage.KGNummerAnPosition(-64053.06, 352284.389, false), "14168");
  EXPECT_EQ(lage.KGNummerAnPosition(0, 0, false), "");
  l.u.m->Format = TFormat::DXFStiKG;  // the lists stay; the lookup is the other format's
  EXPECT_EQ(lage.KGNummerAnPosition(-64053.06, 352284.389, false), "99999");
}

TEST(ShapeLauf, RemovingACommunityRemovesItsBoundaryLayerInEitherLayout) {
  for (const std::string ordner : {"SHP", "SHP_VGG"}) {
    Lauf l(TFormat::ShapeSti);
    l.u.m->DoOrdnerDazu(kBasis + "/" + ordner);
    l.u.m->DoKGAnalyse(true);
    ASSERT_EQ(l.u.m->KGListe.size(), 2u);
    l.u.m->KGEntfernen({l.u.m->KGListe[0]});
    ASSERT_EQ(l.u.m->DateiEintraege.size(), 1u) << ordner;
    EXPECT_THAT(l.u.m->DateiEintraege[0], ::testing::StartsWith("14169VGG"));
  }
}
