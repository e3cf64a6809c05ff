#include "readers/DXFLinien.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestHilfen.h"
#include "core/Fehler.h"

using namespace parzella;

namespace {

struct Aufzeichnung : TLinienZiel {
  struct Punkt {
    std::int32_t bogen;
    bool neu;
    std::string layer;
    double r, h;
  };
  std::vector<Punkt> punkte;
  std::vector<std::tuple<double, double, double, double>> boegen;
  double grenze = 1e9;  // IstImKG: eastings below it
  std::int32_t NeuerBogen(double Radius, double Winkel, double R, double H) override {
    boegen.emplace_back(Radius, Winkel, R, H);
    return static_cast<std::int32_t>(boegen.size());
  }
  void NeuerLinienpunkt(std::int32_t b, bool n, const std::string& l, double r, double h) override {
    punkte.push_back({b, n, l, r, h});
  }
  bool IstImKG(double r, double) override { return r < grenze; }
};

// Reads a drawing fragment "  0\nNAME\n..." with the given entity reader.
template <class F>
Aufzeichnung Lies(const std::string& dxf, F leser, bool* ok = nullptr) {
  testhilfen::TempOrdner t;
  testhilfen::SchreibeDatei(t / "e.dxf", dxf + "  0\nEOF\n");
  TDXFPaarLeser l(t / "e.dxf", false, '.');
  l.LesePaar();
  Aufzeichnung a;
  TLinienOptionen o;
  std::string layer = "0";
  const bool r = leser(l, a, o, layer);
  if (ok) *ok = r;
  EXPECT_EQ(l.Wert, "EOF");
  return a;
}

}  // namespace

TEST(DXFLinien, ClosedPolylinePassesItsFirstVertexAgain) {
  bool ok = false;
  auto a = Lies("  0\nLWPOLYLINE\n  8\nGG\n 70\n1\n 10\n0\n 20\n0\n 10\n10\n 20\n0\n 10\n10\n 20\n10\n",
                [](auto& l, auto& z, auto& o, auto& la) { return LeseLWPOLYLINE(l, z, o, la); }, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(a.punkte.size(), 4u);
  EXPECT_TRUE(a.punkte[0].neu);
  EXPECT_FALSE(a.punkte[1].neu);
  EXPECT_EQ(a.punkte[3].r, 0);
  EXPECT_EQ(a.punkte[3].h, 0);
  EXPECT_EQ(a.punkte[2].layer, "GG");
}

TEST(DXFLinien, HalfCircleBulgeGivesElevenChordPoints) {
  auto a = Lies("  0\nPOLYLINE\n  8\nNG\n 66\n1\n  0\nVERTEX\n  8\nX\n 10\n0\n 20\n0\n 42\n1\n  0\nVERTEX\n 10\n2\n 20\n0\n  0\nSEQEND\n",
                [](auto& l, auto& z, auto& o, auto& la) { return LesePOLYLINE(l, z, o, la); });
  ASSERT_EQ(a.boegen.size(), 1u);
  EXPECT_NEAR(std::get<1>(a.boegen[0]), 180.0, 1e-9);
  ASSERT_EQ(a.punkte.size(), 13u);  // start, 11 chord points, end
  for (std::size_t i = 0; i + 1 < a.punkte.size(); ++i) EXPECT_EQ(a.punkte[i].bogen, 1);
  EXPECT_EQ(a.punkte.back().bogen, 0);
  EXPECT_EQ(a.punkte[0].layer, "NG");
  // 15 degrees apart on the unit circle about (1,0), counterclockwise from the west point.
  EXPECT_NEAR(a.punkte[1].r, 1 - std::cos(15 * M_PI / 180), 1e-9);
  EXPECT_NEAR(a.punkte[1].h, -std::sin(15 * M_PI / 180), 1e-9);
}

TEST(DXFLinien, FaultyPolylinesAndCircles) {
  bool ok = true;
  auto a = Lies("  0\nPOLYLINE\n  8\nGG\n  0\nVERTEX\n 10\n5\n 20\n5\n  0\nSEQEND\n",
                [](auto& l, auto& z, auto& o, auto& la) { return LesePOLYLINE(l, z, o, la); }, &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(a.punkte.empty());

  auto c = Lies("  0\nCIRCLE\n  8\nHG\n 10\n100\n 20\n100\n 40\n2\n",
                [](auto& l, auto& z, auto& o, auto& la) { LeseCIRCLE(l, z, o, la); return true; });
  EXPECT_EQ(c.boegen.size(), 2u);
  EXPECT_EQ(c.punkte.front().r, 102);
  EXPECT_EQ(c.punkte.back().r, 102);
  EXPECT_EQ(c.punkte.back().bogen, 0);

  auto d = Lies("  0\nLINE\n  8\nKG\n 10\n1\n 20\n2\n 11\n3\n 21\n4\n",
                [](auto& l, auto& z, auto& o, auto& la) { LeseLINE(l, z, o, la); return true; });
  ASSERT_EQ(d.punkte.size(), 2u);
  EXPECT_TRUE(d.punkte[0].neu);
  EXPECT_EQ(d.punkte[1].h, 4);
}

// A bulge of nearly a full turn between close vertices describes a circle far larger
// than any map; its chords would leave the coordinate range (and fill memory with
// points), so the drawing is refused at that line.
TEST(DXFLinien, ArcRunningOutOfTheCoordinateRangeIsDamage) {
  testhilfen::TempOrdner t;
  testhilfen::SchreibeDatei(t / "e.dxf",
                            "  0\nLWPOLYLINE\n  8\nGG\n 10\n0\n 20\n0\n 42\n1e12\n 10\n1\n 20\n0\n  0\nEOF\n");
  TDXFPaarLeser l(t / "e.dxf", false, '.');
  l.LesePaar();
  Aufzeichnung a;
  TLinienOptionen o;
  std::string layer = "0";
  try {
    LeseLWPOLYLINE(l, a, o, layer);
    FAIL() << "no error";
  } catch (const EEingabeFehler& e) {
    EXPECT_NE(std::string(e.what()).find("e.dxf, Zeile"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Koordinatenbereich"), std::string::npos) << e.what();
  }
  EXPECT_LT(a.punkte.size(), 10u);
}
