#include "run/HauptModell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RunFakes.h"

using namespace parzella;
using testhilfen::FakeZiel;
using testhilfen::ModellUmgebung;
using ::testing::ElementsAre;

namespace {

std::unique_ptr<TKGAuswahl> Auswahl(std::initializer_list<const char*> kgs) {
  auto a = NeueKGAuswahl();
  for (const char* kg : kgs) a->Insert(kg, ShortString<150>(kg));
  return a;
}

// Lines from the first occurrence of Anfang on, n of them.
std::vector<std::string> Ab(const std::vector<std::string>& zeilen, const std::string& anfang, std::size_t n) {
  auto it = std::find(zeilen.begin(), zeilen.end(), anfang);
  std::vector<std::string> r;
  for (; it != zeilen.end() && r.size() < n; ++it) r.push_back(*it);
  return r;
}

}  // namespace

TEST(DoParzella, ThreeCommunitiesFromSettingsEchoToSummary) {
  ModellUmgebung u;
  u.m->DoParzella(*Auswahl({"14168", "14170", "14002"}));
  const auto p = u.Protokoll();
  EXPECT_THAT(std::vector<std::string>(p.begin(), p.begin() + 15),
              ElementsAre("akutelle Einstellungen:", "Abstand Sehne/Kreisbogen:", "0.0100", "SnapToleranz:", "0.0005",
                          "Grenze für autom. Bereinigung:", "0.0100", "Grenze Fehler MB-Rand:", "1.0000",
                          "Grenze Fehler Linie:", "0.0100", "Grenze Fehler abg. NG:", "0.2000",
                          "Nachkommastellen Export:", "3"));
  // One block per community, in key order, each opened by an empty line.
  EXPECT_EQ(std::count(p.begin(), p.end(), "bearbeite KG:"), 3);
  EXPECT_THAT(Ab(p, "bearbeite KG:", 8),
              ElementsAre("bearbeite KG:", "14002", "Plausibiliätsprüfung Punkte:", "0 Punkte entfernt!", "bilde KG",
                          "kopiere KG", "bilde Grundstücke", "bilde Nutzungsflächen"));
  EXPECT_EQ(*(std::find(p.begin(), p.end(), "bearbeite KG:") - 1), "");
  EXPECT_THAT(u.stufen->zaehlerStaende, ElementsAre("bearbeite KG: 1/3", "bearbeite KG: 2/3", "bearbeite KG: 3/3"));
  EXPECT_EQ(u.m->Zaehlertext, "");
  EXPECT_THAT(std::vector<std::string>(p.end() - 3, p.end()),
              ElementsAre("***************************", "letzte Änderung:", DatumZuText(0)));
  EXPECT_FALSE(u.m->Strukturfehler());
}

TEST(DoParzella, FaultsSetFlagsAndSummaryLinesInOrder) {
  ModellUmgebung u;
  u.m->Grundstuecksdaten = true;
  u.stufen->gstFehler = {"14168"};
  u.stufen->gdbFehler = {"14170"};
  u.m->DoParzella(*Auswahl({"14168", "14170"}));
  const auto p = u.Protokoll();
  EXPECT_THAT(Ab(p, "bilde Grundstücke", 2), ElementsAre("bilde Grundstücke", "Strukturfehler aufgetreten!"));
  EXPECT_THAT(Ab(p, "GDB-Abgleich", 3), ElementsAre("GDB-Abgleich", "Grundstücke", "Nutzungsflächen"));
  EXPECT_THAT(Ab(p, "Strukturmangel aufgetreten!", 3),
              ElementsAre("Strukturmangel aufgetreten!", "Grundstück <> GDB!", "Nutzungsflächen"));
  EXPECT_THAT(std::vector<std::string>(p.end() - 2, p.end()),
              ElementsAre("Strukturfehler: GST", "Strukturmangel: GDB"));
  EXPECT_TRUE(u.m->bFehlerGST);
  EXPECT_TRUE(u.m->bFehlerGDB);
  EXPECT_TRUE(u.m->Strukturfehler());
}

TEST(DoParzella, ProgramErrorInSecondCommunityEndsTheRunWithoutSummary) {
  ModellUmgebung u;
  u.m->Ziele[static_cast<std::size_t>(TZiel::Shape)] = true;
  u.m->ShapeOrdner = u.ordner / "shape/";
  u.m->SetzeZiel(TZiel::Shape, std::make_unique<FakeZiel>("Shape", &u.aufrufe));
  u.stufen->programmFehler = {"00002"};
  EXPECT_THROW(u.m->DoParzella(*Auswahl({"00001", "00002", "00003"})), EFehler);
  const auto p = u.Protokoll();
  EXPECT_THAT(std::vector<std::string>(p.end() - 2, p.end()),
              ElementsAre("Programmfehler aufgetreten:", "Datei G00002.DXF ist kaputt"));
  EXPECT_TRUE(u.m->bFehlerAllgemein);
  EXPECT_TRUE(u.m->Strukturfehler());
  EXPECT_THAT(u.aufrufe, ElementsAre("LadeKG 00001", "Shape 00001", "FreigebenStruktur", "LadeKG 00002",
                                     "Shape Abbruch", "FreigebenStruktur"));
}

