#include "coords/Koordinatensystem.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>

#include "RunFakes.h"
#include "coords/uDsCoordinates.h"
#include "core/Fehler.h"

using namespace parzella;

TEST(Koordinaten, ProjConvertsGrazFromM31ToM34AndBack) {
  TKoordinatenUmrechnung u(TEPSGTabelle{}, "");
  double x = 160027.913, y = 216775.578;
  u.RechnePunkt(x, y, 31, false, 3, 34);
  EXPECT_NEAR(x, -67806.811, 0.001);
  EXPECT_NEAR(y, 215007.330, 0.001);
  u.RechnePunkt(x, y, 34, false, 3, 31);
  EXPECT_NEAR(x, 160027.913, 0.001);
  EXPECT_NEAR(y, 216775.578, 0.001);
}

TEST(Koordinaten, OwnFormulasAgreeWithProjAcrossTheStripsAndLambert) {
  TKoordinatenUmrechnung proj(TEPSGTabelle{}, "");
  double rho0 = 0;
  double groesste = 0;
  std::string wo;
  // A grid over Austria in each strip, converted to the other strips and to Lambert.
  for (std::int32_t s : {28, 31, 34})
    for (std::int32_t t : {28, 31, 34, 47}) {
      if (s == t) continue;
      for (double x = -100000; x <= 100000; x += 25000)
        for (double y = 150000; y <= 400000; y += 25000) {
          double xe = x, ye = y, xp = x, yp = y;
          RechneGaussKrueger(xe, ye, s, t, 6, rho0);
          proj.RechnePunkt(xp, yp, s, false, 6, t);
          const double d = std::hypot(xe - xp, ye - yp);
          if (d > groesste) {
            groesste = d;
            wo = std::to_string(s) + "->" + std::to_string(t) + " at " + std::to_string(x) + "," + std::to_string(y);
          }
        }
    }
  std::printf("largest difference own formulas / PROJ: %.4f m (%s)\n", groesste, wo.c_str());
  EXPECT_LT(groesste, 1.0) << wo;
}

TEST(Koordinaten, OwnFormulasKeepTheStripAndRoundTiesToEven) {
  double rho0 = 0;
  double x = 1234.56789, y = 5678.12345;
  RechneGaussKrueger(x, y, 34, 134, 2, rho0);  // the Bundesmeldenetz code is not applied here
  EXPECT_EQ(x, 1234.56789);
  EXPECT_EQ(rho0, 0.0);
  x = -67806.811;
  y = 215007.330;
  RechneGaussKrueger(x, y, 34, 31, 2, rho0);
  EXPECT_EQ(x, std::nearbyint(x * 100) / 100);
  EXPECT_GT(rho0, 0.0);
  // Graz back in its home strip, within the 0.1 m easting shift of the single-precision
  // strip meridian.
  EXPECT_NEAR(x, 160027.913, 0.15);
  EXPECT_NEAR(y, 216775.578, 0.01);
}

TEST(Koordinaten, CodesIdentifiersAndTheBundesmeldenetz) {
  TEPSGTabelle t;
  EXPECT_EQ(t.GetSRID(0), 31256);
  EXPECT_EQ(t.GetSRID(131), 31258);
  EXPECT_EQ(t.EPSGVonCode(25833), 25833);
  EXPECT_EQ(BMNVerschiebung(131), 450000.0);
  EXPECT_EQ(BMNVerschiebung(31), 0.0);
  TEinstellungen e;
  e.SRID_31 = 4711;
  EXPECT_EQ(TEPSGTabelle::AusEinstellungen(e).GetSRID(31), 4711);

  TKoordinatenUmrechnung u(TEPSGTabelle{}, "");
  double x = 1, y = 2;
  EXPECT_THROW(u.RechnePunkt(x, y, 1, false, 3, 34), EFehler);
  try {
    u.RechnePunkt(x, y, 1, false, 3, 34);
  } catch (const EFehler& f) {
    EXPECT_STREQ(f.what(), "Initialization of proj toolkit failed!");
  }
}

TEST(Koordinaten, GeographicDegreesOfTheSourceSystem) {
  TCoordinateTranslator t("");
  t.Open(31255, -1);
  double lon = 15.4395, lat = 47.0707;  // Graz
  t.CalcForward(lon, lat);
  t.CalcInverse(lon, lat);
  EXPECT_NEAR(lon, 15.4395, 1e-9);
  EXPECT_NEAR(lat, 47.0707, 1e-9);
}

