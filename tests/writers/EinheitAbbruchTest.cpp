// Every target keeps a counted community when a later community of the run cannot be
// read: what the failed unit began is dropped, and only that.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "RunFakes.h"
#include "TestHilfen.h"
#include "platform/DbfTabelle.h"
#include "writers/shape/ShapeSchreiben.h"
#include "writers/spatial/SpatialSchreiben.h"
#include "writers/sqlserver/SQLServerSchreiben.h"

using namespace parzella;
namespace fs = std::filesystem;

namespace {

// Lines of a data file naming the community (UTF-16 files by their ASCII bytes).
int ZeilenMit(const std::string& Datei, const std::string& KG) {
  // A UTF-16LE file (BOM FF FE) is narrowed by keeping every second byte from index 2, the low
  // byte of each unit, which is enough to find an ASCII community number.
  std::string text = testhilfen::LeseDatei(Datei);
  if (text.rfind("\xFF\xFE", 0) == 0) {
    std::string schmal;
    for (std::size_t i = 2; i < text.size(); i += 2) schmal += text[i];
    text = schmal;
  }
  int n = 0;
  // Splits on '\n' and counts lines that contain the community number anywhere, so a final line
  // without a newline is counted too.
  for (std::size_t a = 0; a < text.size();) {
    std::size_t e = text.find('\n', a);
    if (e == std::string::npos) e = text.size();
    if (text.substr(a, e - a).find(KG) != std::string::npos) ++n;
    a = e + 1;
  }
  return n;
}

// Runs all communities of the basis delivery into the given target with 14169 failing; the run
// must throw EEingabeFehler, and the output is checked only afterwards.
template <class Schreiber>
void LaufeMitKaputterZweiterKG(TZiel Ziel, const std::function<void(THauptModell&, const fs::path&)>& Ausgabe,
                               const std::function<void(const fs::path&)>& Pruefe) {
  testhilfen::TempOrdner t;
  testhilfen::LaufMitKaputterKG u(Ziel, std::type_identity<Schreiber>{});
  u.m->WaehleFormat(TFormat::DXFStiKG);
  u.m->DoOrdnerDazu(std::string(PARZELLA_TEST_DATA) + "/dkm/basis/KG");
  u.m->DoKGAnalyse(true);
  // Marks the second community as the one that cannot be read, so 14168 is already counted when
  // the failure comes.
  u.stufen->kaputt = "14169";
  Ausgabe(*u.m, t.Pfad());
  EXPECT_THROW(u.m->DoParzella(*u.m->AlleKGzuKGAuswahl()), EEingabeFehler);
  Pruefe(t.Pfad());
}

}  // namespace

TEST(EinheitAbbruch, ShapefilesKeepTheCommunityBefore) {
  LaufeMitKaputterZweiterKG<TShapeSchreiber>(
      TZiel::Shape, [](THauptModell& m, const fs::path& t) { m.ShapeOrdner = (t / "shp").string() + "/"; },
      [](const fs::path& t) {
        TDbfTabelle gst((t / "shp/gst.dbf").string());
        EXPECT_GT(gst.AnzahlSaetze(), 20);
        // Every record of the parcel table must come from 14168, none from the failed unit.
        for (std::int32_t i = 1; i <= gst.AnzahlSaetze(); ++i) EXPECT_EQ(gst.Text(i, "KG"), "14168") << i;
      });
}

TEST(EinheitAbbruch, LoadFilesKeepTheCommunityBefore) {
  auto pruefe = [](const fs::path& t) {
    EXPECT_GT(ZeilenMit(t / "aus/GST_ATT.TXT", "14168"), 20);
    // The failed unit left no line in the load file, while more than 20 lines of 14168 remain.
    EXPECT_EQ(ZeilenMit(t / "aus/GST_ATT.TXT", "14169"), 0);
  };
  auto ordner = [](const char* Art) {
    return [Art](THauptModell& m, const fs::path& t) {
      fs::create_directories(t / "aus");
      (std::string(Art) == "sdo" ? m.SpatialOrdner : m.SQLServerOrdner) = std::string(t / "aus") + "/";
    };
  };
  {
    SCOPED_TRACE("Spatial");
    LaufeMitKaputterZweiterKG<TSpatialSchreiber>(TZiel::Spatial, ordner("sdo"), pruefe);
  }
  {
    SCOPED_TRACE("SQL Server");
    LaufeMitKaputterZweiterKG<TSQLServerSchreiber>(TZiel::SQLServer, ordner("sql"), pruefe);
  }
}
