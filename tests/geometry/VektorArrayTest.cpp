/*
 * Tests the vector network laid on the point array of NetzFixture. It covers counting duplicate
 * segments, moving end points onto passing lines and splitting there, cutting crossings, searching
 * by point and by area, and forming polygon rings, outlines, holes and arcs through Bilde into
 * f.polys. Most tests lay lines through the fixture and then read StrukturFlag, the Links/Rechts
 * ring numbers and LochIndex. Segmente turns the network into a set of coordinate segments, so
 * split results compare without regard to vector numbering or direction.
 */
#include "geometry/VektorArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "geometry/NetzFixture.h"

using namespace parzella;
using testhilfen::NetzFixture;

namespace {

// The network as a set of coordinate segments (each with its smaller end first).
std::set<std::vector<double>> Segmente(const NetzFixture& f) {
  // A set makes the comparison ignore the order of vector numbers, and equal segments collapse
  // into one entry.
  std::set<std::vector<double>> s;
  for (std::int32_t i = 1; i <= f.netz.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = f.netz.Item(i);
    const TPunktArrayPunkt& a = f.punkte.Item(v.Pkt1);
    const TPunktArrayPunkt& b = f.punkte.Item(v.Pkt2);
    std::vector<double> x{a.Rechts, a.Hoch, b.Rechts, b.Hoch};
    // Each segment is ordered by (Rechts, Hoch) pairs, so a vector from (10, 0) to (5, 0) is
    // stored as {5, 0, 10, 0}.
    if (std::make_pair(b.Rechts, b.Hoch) < std::make_pair(a.Rechts, a.Hoch)) x = {b.Rechts, b.Hoch, a.Rechts, a.Hoch};
    s.insert(x);
  }
  return s;
}

}  // namespace

TEST(TVektorArray, DuplicateSegmentsAreCounted) {
  NetzFixture f;
  const std::int32_t a = f.Pkt(0, 0), b = f.Pkt(1, 0);
  // For both kinds, the same segment laid twice and once reversed stays one vector, with all three
  // layings counted in Zaehler.
  for (std::uint8_t art : {0, 3}) {
    NetzFixture g;
    const std::int32_t p = g.Pkt(0, 0), q = g.Pkt(1, 0);
    g.netz.VektorEinbauenPkt(p, q, 0, art);
    g.netz.VektorEinbauenPkt(p, q, 0, art);
    g.netz.VektorEinbauenPkt(q, p, 0, art);
    ASSERT_EQ(g.netz.ArrayGr(), 1);
    EXPECT_EQ(g.netz.Item(1).Zaehler, 3);
    EXPECT_TRUE(g.netz.DidSnap());
  }
  // End points snapped together: nothing is stored.
  const std::int32_t c = f.Pkt(0.004, 0.003);
  // The offset (0.004, 0.003) lies 0.005 from (0, 0), which is inside the fixture's 0.01
  // tolerance, so the point array returns a's number.
  EXPECT_EQ(c, a);
  f.netz.VektorEinbauenPkt(a, c, 0, 3);
  EXPECT_EQ(f.netz.ArrayGr(), 0);
  f.netz.VektorEinbauenPkt(a, b, 0, 3);
  // SucheUnd matches the ordered ends: positive for the stored direction a to b, negative for b to
  // a.
  EXPECT_EQ(f.netz.SucheUnd(a, b), 1);
  EXPECT_EQ(f.netz.SucheUnd(b, a), -1);
}

TEST(TVektorArray, EndPointOnPassingLineIsMovedAndSplitsIt) {
  NetzFixture f;
  f.Linie(0, 0, 10, 0);
  // The lower end lies 0.004 off the horizontal line, inside the tolerance, so the end is expected
  // at (5, 0) with the horizontal line split there.
  f.Linie(5, 0.004, 5, 10);
  EXPECT_EQ(Segmente(f), (std::set<std::vector<double>>{{0, 0, 5, 0}, {5, 0, 10, 0}, {5, 0, 5, 10}}));
  const std::int32_t p = f.punkte.Suche(5, 0);
  ASSERT_GT(p, 0);
  // Flag 2 is the bit that 469 does not give a crossing (8). In the point-array test, 2 + 8 = 10
  // for kBitAufLinieGezogen plus kBitSchnittpunkt.
  EXPECT_EQ(f.punkte.Item(p).StrukturFlag, 2);
  EXPECT_TRUE(f.netz.DidSnap());
}

