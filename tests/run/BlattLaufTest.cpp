// Map-sheet deliveries through the run model: "KG ermitteln >" with its protocol, the
// community list and the file list it leaves, and a batch run whose parcels must be
// those the generator laid out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "RunFakes.h"
#include "core/Ansi.h"
#include "core/StringDatei.h"
#include "run/Batch.h"
#include "run/KGAnalyse.h"
#include "topology/TopologieStufen.h"
#include "writers/dxf/DXFSchreiber.h"

using namespace parzella;
using testhilfen::FakeDialoge;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

const std::string kFixtures = PARZELLA_TEST_DATA "/dkm/";

// The topology stages, noting the identified parcels of every community.
struct ErfassendeStufen : TTopologieStufen {
  using TTopologieStufen::TTopologieStufen;
  std::map<std::string, std::map<std::string, double>> parzellen;  // KG -> number -> area
  std::map<std::string, double> kgFlaeche;
  void ZaehleEinheit(THauptModell& m) override {
    const std::string einheit = EinheitName();
    TStruktur& s = *Struktur();
    for (std::int32_t i = 1; i <= s.GSTPolygone.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = s.GSTPolygone.Item(i);
      if (p.LochIndex < 0 || p.UserFlag <= 0) continue;
      const TGSTNummer& n = s.GSTNummern.Item(p.UserFlag);
      std::string nr = n.Nummer.Text();
      if (n.Unternummer.Laenge > 0) nr += "/" + n.Unternummer.Text();
      parzellen[einheit][nr] = p.Flaeche;
    }
    for (std::int32_t i = 1; i <= s.KGPolygone.ArrayGr(); ++i) {
      const TPolyArrayPoly& p = s.KGPolygone.Item(i);
      if (p.LochIndex >= 0 && p.UserFlag > 0) kgFlaeche[einheit] += p.Flaeche;
    }
    TTopologieStufen::ZaehleEinheit(m);
  }
  // Numbers and areas of the political-community polygons the run formed.
  std::vector<std::pair<std::int32_t, double>> pg;
  bool ErmittlePGID(bool BlattEingabe, bool KGEingabe) override {
    const bool ok = TTopologieStufen::ErmittlePGID(BlattEingabe, KGEingabe);
    const TPolyArray& a = LaufStruktur()->PGPolygone;
    for (std::int32_t i = 1; i <= a.ArrayGr(); ++i)
      if (a.Item(i).LochIndex >= 0) pg.emplace_back(a.Item(i).UserFlag, a.Item(i).Flaeche);
    return ok;
  }
};

// The model as the program builds it, over the program folder of the build.
struct BlattModell {
  FakeDialoge dialoge;
  std::unique_ptr<THauptModell> m;
  ErfassendeStufen* stufen = nullptr;
  TBlattAnalyse* analyse = nullptr;

  BlattModell() {
    TEinstellungen e;
    e.TextTab = PARZELLA_BIN_DIR "/TEXTKONVERTIERUNG.TAB";
    m = std::make_unique<THauptModell>(PARZELLA_BIN_DIR, e, dialoge);
    auto codes = std::make_unique<TCodeTabellen>();
    codes->Lade(m->ExePfad);
    m->SetzeCodeTabellen(std::move(codes));
    auto s = std::make_unique<ErfassendeStufen>(*m);
    auto a = std::make_unique<TBlattLieferungsAnalyse>();
    s->SetzeBlattAnalyse(&a->Blatt());
    stufen = s.get();
    analyse = &a->Blatt();
    m->SetzeStufen(std::move(s));
    m->SetzeAnalyse(std::move(a));
    m->WaehleFormat(TFormat::DXFStiMBL);
  }
  // The drawing output as the program has it, for runs with "TOPO DXF".
  void MitDXFZiel() {
    m->E.DXFLayerTab = PARZELLA_BIN_DIR "/DXFLayer.TAB";
    auto dxf = std::make_unique<TDXFSchreiber>(*m, *stufen);
    stufen->SetzeDXFPuffer(dxf.get());
    m->SetzeZiel(TZiel::DXF, std::move(dxf));
  }
  std::vector<std::string> KGNummern() const {
    std::vector<std::string> r;
    for (const auto& e : m->KGListe) r.push_back(GetFeld(e, ' ', 1));
    return r;
  }
  // The protocol lines from the first one that equals Von.
  std::vector<std::string> Protokoll(const std::string& Von) const {
    const auto& z = m->Protokoll.Zeilen();
    auto it = std::find(z.begin(), z.end(), Von);
    return std::vector<std::string>(it, z.end());
  }
};

