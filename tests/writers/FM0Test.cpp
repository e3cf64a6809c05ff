// The GeoMedia warehouse writer driven by the run model: a change-data drawing (one unit
// "SHAPE_EXP") into a copy of the template, read back through the Jet layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "RunFakes.h"
#include "core/Fehler.h"
#include "TestHilfen.h"
#include "platform/jet/Ado.h"
#include "run/KGAnalyse.h"
#include "topology/CodeTabellen.h"
#include "topology/TopologieStufen.h"
#include "writers/fm0/FM0Schreiben.h"
#include "writers/fm0/GMGeometrie.h"

using namespace parzella;
namespace fs = std::filesystem;

namespace {

const std::string kBasis = std::string(PARZELLA_TEST_DATA) + "/dkm/basis";

struct Modell : testhilfen::LaufMitKaputterKG {
  Modell() : LaufMitKaputterKG(TZiel::FM0, std::type_identity<TFM0Schreiber>{}) {}
};

// Parcels of the file by community.
std::map<std::string, int> ParzellenJeKG(const std::string& Datei) {
  jet::TAdoVerbindung v;
  v.Oeffne("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Datei + ";Mode=Read");
  jet::TAdoTabelle gst(v);
  gst.TabellenName = "GST";
  gst.Oeffne();
  std::map<std::string, int> r;
  for (gst.Erste(); !gst.Ende(); gst.Naechste()) ++r[gst.FeldNachName("KG").AlsText()];
  return r;
}

}  // namespace

// A community whose drawing turns out damaged when it is read fails before the targets
// write it; the community before it, complete and counted, stays in the warehouse.
TEST(FM0Lauf, ACommunityThatCannotBeReadLeavesTheOneBeforeInTheFile) {
  testhilfen::TempOrdner t;
  Modell u;
  u.m->WaehleFormat(TFormat::DXFStiKG);
  u.m->DoOrdnerDazu(kBasis + "/KG");
  u.m->DoKGAnalyse(true);
  u.stufen->kaputt = "14169";
  u.m->FM0Datei = t / "kg.mdb";
  EXPECT_THROW(u.m->DoParzella(*u.m->AlleKGzuKGAuswahl()), EEingabeFehler);
  const auto je = ParzellenJeKG(t / "kg.mdb");
  EXPECT_EQ(je.size(), 1u);
  EXPECT_EQ(je.count("14168"), 1u);
  EXPECT_GT(je.count("14168") ? je.at("14168") : 0, 20);
}

TEST(FM0Lauf, ChangeDataDrawingGivesParcelsWithBlobsAndUniqueKeys) {
  testhilfen::TempOrdner t;
  testhilfen::FakeDialoge dialoge;
  TEinstellungen e;
  e.TextTab = PARZELLA_BIN_DIR "/TEXTKONVERTIERUNG.TAB";
  auto m = std::make_unique<THauptModell>(PARZELLA_BIN_DIR, e, dialoge);
  auto codes = std::make_unique<TCodeTabellen>();
  codes->Lade(m->ExePfad);
  m->SetzeCodeTabellen(std::move(codes));
  auto s = std::make_unique<TTopologieStufen>(*m);
  auto a = std::make_unique<TBlattLieferungsAnalyse>();
  s->SetzeBlattAnalyse(&a->Blatt());
  m->SetzeZiel(TZiel::FM0, std::make_unique<TFM0Schreiber>(*m, *s));
  m->SetzeStufen(std::move(s));
  m->SetzeAnalyse(std::move(a));
  m->WaehleFormat(TFormat::DXFVA);
  m->DoOrdnerDazu(kBasis + "/VA");
  m->Stichtag = DatumZuText(45383);  // 1 April 2024
  const std::string datei = t / "va.mdb";
  m->FM0Datei = datei;
  m->IDs.GF_ID = 1000;
  m->Ziele[static_cast<std::size_t>(TZiel::FM0)] = true;
  // The file does not exist: the run gives it the template.
  m->DoParzella(*NeueKGAuswahl());
  ASSERT_TRUE(fs::exists(datei));

  jet::TAdoVerbindung v;
  v.Oeffne("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + datei + ";Mode=Read");
  jet::TAdoTabelle gst(v);
  gst.TabellenName = "GST";
  gst.Oeffne();
  std::set<std::string> nummern;
  std::set<std::int64_t> ids;
  for (gst.Erste(); !gst.Ende(); gst.Naechste()) {
    const std::int64_t id = gst.FeldNachName("ID").AlsInteger();
    EXPECT_GT(id, 1000) << "keys start above GF_ID";
    EXPECT_TRUE(ids.insert(id).second) << id;
    if (!gst.FeldNachName("Nummer").IstNull())
      nummern.insert(gst.FeldNachName("KG").AlsText() + " " + gst.FeldNachName("Nummer").AlsText());
    const TGMBlob b = gst.FeldNachName("Geometry").Wert().Daten();
    const std::uint8_t typ = GMTypVon(b);
    EXPECT_TRUE(typ == 0xC3 || typ == 0xCC || typ == 0xC5) << "parcel " << id << " type " << int(typ);
  }
  for (const char* nr : {"14168 201/4", "14168 201/2", "14168 4/3", "14168 3", "14168 5/1", "14168 10"})
    EXPECT_TRUE(nummern.count(nr)) << nr;
  // Texts refer to written parcels.
  jet::TAdoTabelle text(v);
  text.TabellenName = "GST_TEXT";
  text.Oeffne();
  int texte = 0;
  for (text.Erste(); !text.Ende(); text.Naechste(), ++texte) {
    const auto& g = text.FeldNachName("GST");
    if (!g.IstNull()) EXPECT_TRUE(ids.count(g.AlsInteger())) << g.AlsInteger();
    EXPECT_EQ(GMTypVon(text.FeldNachName("Geometry").Wert().Daten()), 0xC9);
  }
  EXPECT_GT(texte, 0);
}

// From the window: yes replaces an earlier file by the template of the data's coordinate
// system (meridian 34 of the map sheets) once the first community is read; no appends,
// the keys continuing and the points of the common border written once.
TEST(FM0Lauf, YesReplacesTheFileByTheDataTemplateNoAppends) {
  testhilfen::TempOrdner t;
  const std::string datei = t / "DKM.mdb";
  testhilfen::SchreibeDatei(datei, "alt");
  Modell u;
  u.m->Batch = false;
  u.m->WaehleFormat(TFormat::DXFStiMBL);
  u.m->DoOrdnerDazu(kBasis + "/MBL");
  for (auto [antwort, kg] : {std::pair{TAntwort::Ja, "14168"}, {TAntwort::Nein, "14169"}}) {
    u.m->DoKGAnalyse(true);
    std::erase_if(u.m->KGListe, [&](const std::string& e) { return e.find(kg) == std::string::npos; });
    ASSERT_EQ(u.m->KGListe.size(), 1u);
    u.dialoge.antwort = antwort;
    u.dialoge.dateien = {datei};
    EXPECT_TRUE(u.m->StartParzella());
    EXPECT_TRUE(u.dialoge.fehler.empty()) << u.dialoge.fehler.back();
  }
  const auto je = ParzellenJeKG(datei);
  EXPECT_EQ(je.size(), 2u);
  jet::TAdoVerbindung v;
  v.Oeffne(datei);
  jet::TAdoTabelle cs(v);
  cs.TabellenName = "GCoordSystem";
  cs.Oeffne();
  EXPECT_EQ(cs.FeldNachName("EPSG").AlsInteger(), 31256) << "the template of meridian 34";
  std::set<std::int64_t> ids;
  jet::TAdoTabelle gst(v);
  gst.TabellenName = "GST";
  gst.Oeffne();
  for (gst.Erste(); !gst.Ende(); gst.Naechste()) EXPECT_TRUE(ids.insert(gst.FeldNachName("ID").AlsInteger()).second);
  jet::TAdoTabelle gp(v), index(v);
  gp.TabellenName = "GP";
  gp.Oeffne();
  index.TabellenName = "GP_INDX";
  index.Oeffne();
  EXPECT_GT(gp.Zeilen(), 0u);
  EXPECT_EQ(index.Zeilen(), gp.Zeilen()) << "one key per written point";
}