TEST(Koordinaten, TargetCodeOfARun) {
  testhilfen::ModellUmgebung u;
  u.m->MeridianDaten = 34;
  u.m->SetUmbildungZiel();
  EXPECT_EQ(u.m->UmbildungZiel, 34);
  u.m->E.Umbildung = 31;
  u.m->SetUmbildungZiel();
  EXPECT_EQ(u.m->UmbildungZiel, 31);
  u.m->E.Umbildung = 0;
  u.m->E.Bundesmeldenetz = true;
  u.m->MeridianDaten = 31;
  u.m->SetUmbildungZiel();
  EXPECT_EQ(u.m->UmbildungZiel, 131);
  u.m->WaehleFormat(TFormat::DXFVA);
  u.m->Meridian = "28";
  u.m->SetUmbildungZiel();
  EXPECT_EQ(u.m->MeridianDaten, 28);
  EXPECT_EQ(u.m->UmbildungZiel, 128);
}

namespace {

// A translator from geographic MGI to geographic ETRS89 (longitude, latitude in degrees)
// and the same point through EPSG's own operation 1618 from PROJ's database.
void NachETRS89(double& lon, double& lat, const std::string& projOrdner = "") {
  TCoordinateTranslator t(projOrdner);
  t.Open(4312, 4258);
  t.TransformXY(lon, lat);
}

void MitEPSG1618(double& lon, double& lat) {
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  PJ* op = proj_create_from_database(ctx, "EPSG", "1618", PJ_CATEGORY_COORDINATE_OPERATION, 0, nullptr);
  ASSERT_NE(op, nullptr);
  const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(lat, lon, 0, 0));  // EPSG order: latitude first
  lat = c.v[0];
  lon = c.v[1];
  proj_destroy(op);
  proj_context_destroy(ctx);
}

// A small NTv2 grid over Austria with one constant shift (seconds; longitude positive
// west, as NTv2 counts it).
void SchreibeNTv2(const std::string& Pfad, float LatSek, float LonSekWest) {
  std::string b;
  auto text = [&](const char* k, const char* v) {
    b.append(k, 8);
    b.append(v, 8);
  };
  auto ganz = [&](const char* k, std::int32_t v) {
    b.append(k, 8);
    b.append(reinterpret_cast<const char*>(&v), 4);
    b.append(4, '\0');
  };
  auto zahl = [&](const char* k, double v) {
    b.append(k, 8);
    b.append(reinterpret_cast<const char*>(&v), 8);
  };
  ganz("NUM_OREC", 11);
  ganz("NUM_SREC", 11);
  ganz("NUM_FILE", 1);
  text("GS_TYPE ", "SECONDS ");
  text("VERSION ", "NTv2.0  ");
  text("SYSTEM_F", "MGI     ");
  text("SYSTEM_T", "ETRS89  ");
  zahl("MAJOR_F ", 6377397.155);
  zahl("MINOR_F ", 6356078.963);
  zahl("MAJOR_T ", 6378137.0);
  zahl("MINOR_T ", 6356752.314);
  text("SUB_NAME", "AT      ");
  text("PARENT  ", "NONE    ");
  text("CREATED ", "        ");
  text("UPDATED ", "        ");
  zahl("S_LAT   ", 46.0 * 3600);
  zahl("N_LAT   ", 49.5 * 3600);
  zahl("E_LONG  ", -17.5 * 3600);
  zahl("W_LONG  ", -9.0 * 3600);
  zahl("LAT_INC ", 1800);
  zahl("LONG_INC", 1800);
  const std::int32_t zeilen = 8, spalten = 18;
  ganz("GS_COUNT", zeilen * spalten);
  for (int i = 0; i < zeilen * spalten; ++i)
    for (float f : {LatSek, LonSekWest, 0.0f, 0.0f}) b.append(reinterpret_cast<const char*>(&f), 4);
  text("END     ", "        ");
  testhilfen::SchreibeDatei(Pfad, b);
}

}  // namespace

