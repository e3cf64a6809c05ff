// The generated delivery (meridian 34) written once as delivered, once converted to
// M31 and once in the Bundesmeldenetz form: every boundary point and parcel-number
// position agrees with PROJ's own transformation between the EPSG systems.
#include <gtest/gtest.h>
#include <proj.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "TestHilfen.h"

using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

namespace {

// The folder of map-sheet DXF files that every run of the default mode reads through its PFAD
// line.
const std::string kMBL = std::string(PARZELLA_TEST_DATA) + "/dkm/basis/MBL";

// Every vertex of a shapefile (points, polylines, polygons), in record order.
std::vector<std::pair<double, double>> Punkte(const std::string& Shp) {
  // Shapefile main files start with a 100-byte header, so the walk begins at offset 100; each
  // record then has an 8-byte header followed by its content, whose first four bytes give the
  // shape type.
  const std::string d = LeseDatei(Shp);
  auto i32 = [&](std::size_t p) {
    std::int32_t v;
    std::memcpy(&v, &d[p], 4);
    return v;
  };
  auto dbl = [&](std::size_t p) {
    double v;
    std::memcpy(&v, &d[p], 8);
    return v;
  };
  std::vector<std::pair<double, double>> r;
  std::size_t p = 100;
  while (p + 12 <= d.size()) {
    // The content length is stored big-endian in 16-bit words; its low two bytes are combined and
    // doubled to get bytes, so a length of 28 words gives 56 bytes.
    const std::size_t laenge = 2 * ((std::size_t(std::uint8_t(d[p + 6])) << 8) | std::uint8_t(d[p + 7]));
    const std::size_t c = p + 8;
    // Type 1 is a point, with x and y as the two doubles after the type.
    if (i32(c) == 1) {
      r.emplace_back(dbl(c + 4), dbl(c + 12));
    } else {
      // For polylines and polygons, a 32-byte bounding box follows the type. The part count is at
      // +36 and the point count at +40, and the points start after the part index array. With one
      // part, the first point is at c + 48.
      const std::size_t teile = static_cast<std::size_t>(i32(c + 36)), n = static_cast<std::size_t>(i32(c + 40));
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t q = c + 44 + 4 * teile + 16 * k;
        r.emplace_back(dbl(q), dbl(q + 8));
      }
    }
    // The next record starts right after this content; c already skips the 8-byte record header.
    p = c + laenge;
  }
  return r;
}