// A damaged community is reported and skipped; the others are written, and the run
// as a whole fails.
TEST(DoParzella, DamagedInputFailsItsUnitAndTheRunGoesOn) {
  ModellUmgebung u;
  u.m->Ziele[static_cast<std::size_t>(TZiel::Shape)] = true;
  u.m->ShapeOrdner = u.ordner / "shape/";
  u.m->SetzeZiel(TZiel::Shape, std::make_unique<FakeZiel>("Shape", &u.aufrufe));
  u.stufen->eingabeFehler = {"00002"};
  EXPECT_THROW(u.m->DoParzella(*Auswahl({"00001", "00002", "00003"})), EEingabeFehler);
  const auto p = u.Protokoll();
  EXPECT_THAT(Ab(p, "Eingabefehler aufgetreten:", 3),
              ElementsAre("Eingabefehler aufgetreten:", "00002.dxf, Zeile 7: abgeschnitten",
                          "Einheit 00002 wird nicht bearbeitet!"));
  EXPECT_EQ(p.back(), "nicht gelesen: 00002 (00002.dxf, Zeile 7: abgeschnitten)");
  EXPECT_THAT(u.aufrufe, ElementsAre("LadeKG 00001", "Shape 00001", "FreigebenStruktur", "LadeKG 00002",
                                     "Shape Abbruch", "FreigebenStruktur", "LadeKG 00003", "Shape 00003",
                                     "FreigebenStruktur", "Shape Ende"));
  EXPECT_TRUE(u.m->Strukturfehler());
}

// What this build cannot do is refused before anything is read or written.
TEST(DoParzella, MissingTargetsAndStagesRefuseTheRun) {
  struct Fall {
    const char* name;
    std::function<void(ModellUmgebung&)> setze;
    const char* meldung;
  };
  const Fall faelle[] = {
      {"Ziel", [](ModellUmgebung& u) { u.m->Ziele[static_cast<std::size_t>(TZiel::GeoPackage)] = true; },
       "Topo GeoPackage"},
      {"Umbildung", [](ModellUmgebung& u) { u.m->E.Umbildung = 31; }, "Umbildung"},
      {"BMN", [](ModellUmgebung& u) { u.m->E.Bundesmeldenetz = true; }, "Umrechnung BMN"},
  };
  for (const auto& f : faelle) {
    ModellUmgebung u;
    f.setze(u);
    try {
      u.m->DoParzella(*Auswahl({"00001"}));
      ADD_FAILURE() << f.name << ": kein Fehler";
    } catch (const EFehler& e) {
      EXPECT_NE(std::string(e.what()).find(f.meldung), std::string::npos) << f.name << ": " << e.what();
    }
    EXPECT_TRUE(u.aufrufe.empty()) << f.name;
    EXPECT_TRUE(u.m->Strukturfehler()) << f.name;
  }
  // Land-register data without a stage that joins it.
  ModellUmgebung v;
  v.m->SetzeStufen(std::make_unique<TStufen>());
  v.m->Grundstuecksdaten = true;
  EXPECT_THROW(v.m->DoParzella(*Auswahl({"00001"})), EFehler);
  // Sheets or communities without a single community to process.
  ModellUmgebung w;
  EXPECT_THROW(w.m->DoParzella(*NeueKGAuswahl()), EFehler);
}

TEST(DoParzella, AnErrorOutsideTheUnitsLeavesTheRunFailed) {
  ModellUmgebung u;
  u.m->E.TextTab = u.ordner / "fehlt.TAB";
  EXPECT_THROW(u.m->DoParzella(*Auswahl({"00001"})), EFehler);
  EXPECT_TRUE(u.m->bFehlerAllgemein);
  EXPECT_TRUE(u.m->Strukturfehler());
}

TEST(DoParzella, ChangeDataIsOneUnitWithOneLinePerFile) {
  ModellUmgebung u;
  u.m->WaehleFormat(TFormat::ShapeVA);
  EXPECT_FALSE(u.m->E.Stichtagsdaten);
  u.m->DoDateiDazu("/d/31507GST_V2.shp");
  u.m->DoDateiDazu("/d/31507NFL_V2.shp");
  u.m->Stichtag = DatumZuText(KodiereDatum(2026, 10, 1));
  u.m->DoParzella(*NeueKGAuswahl());
  const auto p = u.Protokoll();
  EXPECT_THAT(Ab(p, "bearbeite Shapedatei:", 4),
              ElementsAre("bearbeite Shapedatei:", "Topo 31507", "Topo 31507", "Plausibiliätsprüfung Punkte:"));
  EXPECT_EQ(std::count(p.begin(), p.end(), "bilde Grundstücke"), 1);
  EXPECT_EQ(p.back(), DatumZuText(KodiereDatum(2026, 10, 1)));
}