TEST(TVektorArray, NewLinePassingAnEndPointIsSplitThere) {
  NetzFixture f;
  // Here the end point exists first. The later horizontal line passes 0.003 from it and is split
  // at the point, which keeps its coordinate.
  f.Linie(5, 0.003, 5, 10);
  f.Linie(0, 0, 10, 0);
  EXPECT_EQ(Segmente(f),
            (std::set<std::vector<double>>{{0, 0, 5, 0.003}, {5, 0.003, 10, 0}, {5, 0.003, 5, 10}}));
  const std::int32_t q = f.punkte.Suche(5, 0.003);
  EXPECT_EQ(f.punkte.Item(q).StrukturFlag, 4);
  EXPECT_EQ(f.punkte.Item(q).Hoch, 0.003);  // not moved
}

TEST(TVektorArray, CrossingLinesAreCutAtTheirIntersection) {
  NetzFixture f;
  f.Linie(0, -5, 0, 5, 1);
  f.Linie(-5, 0, 5, 0, 1);
  // Each line is cut into two at (0, 0), which gives four vectors.
  EXPECT_EQ(f.netz.ArrayGr(), 4);
  const std::int32_t m = f.punkte.Suche(0, 0);
  ASSERT_GT(m, 0);
  EXPECT_EQ(f.punkte.Item(m).StrukturFlag, 8);
  f.netz.SucheOder(m);
  // SucheOder collects every vector with m as an end: the four halves.
  EXPECT_EQ(f.netz.ErgebnisAnzahl(), 4);
  // Without KannSchneiden nothing is cut.
  NetzFixture g(0.01, false);
  g.Linie(0, -5, 0, 5, 3);
  g.Linie(-5, 0, 5, 0, 3);
  EXPECT_EQ(g.netz.ArrayGr(), 2);
  g.netz.SetKannSchneiden(true);
  g.Linie(-5, 1, 5, 1, 3);
  // The earlier crossing at (0, 0) stays uncut. The vertical line gives two pieces, the third line
  // two, and the first horizontal one stays whole: 2 + 1 + 2 = 5.
  EXPECT_EQ(g.netz.ArrayGr(), 5);  // the vertical line was cut by the third one
}

TEST(TVektorArray, SearchesByPointAndArea) {
  NetzFixture f;
  f.netz.SetUserFlag(2);
  f.Linie(0, 0, 10, 0);
  f.netz.SetUserFlag(1);
  f.Linie(10, 0, 10, 10);
  f.Linie(20, 0, 30, 0);
  const std::int32_t p = f.punkte.Suche(10, 0);
  f.netz.SucheOder(p);
  ASSERT_EQ(f.netz.ErgebnisAnzahl(), 2);
  EXPECT_EQ(f.netz.GetErgebnisItem(1), 2);  // Pkt1 = p first
  EXPECT_EQ(f.netz.GetErgebnisItem(2), 1);
  // Only vector 1 was laid with UserFlag 2. With the filter threshold 1, only vector 1 is left.
  f.netz.FilterErgebnisMengeUserFlagGroesser(1);
  ASSERT_EQ(f.netz.ErgebnisAnzahl(), 1);
  EXPECT_EQ(f.netz.GetErgebnisItem(1), 1);

  // The box from easting 9 to 21 and northing -1 to 1 overlaps all three vectors.
  f.netz.SucheBereich(9, 21, -1, 1);
  ASSERT_EQ(f.netz.BereichAnzahl(), 3);
  EXPECT_EQ(f.netz.GetErgebnisItemSucheBereich(1), 1);  // easting order of RechtsMin
  EXPECT_EQ(f.netz.GetErgebnisItemSucheBereich(2), 2);
  EXPECT_EQ(f.netz.GetErgebnisItemSucheBereich(3), 3);
  // A position past BereichAnzahl gives 0.
  EXPECT_EQ(f.netz.GetErgebnisItemSucheBereich(4), 0);
  // The open search collects what is inserted after it.
  const std::int32_t a = f.Pkt(15, -0.5), b = f.Pkt(15, 0.5);
  f.netz.VektorEinbauenPkt(a, b, 0, 0);
  // The vertical segment at easting 15 lies inside the box still open from SucheBereich, so it
  // joins that result.
  EXPECT_EQ(f.netz.BereichAnzahl(), 4);
}