// The control script is written with CRLF line endings. The CLI runs inside the temp folder with
// its own registry file and is stopped by timeout after 120 seconds. Its console output goes to
// Name.out, and the result is the exit code, or -1 when the process did not exit normally.
int LaufStatus(const TempOrdner& t, const std::string& Name, const std::string& Param,
               const std::string& Modus = "DXF\r\nPFAD\t" + kMBL) {
  SchreibeDatei(t / (Name + ".txt"), "MODUS\t" + Modus + "\r\nKGANALYSE\r\n" + Param + "SHAPEPFAD\t" + (t / Name) +
                                         "\r\nTOPO\tSHAPE\r\nPROTOKOLL\t" + (t / (Name + "p.txt")) + "\r\n");
  const std::string cmd = "cd '" + t.Pfad().string() + "' && PARZELLA_REGISTRY='" + (t / (Name + ".ini")) +
                          "' timeout 120 '" PARZELLA_BIN_DIR "/parzella-cli' " + Name + ".txt >" + Name +
                          ".out 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Returns the shapefile folder of the run and shows the console output if the run failed.
std::string Lauf(const TempOrdner& t, const std::string& Name, const std::string& Param) {
  EXPECT_EQ(LaufStatus(t, Name, Param), 0) << LeseDatei(t / (Name + ".out"));
  return t / Name;
}

TEST(Umbildung, ConvertedOutputAgreesWithProj) {
  TempOrdner t;
  const std::string m34 = Lauf(t, "m34", "");
  const std::string m31 = Lauf(t, "m31", "PARAM\tUMBILDUNG\t31\r\n");
  // The own formulas round to the decimals asked for and stay within a decimetre of
  // PROJ's transverse Mercator.
  const std::string eigen = Lauf(t, "eigen", "PARAM\tUMBILDUNG\t31\r\nPARAM\tUMBILDUNGAP\tTRUE\r\nPARAM\tUMBILDUNGKOMMA\t3\r\n");
  const std::string bmn = Lauf(t, "bmn", "PARAM\tBUNDESMELDENETZ\tTRUE\r\n");

  PJ_CONTEXT* ctx = proj_context_create();
  // proj_normalize_for_visualization puts the axes in easting, northing order, so x and y match
  // the shapefile order; both PJ objects are destroyed at the end.
  PJ* roh = proj_create_crs_to_crs(ctx, "EPSG:31256", "EPSG:31255", nullptr);
  ASSERT_NE(roh, nullptr);
  PJ* pj = proj_normalize_for_visualization(ctx, roh);
  // The political communities are the run-wide set, converted at the end of the run.
  for (const char* ebene : {"gp", "gst_text", "gst_symb", "kg", "gst", "nutz_fl", "pg"}) {
    SCOPED_TRACE(ebene);
    const auto a = Punkte(m34 + "/" + ebene + ".shp");
    const auto b = Punkte(m31 + "/" + ebene + ".shp");
    const auto e = Punkte(eigen + "/" + ebene + ".shp");
    const auto c = Punkte(bmn + "/" + ebene + ".shp");
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), e.size());
    ASSERT_EQ(a.size(), c.size());
    // The four runs must write their vertices in the same record order, because index i is
    // compared across all of them.
    for (std::size_t i = 0; i < a.size(); ++i) {
      const PJ_COORD r = proj_trans(pj, PJ_FWD, proj_coord(a[i].first, a[i].second, 0, 0));
      ASSERT_NEAR(b[i].first, r.xy.x, 1e-6) << i;
      ASSERT_NEAR(b[i].second, r.xy.y, 1e-6) << i;
      ASSERT_GT(std::abs(b[i].first - a[i].first), 1000.0) << "the strips lie far apart";
      ASSERT_NEAR(e[i].first, r.xy.x, 0.15) << i;
      ASSERT_NEAR(e[i].second, r.xy.y, 0.15) << i;
      // Three decimals asked for: the easting times 1000 must be a whole number.
      ASSERT_NEAR(e[i].first * 1000, std::round(e[i].first * 1000), 1e-6) << i;
      // Exact equality: the Bundesmeldenetz form only adds 750000 to the easting and leaves the
      // northing as it is.
      ASSERT_EQ(c[i].first, a[i].first + 750000.0) << i;
      ASSERT_EQ(c[i].second, a[i].second) << i;
    }
  }
  proj_destroy(pj);
  proj_destroy(roh);
  proj_context_destroy(ctx);
}

// Community drawings do not tell their strip: a conversion would start from nowhere.
TEST(Umbildung, UnknownMeridianRefusesTheConversion) {
  // Mode DXF_KG reads the community drawings, which give no meridian.
  const std::string kg = "DXF_KG\r\nPFAD\t" + std::string(PARZELLA_TEST_DATA) + "/dkm/basis/KG";
  const std::pair<const char*, const char*> faelle[] = {
      {"PARAM\tUMBILDUNG\t31\r\nPARAM\tUMBILDUNGAP\tTRUE\r\n", "Umbildung nicht möglich: der Meridian der Daten ist unbekannt."},
      {"PARAM\tBUNDESMELDENETZ\tTRUE\r\n", "Umrechnung BMN nicht möglich: der Meridian der Daten ist unbekannt."},
  };
  for (const auto& [param, meldung] : faelle) {
    SCOPED_TRACE(meldung);
    TempOrdner t;
    // The run must fail, and its console output must name why.
    EXPECT_NE(LaufStatus(t, "kg", param, kg), 0);
    EXPECT_NE(LeseDatei(t / "kg.out").find(meldung), std::string::npos) << LeseDatei(t / "kg.out");
  }
}

}  // namespace