TEST(DoParzella, CounterFileCarriesTheUnitCounts) {
  ModellUmgebung u;
  u.m->Ziele[static_cast<std::size_t>(TZiel::Shape)] = true;
  u.m->ShapeOrdner = u.ordner / "neu/shape/";  // created by the run
  u.m->SetzeZiel(TZiel::Shape, std::make_unique<FakeZiel>("Shape", &u.aufrufe));
  u.stufen->parzellenJeKG = 15;
  u.m->IDs.GF_ID = 1000;
  u.m->DoParzella(*Auswahl({"00001", "00002"}));
  TIDZaehler z;
  z.DoLade_MaxID(u.ordner / "neu/shape/");
  EXPECT_EQ(z.GF_ID, 1030);
  EXPECT_NE(std::find(u.Protokoll().begin(), u.Protokoll().end(), "exportiere MaxID"), u.Protokoll().end());
}

TEST(StartParzella, OutputPlacesAndTheOverwriteQuestion) {
  ModellUmgebung u;
  u.m->DoDateiDazu("/d/14168.dxf");
  EXPECT_FALSE(u.m->StartParzellaAktiv());  // no target ticked
  u.m->Ziele[static_cast<std::size_t>(TZiel::SQLServer)] = true;
  EXPECT_TRUE(u.m->StartParzellaAktiv());
  u.m->WaehleFormat(TFormat::DXFStiMBL);
  u.m->DoDateiDazu("/d/G1.dxf");
  EXPECT_FALSE(u.m->StartParzellaAktiv());  // sheets need an analysed community list

  // GeoPackage: an existing file, answered No, is kept and the run goes on.
  ModellUmgebung v;
  v.m->Ziele[static_cast<std::size_t>(TZiel::GeoPackage)] = true;
  testhilfen::SchreibeDatei(v.ordner / "alt.gpkg", "bestehend");
  v.dialoge.dateien = {v.ordner / "alt"};
  v.dialoge.antwort = TAntwort::Nein;
  EXPECT_TRUE(v.m->StartParzella());
  EXPECT_EQ(v.m->GPKGDatei, v.ordner / "alt.gpkg");
  EXPECT_EQ(testhilfen::LeseDatei(v.ordner / "alt.gpkg"), "bestehend");
  EXPECT_THAT(v.dialoge.titel, ElementsAre("Name des GeoPackages:", "alt.gpkg existiert bereits!\rSoll die Datei überschrieben werden?"));
  EXPECT_FALSE(v.m->Protokoll.Zeilen().empty());

  // Cancel starts nothing.
  ModellUmgebung w;
  w.m->Ziele[static_cast<std::size_t>(TZiel::GeoPackage)] = true;
  testhilfen::SchreibeDatei(w.ordner / "alt.gpkg", "bestehend");
  w.dialoge.dateien = {w.ordner / "alt.gpkg"};
  w.dialoge.antwort = TAntwort::Abbrechen;
  EXPECT_FALSE(w.m->StartParzella());
  EXPECT_TRUE(w.m->Protokoll.Zeilen().empty());
}

TEST(Ziele, DxfTargetNeedsTheHeaderTemplateAndBatchIgnoresClicks) {
  ModellUmgebung u;
  EXPECT_FALSE(u.m->WaehleZiel(TZiel::DXF, true));
  EXPECT_THAT(u.dialoge.fehler, ElementsAre("Die Datei\r\"DKM_Header.DXF\"\rbefindet sich nicht im Programmordner!"));
  testhilfen::SchreibeDatei(u.ordner / "DKM_Header.DXF", "");
  EXPECT_TRUE(u.m->WaehleZiel(TZiel::DXF, true));
  u.m->Batch = true;
  EXPECT_TRUE(u.m->WaehleZiel(TZiel::DXF, false));
}

TEST(Dateiliste, DuplicateSheetNamesAndCommunitySelection) {
  ModellUmgebung u;
  u.m->DoDateiDazu("/a/G7410-5301.DXF");
  u.m->DoDateiDazu("/b/g7410-5301.dxf");
  EXPECT_EQ(u.m->DateiListe.size(), 1u);
  // A folder: the sheet already listed and a sheet found twice count once.
  const std::filesystem::path lieferung = u.ordner.Pfad() / "lieferung";
  for (const char* d : {"a/G7410-5301.DXF", "a/G7410-5302.DXF", "b/g7410-5302.dxf"})
    testhilfen::SchreibeDatei((lieferung / d).string(), "");
  u.m->DoOrdnerDazu(lieferung.string());
  EXPECT_THAT(u.m->DateiEintraege, ElementsAre("G7410-5301.DXF", "G7410-5302.DXF"));
  u.m->Loeschen();
  u.m->DoDateiDazu("/a/G7410-5301.DXF");

  u.m->E.DoppelteMBLIgnorieren = false;
  u.m->DoDateiDazu("/b/g7410-5301.dxf");
  EXPECT_EQ(u.m->DateiListe.size(), 2u);

  u.m->KGListe = {"31507 14168 Umbach", "00000 4711 "};
  auto a = u.m->AlleKGzuKGAuswahl();
  ASSERT_EQ(a->NumItems(), 2);
  EXPECT_EQ(a->Item(1).Text(), "04711");
  EXPECT_EQ(a->Item(2).Text(), "14168");
}