TEST(TVektorArray, UnitSquareGivesAFaceAndItsOutline) {
  NetzFixture f;
  f.Quadrat(0, 0, 1);
  f.Bilde();
  // The two rings are the unit face and the outline around it.
  ASSERT_EQ(f.polys.ArrayGr(), 2);
  // The square was drawn counterclockwise, so the first vector's right side, traced
  // first, is the outside.
  const TPolyArrayPoly& aussen = f.polys.Item(1);
  const TPolyArrayPoly& flaeche = f.polys.Item(2);
  EXPECT_EQ(flaeche.LochIndex, 0);
  EXPECT_DOUBLE_EQ(flaeche.Flaeche, 1);
  // The outline is marked PolyLoch and has no mother ring (-1).
  EXPECT_EQ(aussen.LochIndex, PolyLoch);
  EXPECT_EQ(aussen.MutterIndex, -1);
  EXPECT_DOUBLE_EQ(aussen.Flaeche, 1);
  EXPECT_EQ(f.polys.Fehler(), 0);
  EXPECT_TRUE(f.polys.IstBereinigt());
  // Every side has the outline 1 on its right and the face 2 on its left, and StrukturFlag is back
  // at 0 after the tracing.
  for (std::int32_t i = 1; i <= 4; ++i) {
    const TVektorArrayVektor& v = f.netz.Item(i);
    EXPECT_EQ(v.Rechts, 1);
    EXPECT_EQ(v.Links, 2);
    EXPECT_EQ(v.StrukturFlag, 0);
  }
  EXPECT_EQ(f.polys.Suche(0.5, 0.5, false), 2);
  f.netz.BereinigeLinksRechts();
  // After BereinigeLinksRechts, one side of every square vector holds 0.
  for (std::int32_t i = 1; i <= 4; ++i) EXPECT_EQ(std::min(f.netz.Item(i).Links, f.netz.Item(i).Rechts), 0);
}

TEST(TVektorArray, DanglingSegmentIsRemovedOrReported) {
  for (std::uint8_t fliegende : {0, 1, 2}) {
    NetzFixture f;
    f.Quadrat(0, 0, 10);
    // The two segments run from a corner into the square and end inside it, so neither closes a
    // ring.
    f.Linie(0, 0, 3, 3);  // into the square from a corner
    f.Linie(3, 3, 4, 5);  // and on, a chain of two
    f.Bilde(true, fliegende);
    // Mode 2 removes the whole chain: both vectors get StrukturFlag -1, share the group -2 in
    // Links, and leave the square's face whole at 100.
    if (fliegende == 2) {
      EXPECT_EQ(f.polys.Fehler(), 0);
      ASSERT_EQ(f.polys.ArrayGr(), 2);
      EXPECT_DOUBLE_EQ(f.polys.Item(1).Flaeche, 100);
      EXPECT_EQ(f.netz.Item(5).StrukturFlag, -1);
      EXPECT_EQ(f.netz.Item(6).StrukturFlag, -1);
      EXPECT_EQ(f.netz.Item(5).Links, -2);  // one group for the whole chain
      EXPECT_EQ(f.netz.Item(6).Links, -2);
    } else if (fliegende == 1) {
      // Only the end segment goes; the remaining stub still breaks the face.
      EXPECT_EQ(f.netz.Item(6).StrukturFlag, -1);
      EXPECT_NE(f.netz.Item(5).StrukturFlag, -1);
      EXPECT_EQ(f.polys.Fehler(), 1);
    } else {
      // Mode 0 keeps the chain and reports a fault. At least one ring carries the open-end or
      // both-sided fault code.
      EXPECT_EQ(f.polys.Fehler(), 1);
      bool fehler = false;
      for (std::int32_t i = 1; i <= f.polys.ArrayGr(); ++i) {
        const std::int32_t l = f.polys.Item(i).LochIndex;
        fehler = fehler || l == PolyFehlerOffenesEnde || l == PolyFehlerBeidseitig;
      }
      EXPECT_TRUE(fehler);
    }
  }
}