// Parcel number -> area per community, from the generator's manifest.
std::map<std::string, std::map<std::string, double>> Parzellen(const std::string& Manifest) {
  std::stringstream s;
  s << std::ifstream(Manifest).rdbuf();
  const std::string text = s.str();
  static const std::regex muster(
      R"re(\{"kg": "(\d+)", "number": "([^"]+)", "boundary_cadastre": (?:true|false), "kind": "[^"]*", "area": ([0-9.]+))re");
  std::map<std::string, std::map<std::string, double>> r;
  for (std::sregex_iterator it(text.begin(), text.end(), muster), ende; it != ende; ++it)
    r[(*it)[1]][(*it)[2]] = std::stod((*it)[3]);
  return r;
}

// A copy of the sample sheets with further community labels in one sheet.
std::string MitLabels(const TempOrdner& t, const std::string& Blatt,
                      const std::vector<std::tuple<std::string, double, double>>& Labels) {
  const std::string quelle = kFixtures + "basis/MBL/";
  for (const auto& e : std::filesystem::directory_iterator(quelle))
    std::filesystem::copy_file(e.path(), t / e.path().filename().string());
  std::string text = LeseDatei(t / Blatt);
  std::string dazu;
  for (const auto& [kg, r, h] : Labels)
    dazu += "  0\r\nINSERT\r\n  8\r\nKN\r\n  2\r\nKGN\r\n 10\r\n" + FloatToStrKomma(r, 3, '.') + "\r\n 20\r\n" +
            FloatToStrKomma(h, 3, '.') + "\r\n  0\r\nATTRIB\r\n  1\r\n" + kg + "\r\n  2\r\nKGNR\r\n  0\r\nSEQEND\r\n";
  const std::size_t ende = text.rfind("  0\r\nENDSEC\r\n");
  text.insert(ende, dazu);
  SchreibeDatei(t / Blatt, text);
  return t.Pfad().string();
}

}  // namespace

TEST(BlattLauf, AnalysisOfTheSampleSheets) {
  BlattModell b;
  b.m->DoOrdnerDazu(kFixtures + "basis/MBL");
  b.m->DoKGAnalyse(true);
  // The found communities follow in the protocol, in the order the analysis found them.
  EXPECT_THAT(b.Protokoll("***************************"),
              ElementsAre("***************************", "letzte Änderung:", DatumZuText(KodiereDatum(2023, 4, 23)),
                          "bilde PG...", "bilde KG...", "analysiere KG...", "KG-Nummern-Blöcke (KGNR)",
                          "ohne gültige KG:", "", "gefundene KG:", "verschneide mit Blatträndern...",
                          ::testing::AnyOf(b.m->KGEintrag("14168"), b.m->KGEintrag("14169")),
                          ::testing::AnyOf(b.m->KGEintrag("14168"), b.m->KGEintrag("14169")), "Analyse beendet!", ""));
  EXPECT_EQ(b.m->Protokoll.Zeilen().front(), "analysiere 1 G6936612.DXF");
  EXPECT_THAT(b.KGNummern(), ::testing::UnorderedElementsAre("14168", "14169"));
  EXPECT_EQ(b.m->DateiListe.size(), 4u);
  EXPECT_EQ(b.m->MeridianDaten, 34);

  // Removing Ursprung takes the sheets only it needs.
  std::vector<std::string> auswahl;
  for (const auto& e : b.m->KGListe)
    if (GetFeld(e, ' ', 1) == "14169") auswahl.push_back(e);
  b.m->KGEntfernen(auswahl);
  EXPECT_THAT(b.KGNummern(), ElementsAre("14168"));
  EXPECT_THAT(b.m->DateiEintraege, ElementsAre("G6936614.DXF"));
}