TEST(Koordinaten, WithoutAGridOneHelmertSetHoldsEverywhere) {
  TCoordinateTranslator t("");
  if (t.DatumsUebergang() != "Helmert EPSG:1618") GTEST_SKIP() << "an AT grid is installed: " << t.DatumsUebergang();
  TKoordinatenUmrechnung u(TEPSGTabelle{}, "");
  EXPECT_EQ(u.DatumsUebergangText(), "Datumsübergang MGI/ETRS89: Helmert EPSG:1618");

  // Inside Styria, at the west edge of the Styrian box and far outside it: EPSG:1618.
  for (auto [lon, lat] : {std::pair{15.4395, 47.0707}, {13.58, 47.2}, {16.3725, 48.2083}, {9.75, 47.25}}) {
    double l = lon, b = lat, le = lon, be = lat;
    NachETRS89(l, b);
    MitEPSG1618(le, be);
    EXPECT_NEAR(l, le, 1e-8) << lon << "," << lat;  // 1e-8 degrees: below a millimetre
    EXPECT_NEAR(b, be, 1e-8) << lon << "," << lat;
  }

  // Along a parallel across the west edge of the Styrian box (PROJ's own choice
  // switched near 13.577° there, in 15 m steps), from MGI Lambert to ETRS89 Lambert (the
  // same projection): the shift changes by well under a millimetre from step to step.
  TCoordinateTranslator geo("");
  geo.Open(31287, -1);
  double vorher[2] = {0, 0}, groesste = 0;
  for (int i = 0; i <= 250; ++i) {
    double x = 13.55 + i * 0.0002, y = 47.2;
    geo.CalcForward(x, y);
    double xe = x, ye = y;
    u.RechnePunkt(xe, ye, 47, false, 3, 3416);
    const double d[2] = {xe - x, ye - y};
    EXPECT_GT(std::hypot(d[0], d[1]), 50.0);  // a datum change took place
    if (i > 0) groesste = std::max(groesste, std::hypot(d[0] - vorher[0], d[1] - vorher[1]));
    vorher[0] = d[0];
    vorher[1] = d[1];
  }
  EXPECT_LT(groesste, 0.001);
}

TEST(Koordinaten, MGIToETRS89AndBack) {
  // Graz in M31 to UTM 33N (ETRS89) and back; and the other way round from ETRS89.
  TKoordinatenUmrechnung u(TEPSGTabelle{}, "");
  double x = 160027.913, y = 216775.578;
  u.RechnePunkt(x, y, 31, false, 3, 25833);
  EXPECT_NEAR(x, 533600, 1000);  // plausibly UTM: easting around 533 km, northing 5.21e6
  EXPECT_NEAR(y, 5213600, 1000);
  u.RechnePunkt(x, y, 25833, false, 3, 31);
  EXPECT_NEAR(x, 160027.913, 0.001);
  EXPECT_NEAR(y, 216775.578, 0.001);
  // ETRS89 Lambert -> MGI Lambert inverts MGI -> ETRS89.
  double a = 600000, b = 400000, c = a, d = b;
  u.RechnePunkt(a, b, 47, false, 3, 3416);
  u.RechnePunkt(a, b, 3416, false, 3, 47);
  EXPECT_NEAR(a, c, 0.001);
  EXPECT_NEAR(b, d, 0.001);
}

TEST(Koordinaten, TheBEVGridInTheProgramFolderIsUsed) {
  // A grid of one known shift stands in for the BEV's; PROJ's own database must still
  // be found beside the program folder's data.
  testhilfen::TempOrdner t;
  SchreibeNTv2(t / "AT_GIS_GRID_2021_09_28.gsb", 1.0f, -2.0f);
  TKoordinatenUmrechnung u(TEPSGTabelle{}, t.Pfad().string());
  EXPECT_EQ(u.DatumsUebergangText(), "Datumsübergang MGI/ETRS89: Gitter AT_GIS_GRID_2021_09_28.gsb");
  double lon = 15.0, lat = 47.5;
  NachETRS89(lon, lat, t.Pfad().string());
  EXPECT_NEAR(lon, 15.0 + 2.0 / 3600, 1e-9);
  EXPECT_NEAR(lat, 47.5 + 1.0 / 3600, 1e-9);
  // And projected systems go through it as well, both ways.
  double x = 160027.913, y = 216775.578;
  u.RechnePunkt(x, y, 31, false, 3, 25833);
  double xh = 160027.913, yh = 216775.578;
  TKoordinatenUmrechnung h(TEPSGTabelle{}, "");
  h.RechnePunkt(xh, yh, 31, false, 3, 25833);
  EXPECT_GT(std::hypot(x - xh, y - yh), 1.0);  // not the Helmert result
  u.RechnePunkt(x, y, 25833, false, 3, 31);
  EXPECT_NEAR(x, 160027.913, 0.001);
  EXPECT_NEAR(y, 216775.578, 0.001);
}