TEST(TVektorArray, NestedSquaresBecomeAPolygonWithAHole) {
  NetzFixture f;
  f.Quadrat(0, 0, 10);
  f.Quadrat(4, 4, 2);
  f.Bilde();
  std::int32_t gross = 0, klein = 0, loch = 0;
  for (std::int32_t i = 1; i <= f.polys.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = f.polys.Item(i);
    // The rings are told apart by their largest easting (10 or 6) and by LochIndex: faces have
    // LochIndex ≥ 0, the hole is PolyLoch.
    if (p.LochIndex >= 0 && p.RechtsMax == 10) gross = i;
    if (p.LochIndex >= 0 && p.RechtsMax == 6) klein = i;
    if (p.LochIndex == PolyLoch && p.RechtsMax == 6) loch = i;
  }
  ASSERT_GT(gross, 0);
  ASSERT_GT(klein, 0);
  ASSERT_GT(loch, 0);
  EXPECT_EQ(f.polys.Item(gross).LochIndex, loch);
  EXPECT_EQ(f.polys.Item(loch).MutterIndex, gross);
  // The big face excludes its hole: 100 - 4 = 96.
  EXPECT_DOUBLE_EQ(f.polys.Item(gross).Flaeche, 96);
  EXPECT_DOUBLE_EQ(f.polys.Item(klein).Flaeche, 4);
  EXPECT_EQ(f.polys.Suche(5, 5, false), klein);
  EXPECT_EQ(f.polys.Suche(1, 5, false), gross);
  f.netz.BereinigeLinksRechts();
  for (std::int32_t i = 1; i <= f.netz.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = f.netz.Item(i);
    // Only the inner square has a point with easting from 4 to 6 and northing at least 4, so only
    // its vectors are checked.
    if (f.punkte.Item(v.Pkt1).Rechts >= 4 && f.punkte.Item(v.Pkt1).Rechts <= 6 &&
        f.punkte.Item(v.Pkt1).Hoch >= 4) {
      EXPECT_EQ(std::min(v.Links, v.Rechts), gross) << i;
      EXPECT_EQ(std::max(v.Links, v.Rechts), klein) << i;
    }
  }
}

TEST(TVektorArray, CircleIslandHasTheTrueArea) {
  NetzFixture f;
  f.Quadrat(0, 0, 100);
  f.Kreis(50, 50, 10, 12);
  f.Bilde();
  double kreis = 0, rest = 0;
  for (std::int32_t i : f.Flaechen()) {
    const TPolyArrayPoly& p = f.polys.Item(i);
    // The circle reaches easting 60 at most, so RechtsMax < 61 picks its face.
    if (p.RechtsMax < 61) kreis = p.Flaeche;
    else rest = p.Flaeche;
    EXPECT_EQ(p.LochIndex >= 0, true);
  }
  // Meeting π·10² within 1e-9 means the arc enters the area. Any inscribed chord polygon would
  // fall short of π·r².
  EXPECT_NEAR(kreis, std::numbers::pi * 100, 1e-9);
  EXPECT_NEAR(rest, 10000 - std::numbers::pi * 100, 1e-9);
}

TEST(TVektorArray, ArcSplitIntoConnectedPartsGetsOwnRecords) {
  NetzFixture f;
  // One arc record for a half circle whose middle chord is missing: two parts.
  TBogenTabEintrag b;
  b.Radius = 10;
  b.Normal = 1;
  b.Bereinigt = false;
  f.netz.BogenTab().Insert(b);
  auto pkt = [](int i) {
    const double w = std::numbers::pi * i / 6;
    return std::make_pair(10 * std::cos(w), 10 * std::sin(w));
  };
  // Five of the six chords of the half circle are laid. The chord from 60° to 90° (i = 2 to 3) is
  // left out, which leaves one run of two chords and one run of three.
  for (int i : {0, 1, 3, 4, 5}) {
    const auto a = pkt(i), e = pkt(i + 1);
    f.Linie(a.first, a.second, e.first, e.second, 0, 1);
  }
  f.Bilde();
  // The original record plus one new record for each connected part gives three.
  ASSERT_EQ(f.netz.BogenTab().NumItems(), 3);
  EXPECT_EQ(f.netz.Item(1).BogenIndex, 2);
  EXPECT_EQ(f.netz.Item(2).BogenIndex, 2);
  EXPECT_EQ(f.netz.Item(3).BogenIndex, 3);
  EXPECT_EQ(f.netz.Item(5).BogenIndex, 3);
  EXPECT_TRUE(f.netz.BogenTab().Item(2).Bereinigt);
  // The part spans 60°, which is not more than π.
  EXPECT_FALSE(f.netz.BogenTab().Item(2).GreaterThanPi);
}