TEST(BlattLauf, ASheetWithoutHeaderStopsTheAnalysis) {
  TempOrdner t;
  SchreibeDatei(t / "G1.DXF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  BlattModell b;
  b.m->DoDateiDazu(t / "G1.DXF");
  EXPECT_THROW(b.m->DoKGAnalyse(true), EFehler);
  EXPECT_THAT(b.m->Protokoll.Zeilen(),
              ElementsAre("analysiere 1 G1.DXF", "Programmfehler aufgetreten:", (t / "G1.DXF") + ": MBNR-Block nicht gefunden!"));
  EXPECT_TRUE(b.m->DateiListe.empty());
  EXPECT_TRUE(b.m->bFehlerAllgemein);
}

// The sheets are read ahead on several threads and taken in in the order of the list:
// the analysis, its protocol and its errors are those of one thread.
TEST(BlattLauf, SheetsReadAheadOnSeveralThreadsGiveTheSameAnalysis) {
  TempOrdner t;
  for (const auto& e : std::filesystem::directory_iterator(kFixtures + "basis/MBL"))
    std::filesystem::copy_file(e.path(), t / e.path().filename().string());
  auto analyse = [&](std::int32_t threads) {
    BlattModell b;
    b.m->E.Threads = threads;
    b.m->DoOrdnerDazu(t.Pfad().string());
    try {
      b.m->DoKGAnalyse(true);
    } catch (const EFehler&) {
    }
    return std::make_pair(b.m->Protokoll.Zeilen(), b.m->KGListe);
  };
  const auto einer = analyse(1);
  EXPECT_THAT(einer.second, ::testing::SizeIs(2));
  for (std::int32_t threads : {2, 4}) EXPECT_EQ(analyse(threads), einer) << threads;

  // The second sheet cut in half: the error names it and its line, and the sheets after
  // it, read already, are not taken in.
  std::vector<std::string> blaetter;
  for (const auto& e : std::filesystem::directory_iterator(t.Pfad())) blaetter.push_back(e.path().string());
  std::sort(blaetter.begin(), blaetter.end());
  const std::string text = LeseDatei(blaetter[1]);
  SchreibeDatei(blaetter[1], text.substr(0, text.size() / 2));
  const auto kaputt = analyse(1);
  ASSERT_GE(kaputt.first.size(), 2u);
  EXPECT_EQ(kaputt.first[kaputt.first.size() - 2], "Programmfehler aufgetreten:");
  EXPECT_THAT(kaputt.first.back(), ::testing::StartsWith(blaetter[1] + ", Zeile "));
  EXPECT_THAT(kaputt.first, Not(Contains(::testing::StartsWith("analysiere 3 "))));
  for (std::int32_t threads : {2, 4}) EXPECT_EQ(analyse(threads), kaputt) << threads;
}

TEST(BlattLauf, AMissingSheetOnTheCommunityBoundaryLeavesTheCommunityOpen) {
  BlattModell b;
  b.m->DoOrdnerDazu(kFixtures + "fault-missing-sheet/MBL");
  b.m->DoKGAnalyse(true);
  const auto p = b.Protokoll("bilde KG...");
  EXPECT_THAT(p, Contains("unvollständige KG gefunden!"));
  const auto ohne = b.Protokoll("ohne gültige KG:");
  ASSERT_GE(ohne.size(), 2u);
  EXPECT_EQ(ohne[1], "14169");
  EXPECT_THAT(b.KGNummern(), ElementsAre("14168"));
}

TEST(BlattLauf, ACommunityWithTwoNumbersIsReportedAndCleanedUp) {
  // Ursprung's number once more inside Umbach, in Umbach's own sheet.
  TempOrdner t;
  const std::string ordner = MitLabels(t, "G6936614.DXF", {{"14169", -64050.0, 352290.0}});
  {
    BlattModell b;
    b.dialoge.antwort = TAntwort::Nein;
    b.m->DoOrdnerDazu(ordner);
    b.m->DoKGAnalyse(false);
    EXPECT_THAT(b.dialoge.titel, ElementsAre("Strukturmangel:\rKatastralgemeinde ohne eindeutige Nummer gefunden!\r"
                                             "Soll ein Bereinigungsversuch unternommen werden?"));
    EXPECT_THAT(b.m->Protokoll.Zeilen(), Contains("KG ohne eindeutige ID!"));
    EXPECT_THAT(b.m->Protokoll.Zeilen(), Not(Contains("Starte Bereinigungsversuch...")));
    EXPECT_THAT(b.KGNummern(), ElementsAre("14169"));
  }
  // The parcel numbers of Umbach's sheet confirm Umbach's label.
  BlattModell b;
  b.m->DoOrdnerDazu(ordner);
  b.m->DoKGAnalyse(true);
  EXPECT_TRUE(b.dialoge.titel.empty());
  EXPECT_THAT(b.Protokoll("KG ohne eindeutige ID!"),
              ::testing::IsSupersetOf({"Starte Bereinigungsversuch...", "0 KGN-Blöcke berichtigt",
                                       "Bereinigung war erfolgreich"}));
  EXPECT_THAT(b.KGNummern(), ::testing::UnorderedElementsAre("14168", "14169"));
}

TEST(BlattLauf, BatchRunIdentifiesTheParcelsOfTheManifest) {
  TempOrdner t;
  BlattModell b;
  TBatch batch(*b.m);
  SchreibeDatei(t / "lauf.txt", "MODUS\tDXF\r\nPFAD\t" + kFixtures + "basis/MBL\r\nKGANALYSE\r\nTOPO\t\r\n");
  EXPECT_FALSE(batch.Ausfuehren(t / "lauf.txt"));
  const auto& protokoll = b.m->Protokoll.Zeilen();
  EXPECT_THAT(protokoll, Not(Contains(::testing::StartsWith("Strukturfehler"))));
  EXPECT_THAT(protokoll, Not(Contains("Programmfehler aufgetreten:")));
  EXPECT_THAT(protokoll, Contains("Topo 2 G6936614.DXF"));

  const auto erwartet = Parzellen(kFixtures + "basis/manifest.json");
  ASSERT_EQ(erwartet.size(), 2u);
  for (const auto& [kg, parzellen] : erwartet) {
    const auto& gefunden = b.stufen->parzellen[kg];
    EXPECT_EQ(gefunden.size(), parzellen.size()) << kg;
    for (const auto& [nummer, flaeche] : parzellen) {
      auto it = gefunden.find(nummer);
      ASSERT_NE(it, gefunden.end()) << kg << " " << nummer;
      // Sheet cut points rounded to millimetres move areas by a few hundredths.
      EXPECT_NEAR(it->second, flaeche, 0.05) << kg << " " << nummer;
    }
  }
  // The two neighbouring communities form one political community, Dunkelsteinerwald,
  // whose area is theirs together.
  ASSERT_EQ(b.stufen->pg.size(), 1u);
  EXPECT_EQ(b.stufen->pg[0].first, 31507);
  EXPECT_NEAR(b.stufen->pg[0].second, b.stufen->kgFlaeche["14168"] + b.stufen->kgFlaeche["14169"], 1e-6);
  double parzellenFlaeche = 0;
  for (const auto& [kg, parzellen] : erwartet)
    for (const auto& [nummer, flaeche] : parzellen) parzellenFlaeche += flaeche;
  EXPECT_NEAR(b.stufen->pg[0].second, parzellenFlaeche, 0.5);
  // The run leaves the sheet index as the analysis made it.
  for (const auto& d : b.m->DateiEintraege) EXPECT_TRUE(b.analyse->DateiEnthaeltAuswahl(d)) << d;
}

TEST(BlattLauf, SheetsNeedTheAnalysisFirst) {
  TempOrdner t;
  BlattModell b;
  b.m->DoOrdnerDazu(kFixtures + "basis/MBL");
  auto auswahl = NeueKGAuswahl();
  ShortString<150> kg("14168");
  auswahl->Insert("14168", kg);
  EXPECT_THROW(b.m->DoParzella(*auswahl), EFehler);
  EXPECT_THAT(b.m->Protokoll.Zeilen(), Contains(::testing::HasSubstr("KG ermitteln")));
}

TEST(BlattLauf, AfterTheRunTheIndexIsNarrowedToTheSelection) {
  BlattModell b;
  b.m->DoOrdnerDazu(kFixtures + "basis/MBL");
  b.m->DoKGAnalyse(true);
  std::vector<std::string> ursprung;
  for (const auto& e : b.m->KGListe)
    if (GetFeld(e, ' ', 1) == "14169") ursprung.push_back(e);
  b.m->KGEntfernen(ursprung);
  ASSERT_TRUE(b.m->StartParzella());  // no target ticked: no output place is asked
  EXPECT_THAT(b.m->Protokoll.Zeilen(), Contains("Topo 1 G6936614.DXF"));
  EXPECT_THAT(b.KGNummern(), ElementsAre("14168"));
  EXPECT_TRUE(b.analyse->DateiEnthaeltAuswahl("G6936614.DXF"));
  EXPECT_FALSE(b.analyse->DateiEnthaeltAuswahl("G6936623.DXF"));
}

TEST(BlattLauf, ACommunityWithoutPiecesReadsNothing) {
  BlattModell b;
  b.m->DoOrdnerDazu(kFixtures + "basis/MBL");
  b.m->DoKGAnalyse(true);
  auto auswahl = NeueKGAuswahl();
  ShortString<150> kg("14170");
  auswahl->Insert("14170", kg);
  b.m->DoParzella(*auswahl);
  EXPECT_THAT(b.Protokoll("bearbeite KG:"), ::testing::IsSupersetOf({"14170", "keine Daten für KG: 14170"}));
  EXPECT_THAT(b.m->Protokoll.Zeilen(), Not(Contains(::testing::StartsWith("Topo "))));
}

TEST(BlattLauf, AnalysisOfCommunityDrawings) {
  BlattModell b;
  b.m->WaehleFormat(TFormat::DXFStiKG);
  b.m->DoOrdnerDazu(kFixtures + "basis/KG");
  b.m->DoKGAnalyse(true);
  // Community drawings have no sheet header; their community labels name the
  // communities that their boundary lines enclose.
  EXPECT_THAT(b.m->Protokoll.Zeilen(),
              ElementsAre("analysiere 1 14168.dxf", "analysiere 2 14169.dxf", "***************************",
                          "letzte Änderung:", DatumZuText(0), "bilde PG...", "bilde KG...", "analysiere KG...", "",
                          "gefundene KG:", b.m->KGEintrag("14168"), b.m->KGEintrag("14169"), "Analyse beendet!", ""));
  EXPECT_THAT(b.KGNummern(), ElementsAre("14168", "14169"));
  EXPECT_EQ(b.m->DateiListe.size(), 2u);
}

// Change data: one drawing read as one unit "SHAPE_EXP"; its changed parcels are
// identified with the manifest's numbers and the reference date is the run's date.
TEST(BlattLauf, ChangeDataDrawingIsOneUnit) {
  BlattModell b;
  b.m->WaehleFormat(TFormat::DXFVA);
  b.m->DoOrdnerDazu(kFixtures + "basis/VA");
  b.m->Stichtag = DatumZuText(45383);  // 1 April 2024
  auto auswahl = NeueKGAuswahl();
  b.m->DoParzella(*auswahl);
  EXPECT_THAT(b.m->Protokoll.Zeilen(), Contains("bearbeite DXF-Datei:"));
  std::set<std::string> geaendert;
  for (const auto& [nr, flaeche] : b.stufen->parzellen["SHAPE_EXP"]) geaendert.insert("14168 " + nr);
  std::ifstream f(kFixtures + "basis/manifest.json");
  std::stringstream s;
  s << f.rdbuf();
  const std::regex muster(R"re("change_data": \[([^\]]*)\])re");
  const std::string manifest = s.str();
  std::smatch treffer;
  ASSERT_TRUE(std::regex_search(manifest, treffer, muster));
  const std::string liste = treffer[1];
  for (const std::string& nr : geaendert) EXPECT_NE(liste.find("\"" + nr + "\""), std::string::npos) << nr;
  EXPECT_EQ(geaendert.size(), 12u);
}

// The analysis feeds the run: every community it finds is read from its own drawing,
// and the protocol tells whether the delivery was clean.
TEST(BlattLauf, BatchRunOverCommunityDrawingsFoundByTheAnalysis) {
  struct Fall {
    const char* lieferung;
    bool fehlerfrei;
    std::vector<std::string> fehlerzeilen;
  };
  const std::vector<Fall> faelle = {
      {"basis", true, {}},
      {"fault-gap", false, {"Strukturfehler in KG: 14168", "Strukturfehler: GST", "Strukturfehler: NF"}},
      {"fault-stray-symbol", false, {"Strukturfehler: NF"}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.lieferung);
    TempOrdner t;
    BlattModell b;
    b.MitDXFZiel();
    TBatch batch(*b.m);
    SchreibeDatei(t / "lauf.txt", "MODUS\tDXF_KG\r\nPFAD\t" + kFixtures + f.lieferung + "/KG\r\nKGANALYSE\r\nDXFPFAD\t" +
                                      (t / "aus") + "\r\nTOPO\tDXF\r\nPROTOKOLL\t" + (t / "prot.txt") + "\r\n");
    EXPECT_FALSE(batch.Ausfuehren(t / "lauf.txt")) << LeseDatei(t / "lauf.log");
    const std::string name = f.fehlerfrei ? "prot(fehlerfrei).txt" : "prot.txt";
    ASSERT_TRUE(std::filesystem::exists(t / name)) << name;
    EXPECT_EQ(b.m->Strukturfehler(), !f.fehlerfrei);
    const std::vector<std::string> zeilen = testhilfen::Zeilen(AnsiToUtf8(LeseDatei(t / name)));
    EXPECT_THAT(zeilen, ::testing::IsSupersetOf({b.m->KGEintrag("14168"), b.m->KGEintrag("14169"),
                                                 std::string("Topo 14168"), std::string("Topo 14169")}));
    std::vector<std::string> fehler;
    for (const auto& z : zeilen)
      if (z.rfind("Strukturfehler", 0) == 0 && z != "Strukturfehler aufgetreten!") fehler.push_back(z);
    EXPECT_THAT(fehler, ::testing::UnorderedElementsAreArray(f.fehlerzeilen));

    // Both communities formed; the clean one with exactly the parcels the generator
    // laid out.
    const auto erwartet = Parzellen(kFixtures + f.lieferung + "/manifest.json");
    ASSERT_EQ(erwartet.size(), 2u);
    for (const auto& [kg, parzellen] : erwartet) {
      const auto& gefunden = b.stufen->parzellen[kg];
      EXPECT_FALSE(gefunden.empty()) << kg;
      if (!f.fehlerfrei) continue;
      EXPECT_EQ(gefunden.size(), parzellen.size()) << kg;
      for (const auto& [nummer, flaeche] : parzellen) {
        auto it = gefunden.find(nummer);
        ASSERT_NE(it, gefunden.end()) << kg << " " << nummer;
        EXPECT_NEAR(it->second, flaeche, 0.01) << kg << " " << nummer;
      }
    }
  }
}