TEST(TVektorArray, RingThroughAPointTwiceIsSplitForOpenGIS) {
  for (bool openGIS : {false, true}) {
    NetzFixture f;
    f.Quadrat(0, 0, 1);
    // The two outlines touch only at the corner (1, 1), so the combined outer ring passes that
    // point twice.
    f.Quadrat(1, 1, 1);  // touches the first at (1, 1)
    f.Bilde(openGIS);
    std::int32_t aussen = 0;
    for (std::int32_t i = 1; i <= f.polys.ArrayGr(); ++i)
      if (f.polys.Item(i).LochIndex == PolyLoch) ++aussen;
    EXPECT_EQ(f.Flaechen().size(), 2u);
    // With openGIS set, the outer ring is split at the shared corner into two outlines.
    EXPECT_EQ(aussen, openGIS ? 2 : 1) << openGIS;
    EXPECT_EQ(f.polys.Fehler(), 0);
  }
}

TEST(TVektorArray, SelfCrossingRingIsAFault) {
  NetzFixture f(0.01, false);  // no intersection: the crossing stays without a node
  // The path (0,0)-(10,10)-(10,0)-(0,10) crosses itself at (5, 5). Without cutting, no node is
  // placed there.
  f.Zug({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0);
  f.Bilde(true, 0, true);
  EXPECT_EQ(f.polys.Fehler(), 1);
  std::int32_t beidseitig = 0;
  for (std::int32_t i = 1; i <= f.polys.ArrayGr(); ++i)
    if (f.polys.Item(i).LochIndex == PolyFehlerBeidseitig) ++beidseitig;
  EXPECT_GT(beidseitig, 0);
}

TEST(TVektorArray, SelectedClassesAreTracedWithoutReset) {
  // As the area formation does it: only vectors of a class take part, sides start at -1.
  NetzFixture f;
  f.netz.SetUserFlag(2);
  f.Quadrat(0, 0, 10);
  f.netz.SetUserFlag(1);
  f.Linie(5, 0, 5, 10);  // splits the square for class 1 only
  for (std::int32_t schwelle : {2, 1}) {
    for (std::int32_t i = 1; i <= f.netz.ArrayGr(); ++i) {
      TVektorArrayVektor v = f.netz.Item(i);
      // Vectors below the threshold are left out with StrukturFlag -1. The rest get 3.
      v.StrukturFlag = v.UserFlag >= schwelle ? 3 : -1;
      v.Links = v.Rechts = -1;
      f.netz.SetItem(v, i);
    }
    TPolyArray polys(10);
    f.netz.BildePolygon(&polys, false, false, true, 0, true);
    EXPECT_EQ(polys.Fehler(), 0);
    std::int32_t flaechen = 0;
    for (std::int32_t i = 1; i <= polys.ArrayGr(); ++i) flaechen += polys.Item(i).LochIndex >= 0;
    // With threshold 2 only the square takes part, which gives one face. With threshold 1 the
    // dividing line splits it into two.
    EXPECT_EQ(flaechen, schwelle == 2 ? 1 : 2);
    // The local ring array is detached from the fixture's point array and arc table before it goes
    // out of scope.
    polys.SetPunktArray(nullptr);
    polys.SetBogenTab(nullptr);
  }
}

// Once the rings are formed the network may be given back: the array is empty and
// searches find nothing, the arcs the rings refer to stay, and a network laid anew
// forms as the first did.
TEST(TVektorArray, NetworkGivenBackKeepsTheArcs) {
  NetzFixture f;
  f.Quadrat(0, 0, 100);
  f.Kreis(50, 50, 10, 12);
  f.Bilde();
  const std::int32_t boegen = f.netz.BogenTab().NumItems();
  const std::int32_t ringe = f.polys.ArrayGr();
  ASSERT_GT(boegen, 0);
  f.netz.NetzFreigeben();
  EXPECT_EQ(f.netz.ArrayGr(), 0);
  EXPECT_EQ(f.netz.BogenTab().NumItems(), boegen);
  f.netz.SucheOder(1);
  EXPECT_EQ(f.netz.ErgebnisAnzahl(), 0);
  f.netz.SucheBereich(-1, 101, -1, 101);
  EXPECT_EQ(f.netz.BereichAnzahl(), 0);

  f.Quadrat(0, 0, 100);
  f.Bilde();
  // The circle's face and the hole it cut in the square's face are no longer formed.
  EXPECT_EQ(f.polys.ArrayGr(), ringe - 2);  // without the circle: no island, no hole
  EXPECT_EQ(f.Flaechen().size(), 1u);
}
