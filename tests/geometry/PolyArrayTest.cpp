#include "geometry/PolyArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <tuple>

#include "geometry/Geometrie.h"
#include "geometry/GeometrieFixture.h"

using namespace parzella;
using testhilfen::Ecke;
using testhilfen::PolyFixture;

namespace {
constexpr double kPi = std::numbers::pi;
}

TEST(TPolyArray, AreaSignFollowsOrientation) {
  PolyFixture f;
  const std::int32_t cw = f.Ring(PolyFixture::Quadrat(0, 0, 1, true));
  const std::int32_t ccw = f.Ring(PolyFixture::Quadrat(5, 5, 1, false));
  const TPolyArrayPoly& a = f.polys.Item(cw);
  const TPolyArrayPoly& b = f.polys.Item(ccw);
  EXPECT_EQ(f.polys.BerechneFlaecheDrehung(a.Anfang, a.Ende, true), -1.0);
  EXPECT_EQ(f.polys.BerechneFlaeche(a.Anfang, a.Ende, true), 1.0);
  EXPECT_EQ(f.polys.BerechneFlaecheDrehung(b.Anfang, b.Ende, false), 1.0);
}

TEST(TPolyArray, AreaWithTrueArcSegments) {
  PolyFixture f;
  // Half disc: the round side one arc run from (1, 0) counterclockwise to (-1, 0) over
  // two chords, the straight side one segment.
  const std::int32_t halb = f.Bogen(0, 0, 1, false, 1);
  const std::int32_t a = f.Ring({{1, 0, halb}, {0, 1, halb}, {-1, 0}});
  EXPECT_NEAR(f.polys.Item(a).Flaeche, kPi / 2, 1e-12);

  // Three quarters of a disc: the arc sweeps more than half a circle.
  PolyFixture g;
  const std::int32_t gross = g.Bogen(0, 0, 1, true, 1);
  const std::int32_t b = g.Ring({{0, 0}, {1, 0, gross}, {0, 1}});
  EXPECT_NEAR(g.polys.Item(b).Flaeche, 3 * kPi / 4, 1e-12);

  // A clockwise unit square whose top edge bulges outward (a clockwise half circle about
  // (0.5, 1) from (0, 1) to (1, 1)): the bulge adds to the area.
  PolyFixture h;
  const std::int32_t aussen = h.Bogen(0.5, 1, 0.5, false, -1);
  const std::int32_t q = h.Ring({{0, 0}, {0, 1, aussen}, {1, 1}, {1, 0}});
  const TPolyArrayPoly p = h.polys.Item(q);
  EXPECT_NEAR(h.polys.BerechneFlaecheDrehung(p.Anfang, p.Ende, true), -(1 + kPi / 8), 1e-12);
  EXPECT_EQ(h.polys.BerechneFlaecheDrehung(p.Anfang, p.Ende, false), -1.0);
  // Reversed, the arc is walked against its sense and the sign flips with the ring.
  h.polys.AendereDrehrichtung(p.Anfang, p.Ende, true);
  EXPECT_NEAR(h.polys.BerechneFlaecheDrehung(p.Anfang, p.Ende, true), 1 + kPi / 8, 1e-12);
  h.polys.SetzeFlaecheNurObjekt(q);
  EXPECT_NEAR(h.polys.Item(q).Flaeche, 1 + kPi / 8, 1e-12);
}

TEST(TPolyArray, ReversalTwiceRestoresRingAndArcValues) {
  PolyFixture f;
  const std::int32_t b = f.Bogen(0, 0, 1, false, 1);
  const std::int32_t r = f.Ring({{1, 0, b}, {0.7, 0.7, b}, {0, 1}, {0, 0}});
  const TPolyArrayPoly p = f.polys.Item(r);
  std::vector<std::pair<int, int>> vorher;
  for (int e = p.Anfang; e <= p.Ende; ++e)
    vorher.emplace_back(f.polys.PunktTab().Item(e).Punkt, f.polys.PunktTab().Item(e).Bogen);
  f.polys.AendereDrehrichtung(p.Anfang, p.Ende, true);
  // Reversed: 1 0 0(arc -b) 0.7(arc -b) 1 -> points 1,4,3,2,1 with arcs 0,0,-b,-b,0
  EXPECT_EQ(f.polys.PunktTab().Item(p.Anfang + 2).Bogen, -b);
  EXPECT_EQ(f.polys.PunktTab().Item(p.Anfang + 3).Bogen, -b);
  EXPECT_EQ(f.polys.PunktTab().Item(p.Ende).Bogen, 0);
  f.polys.AendereDrehrichtung(p.Anfang, p.Ende, true);
  for (int e = p.Anfang; e <= p.Ende; ++e) {
    EXPECT_EQ(f.polys.PunktTab().Item(e).Punkt, vorher[static_cast<std::size_t>(e - p.Anfang)].first);
    EXPECT_EQ(f.polys.PunktTab().Item(e).Bogen, vorher[static_cast<std::size_t>(e - p.Anfang)].second);
  }
}

TEST(TPolyArray, RotationReductionAndStructure) {
  PolyFixture f;
  const std::int32_t r = f.Ring(PolyFixture::Quadrat(0, 0, 1, true));  // A B C D A
  auto punkte = [&](std::int32_t i) {
    std::vector<int> v;
    const TPolyArrayPoly& p = f.polys.Item(i);
    for (int e = p.Anfang; e <= p.Ende; ++e) v.push_back(f.polys.PunktTab().Item(e).Punkt);
    return v;
  };
  f.polys.DrehePoly(r, 0);
  EXPECT_EQ(punkte(r), (std::vector<int>{1, 2, 3, 4, 1}));
  f.polys.DrehePoly(r, 1);
  EXPECT_EQ(punkte(r), (std::vector<int>{2, 3, 4, 1, 2}));

  const std::int32_t b = f.Bogen(0, 0, 1, false, 1);
  // One arc run of one chord and one of two chords.
  const std::int32_t s = f.Ring({{10, 0, b}, {11, 0}, {12, 0, b + 1}, {12, 1, b + 1}, {11, 2}});
  f.Bogen(0, 0, 1, false, 1);
  std::int32_t pkt = 0, boe = 0;
  f.polys.AnalysierePolyStruktur(s, pkt, boe);
  EXPECT_EQ(pkt, 5);  // 10,0 / 11,0 / 12,0 (arc run start) / 11,2 / closing entry
  EXPECT_EQ(boe, 2);
  EXPECT_TRUE(f.polys.ReduziereBoegen(s));  // the single-chord run is cleared
  EXPECT_EQ(f.polys.PunktTab().Item(f.polys.Item(s).Anfang).Bogen, 0);
  EXPECT_EQ(f.polys.PunktTab().Item(f.polys.Item(s).Anfang + 2).Bogen, b + 1);

  const std::int32_t t = f.Ring({{20, 0, b}, {21, 0}, {21, 1}});
  EXPECT_FALSE(f.polys.ReduziereBoegen(t));
  EXPECT_FALSE(f.polys.Item(t).HatArc);
}

TEST(TPolyArray, InnerhalbOnVertexEdgeHoleAndHoleOutline) {
  PolyFixture f;
  const std::int32_t gross = f.Ring(PolyFixture::Quadrat(0, 0, 10, true));
  const std::int32_t loch = f.Ring(PolyFixture::Quadrat(4, 4, 2, false), PolyLoch);
  f.polys.HaengeLochAn(gross, loch);
  struct Fall {
    double R, H;
    bool touch;
    std::int32_t erwartet;
  };
  const Fall faelle[] = {
      {1, 1, false, kInnen},   {0, 0, false, kAufRand}, {0, 5, false, kAufRand},
      {11, 5, false, kAussen}, {5, 5, false, kAussen},  {4, 5, false, kAufRand},
      {4, 5, true, kInnen},    {-3, 0, false, kAussen},  // on the edge's extension
  };
  for (const Fall& c : faelle)
    EXPECT_EQ(f.polys.Innerhalb(c.R, c.H, 0, gross, c.touch), c.erwartet) << c.R << "," << c.H;
  EXPECT_EQ(f.polys.Innerhalb(0.05, 5, 0.1, gross, false), kAufRand);  // MinAbstand counts
}

// The band index of long rings must give exactly the answers of the plain walk: a
// jagged star of 400 corners with a hole, probed on random points, on its corners, on
// its edges and on the northings of its corners, with and without a tolerance.
TEST(TPolyArray, BandIndexOfLongRingsAnswersAsTheWalk) {
  PolyFixture f;
  std::vector<Ecke> stern;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> r(40, 100);
  for (int i = 0; i < 400; ++i) {
    const double w = -2 * kPi * i / 400, d = r(rng);
    stern.push_back({std::round(d * std::cos(w) * 100) / 100, std::round(d * std::sin(w) * 100) / 100});
  }
  const std::int32_t s = f.Ring(stern);
  std::vector<Ecke> lochEcken;
  for (int i = 0; i < 80; ++i) {
    const double w = 2 * kPi * i / 80;
    lochEcken.push_back({10 * std::cos(w), 10 * std::sin(w)});
  }
  const std::int32_t loch = f.Ring(lochEcken, PolyLoch);
  f.polys.HaengeLochAn(s, loch);
  std::vector<std::pair<double, double>> punkte;
  std::uniform_real_distribution<double> u(-110, 110);
  for (int i = 0; i < 3000; ++i) punkte.emplace_back(u(rng), u(rng));
  for (std::size_t i = 0; i < stern.size(); ++i) {
    const Ecke& a = stern[i];
    const Ecke& b = stern[(i + 1) % stern.size()];
    punkte.emplace_back(a.R, a.H);
    punkte.emplace_back((a.R + b.R) / 2, (a.H + b.H) / 2);
    punkte.emplace_back(u(rng), a.H);
  }
  std::vector<std::int32_t> ohne;
  for (const auto& [x, y] : punkte)
    for (double tol : {0.0, 0.05, 3.0})
      for (bool touch : {false, true}) ohne.push_back(f.polys.Innerhalb(x, y, tol, s, touch));
  for (std::int32_t art : {kInnen, kAussen, kAufRand}) ASSERT_NE(std::count(ohne.begin(), ohne.end(), art), 0);
  const TPolyArray::TBaender baender(f.polys);
  std::size_t k = 0;
  for (const auto& [x, y] : punkte)
    for (double tol : {0.0, 0.05, 3.0})
      for (bool touch : {false, true}) ASSERT_EQ(f.polys.Innerhalb(x, y, tol, s, touch), ohne[k++]) << x << "," << y;
}

TEST(TPolyArray, SucheFindsTheSmallestNestedPolygonUntilHolesAreLinked) {
  PolyFixture f;
  const std::int32_t gross = f.Ring(PolyFixture::Quadrat(0, 0, 10, true));
  const std::int32_t klein = f.Ring(PolyFixture::Quadrat(4, 4, 2, true));
  EXPECT_EQ(f.polys.Suche(5, 5, false), klein);
  EXPECT_EQ(f.polys.Suche(1, 1, false), gross);
  EXPECT_EQ(f.polys.Suche(20, 1, false), -1);
  EXPECT_EQ(f.polys.Suche(0, 5, false), -1);           // on the outline
  EXPECT_EQ(f.polys.SucheNichtAussen(0, 5), gross);    // accepted there
  // The hole ring of the small square, linked by BereinigeHoles.
  const std::int32_t loch = f.Ring(PolyFixture::Quadrat(4, 4, 2, false), PolyLoch);
  f.polys.BereinigeHoles();
  EXPECT_TRUE(f.polys.IstBereinigt());
  EXPECT_EQ(f.polys.Item(loch).MutterIndex, gross);
  EXPECT_EQ(f.polys.Item(gross).LochIndex, loch);
  EXPECT_DOUBLE_EQ(f.polys.Item(gross).Flaeche, 96);
  EXPECT_EQ(f.polys.Suche(5, 5, false), klein);
  EXPECT_EQ(f.polys.Suche(1, 1, false), gross);

  // Of nested polygons with equal areas, the first in index order (by largest easting);
  // an area that is not a number keeps the first polygon found, since no area compares
  // smaller.
  PolyFixture g;
  g.Ring(PolyFixture::Quadrat(0, 0, 10, true));
  g.Ring(PolyFixture::Quadrat(4, 4, 2, true));
  const std::int32_t links = g.Ring(PolyFixture::Quadrat(3.5, 4, 2, true));
  EXPECT_EQ(g.polys.Suche(5, 5, false), links);
  TPolyArrayPoly p = g.polys.Item(links);
  p.Flaeche = std::nan("");
  g.polys.SetItem(p, links);
  EXPECT_EQ(g.polys.Suche(5, 5, false), links);
}

TEST(TPolyArray, CandidatesComeInSpatialIndexOrder) {
  PolyFixture f;
  const std::int32_t a = f.Ring(PolyFixture::Quadrat(0, 0, 30, true));   // RechtsMax 30
  const std::int32_t b = f.Ring(PolyFixture::Quadrat(5, 5, 10, true));   // 15
  const std::int32_t c = f.Ring(PolyFixture::Quadrat(8, 8, 12, true));   // 20
  const std::int32_t d = f.Ring(PolyFixture::Quadrat(3, 3, 12, true));   // 15 again
  const std::int32_t fehler = f.Ring(PolyFixture::Quadrat(1, 1, 20, true), PolyFehlerOffenesEnde);
  f.polys.SucheMinMax(10, 10, 0);
  std::vector<int> treffer;
  for (int pos = 1; f.polys.GetErgebnisItem(pos) > 0; ++pos) treffer.push_back(f.polys.GetErgebnisItem(pos));
  // An equal key goes in where the bisection finds its equal: d lands before b.
  EXPECT_EQ(treffer, (std::vector<int>{d, b, c, a}));
  // Closed intervals and no ring filter.
  f.polys.SucheMinMax(15, 10, 0);
  treffer.clear();
  for (int pos = 1; f.polys.GetErgebnisItemNichtAussen(pos) > 0; ++pos)
    treffer.push_back(f.polys.GetErgebnisItemNichtAussen(pos));
  EXPECT_EQ(treffer, (std::vector<int>{d, b, c, fehler, a}));
  // A tolerance widens the boxes.
  f.polys.SucheMinMax(30.5, 10, 1);
  EXPECT_EQ(f.polys.GetErgebnisItem(1), a);
  EXPECT_EQ(f.polys.GetErgebnisItem(2), 0);
}

// A given-back index is built again before it is used; the searches must not notice.
// Two arrays take the same steps, one of them giving its index back between all of
// them (the searches build it again), and every search answers alike.
TEST(TPolyArray, AGivenBackIndexAnswersAsTheKeptOne) {
  PolyFixture kept, freed;
  auto beide = [&](auto&& schritt) {
    schritt(kept);
    freed.polys.IndexFreigeben();
    schritt(freed);
    freed.polys.IndexFreigeben();
  };
  auto treffer = [](PolyFixture& f, double R, double H, double t) {
    std::vector<int> v;
    f.polys.SucheMinMax(R, H, t);
    for (int pos = 1; f.polys.GetErgebnisItemNichtAussen(pos) > 0; ++pos) v.push_back(f.polys.GetErgebnisItemNichtAussen(pos));
    return v;
  };
  auto vergleiche = [&](const char* nach) {
    for (const auto& [R, H, t] : std::vector<std::tuple<double, double, double>>{
             {10, 10, 0}, {15, 10, 0}, {24, 10, 0}, {30.5, 10, 1}, {4, 4, 0}, {40, 40, 0}})
      EXPECT_EQ(treffer(kept, R, H, t), treffer(freed, R, H, t)) << nach << " at " << R << "," << H;
  };
  // Appended one by one: equal keys in bisection order, which a fresh build would not
  // give (b before d), so the index stays.
  beide([](PolyFixture& f) {
    f.Ring(PolyFixture::Quadrat(0, 0, 30, true));
    f.Ring(PolyFixture::Quadrat(5, 5, 10, true));
    f.Ring(PolyFixture::Quadrat(8, 8, 12, true));
    f.Ring(PolyFixture::Quadrat(3, 3, 12, true));
  });
  vergleiche("appending");
  beide([](PolyFixture& f) { f.polys.BuildSpatialIndex(); });
  vergleiche("a build");
  // A change that keeps the box, and one that moves it: the index keeps the old key.
  beide([](PolyFixture& f) {
    TPolyArrayPoly p = f.polys.Item(3);
    p.UserFlag = 7;
    f.polys.SetItem(p, 3);
  });
  vergleiche("a change of the flag");
  EXPECT_EQ(freed.polys.Item(3).UserFlag, 7);
  beide([](PolyFixture& f) {
    TPolyArrayPoly p = f.polys.Item(2);
    p.RechtsMax = 25;
    f.polys.SetItem(p, 2);
  });
  vergleiche("a moved box");
  beide([](PolyFixture& f) { f.Ring(PolyFixture::Quadrat(2, 2, 13, true)); });
  vergleiche("appending after a change");
  beide([](PolyFixture& f) { f.polys.BuildSpatialIndex(); });
  beide([](PolyFixture& f) { f.Ring(PolyFixture::Quadrat(6, 1, 9, true)); });
  vergleiche("appending after a build");
}

TEST(TPolyArray, CollectionTotalsAndSortByUserFlag) {
  PolyFixture f;
  for (int i = 0; i < 3; ++i) f.Ring(PolyFixture::Quadrat(10.0 * i, 0, i + 1.0, true));
  double flaechen[] = {1, 2, 3};
  int flags[] = {7, 7, 8};
  for (int i = 1; i <= 3; ++i) {
    TPolyArrayPoly p = f.polys.Item(i);
    p.Flaeche = flaechen[i - 1];
    p.UserFlag = flags[i - 1];
    f.polys.SetItem(p, i);
  }
  f.polys.BereinigeCollection();
  EXPECT_EQ(f.polys.Item(1).Flaeche, 3);
  EXPECT_EQ(f.polys.Item(2).Flaeche, 0);
  EXPECT_EQ(f.polys.Item(3).Flaeche, 3);
  EXPECT_EQ(f.polys.Item(1).RechtsMax, 12);  // union of the group's boxes
}

// The sort as the repeated-pass procedure defines it, on plain vectors.
TEST(TPolyArray, SortByUserFlagMatchesTheRepeatedPasses) {
  std::mt19937 rng(5);
  for (int runde = 0; runde < 20; ++runde) {
    PolyFixture f;
    std::vector<std::int32_t> flags;
    const int n = 30;
    for (int i = 0; i < n; ++i) {
      const bool loch = i > 0 && rng() % 4 == 0;
      f.Ring(PolyFixture::Quadrat(3.0 * i, 0, 1, !loch), loch ? PolyLoch : 0);
      flags.push_back(static_cast<std::int32_t>(rng() % 6));
    }
    for (int i = 1; i <= n; ++i) {
      TPolyArrayPoly p = f.polys.Item(i);
      p.UserFlag = flags[static_cast<std::size_t>(i - 1)];
      p.Flaeche = i;  // identity
      f.polys.SetItem(p, i);
    }
    // Link every hole to the normal polygon before it.
    for (int i = 2; i <= n; ++i) {
      if (f.polys.Item(i).LochIndex != PolyLoch) continue;
      int m = i - 1;
      while (f.polys.Item(m).LochIndex < 0) --m;
      TPolyArrayPoly h = f.polys.Item(i);
      h.MutterIndex = m;
      f.polys.SetItem(h, i);
      f.polys.HaengeLochAn(m, i);
    }
    std::vector<TPolyArrayPoly> modell;
    for (int i = 1; i <= n; ++i) modell.push_back(f.polys.Item(i));
    bool getauscht = true;
    while (getauscht) {
      getauscht = false;
      for (int k = 0; k < n && !getauscht; ++k) {
        if (modell[static_cast<std::size_t>(k)].LochIndex < 0) continue;
        for (int i = k + 1; i < n; ++i) {
          if (modell[static_cast<std::size_t>(i)].LochIndex < 0) continue;
          if (modell[static_cast<std::size_t>(i)].UserFlag < modell[static_cast<std::size_t>(k)].UserFlag) {
            std::swap(modell[static_cast<std::size_t>(i)], modell[static_cast<std::size_t>(k)]);
            getauscht = true;
            break;
          }
        }
      }
    }
    f.polys.SortiereNachUserFlag();
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(f.polys.Item(i).Flaeche, modell[static_cast<std::size_t>(i - 1)].Flaeche) << i;
      const TPolyArrayPoly& p = f.polys.Item(i);
      if (p.LochIndex > 0) {
        EXPECT_EQ(f.polys.Item(p.LochIndex).MutterIndex, i);
      }
    }
  }
}

TEST(TPolyArray, SelfCrossingRingsAreFound) {
  PolyFixture f;
  const std::int32_t fliege = f.Ring({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  double R = 0, H = 0;
  ASSERT_TRUE(f.polys.InnererSchnittpunkt(fliege, R, H));
  EXPECT_NEAR(R, 0.5, 1e-12);
  EXPECT_NEAR(H, 0.5, 1e-12);
  EXPECT_FALSE(f.polys.InnererSchnittpunkt(f.Ring(PolyFixture::Quadrat(5, 5, 1, true)), R, H));
  // A ring touching itself at a vertex does not cross.
  EXPECT_FALSE(f.polys.InnererSchnittpunkt(
      f.Ring({{20, 0}, {20, 2}, {21, 1}, {22, 2}, {22, 0}, {21, 1}}), R, H));

  // Random rings, long ones (swept) and short ones (pairs whose boxes lie apart passed
  // over), also at national grid coordinates: the same first crossing as every pair in
  // order.
  std::mt19937 rng(9);
  for (int runde = 0; runde < 90; ++runde) {
    std::vector<Ecke> ecken;
    const int anzahl = runde % 3 == 0 ? 60 : 5 + runde % 27;
    const double r0 = runde % 2 ? 612345.0 : 100.0, h0 = runde % 2 ? 5234567.0 : 0.0;
    for (int i = 0; i < anzahl; ++i)
      ecken.push_back({r0 + static_cast<double>(rng() % 1000) / 10, h0 + static_cast<double>(rng() % 1000) / 10});
    const std::int32_t r = f.Ring(ecken);
    const TPolyArrayPoly& p = f.polys.Item(r);
    bool erwartet = false;
    double eR = 0, eH = 0;
    auto pt = [&](int e) { return f.punkte.Item(f.polys.PunktTab().Item(e).Punkt); };
    for (int i = p.Anfang; i <= p.Ende - 3 && !erwartet; ++i)
      for (int j = i + 2; j + 1 <= p.Ende && !erwartet; ++j) {
        const int a = f.polys.PunktTab().Item(i).Punkt, b = f.polys.PunktTab().Item(i + 1).Punkt;
        const int c = f.polys.PunktTab().Item(j).Punkt, d = f.polys.PunktTab().Item(j + 1).Punkt;
        if (c == a || c == b || d == a || d == b) continue;
        auto A = pt(i), B = pt(i + 1), C = pt(j), D = pt(j + 1);
        if (KreuzProdukt(C.Rechts, C.Hoch, D.Rechts, D.Hoch, A.Rechts, A.Hoch) *
                    KreuzProdukt(C.Rechts, C.Hoch, D.Rechts, D.Hoch, B.Rechts, B.Hoch) < 0 &&
            KreuzProdukt(A.Rechts, A.Hoch, B.Rechts, B.Hoch, C.Rechts, C.Hoch) *
                    KreuzProdukt(A.Rechts, A.Hoch, B.Rechts, B.Hoch, D.Rechts, D.Hoch) < 0) {
          erwartet = true;
          SchnittGeraden(eR, eH, A.Rechts, A.Hoch, B.Rechts - A.Rechts, B.Hoch - A.Hoch, C.Rechts,
                         C.Hoch, D.Rechts - C.Rechts, D.Hoch - C.Hoch);
        }
      }
    ASSERT_EQ(f.polys.InnererSchnittpunkt(r, R, H), erwartet);
    if (erwartet) {
      EXPECT_EQ(R, eR);
      EXPECT_EQ(H, eH);
    }
  }
}

TEST(TPolyArray, FindeZentrumPlacesALabelInside) {
  PolyFixture f;
  const std::int32_t q = f.Ring(PolyFixture::Quadrat(0, 0, 10, true));
  double R = 0, H = 0;
  ASSERT_TRUE(f.polys.FindeZentrum(q, 1, R, H));
  EXPECT_EQ(f.polys.Innerhalb(R, H, 0, q, false), kInnen);
  // A callback rejecting everything near the first candidate moves the label.
  double R2 = 0, H2 = 0;
  ASSERT_TRUE(f.polys.FindeZentrum(
      q, 1, R2, H2, [&](double x, double y) { return std::abs(x - R) + std::abs(y - H) > 1e-9; }, 1));
  EXPECT_NE(R2, R);
  // Narrower than 2.2 x MinAbstand: no label.
  const std::int32_t duenn = f.Ring(PolyFixture::Quadrat(50, 0, 1, true));
  EXPECT_FALSE(f.polys.FindeZentrum(duenn, 1, R, H));
}

TEST(TPolyArray, TransformConvertsSharedArcCentresOnce) {
  PolyFixture f;
  f.punkte.SetUmrechnung([](double& R, double& H, std::uint8_t, std::uint8_t, std::uint8_t) {
    R += 1000;
    H += 10;
  });
  const std::int32_t b = f.Bogen(0, 0, 1, false, 1);
  f.Ring({{1, 0, b}, {0, 1}, {-1, 0}});
  TPolyArray zweite(10);
  zweite.SetPunktArray(&f.punkte);
  zweite.SetBogenTab(&f.boegen);
  f.polys.Transform(34, 31, 3, true);
  zweite.Transform(34, 31, 3, true);
  EXPECT_EQ(f.boegen.Item(b).RechtsM, 1000);
  EXPECT_EQ(f.polys.Item(1).RechtsMin, 999);
  EXPECT_EQ(f.polys.RechtsMax(), 1001);
  EXPECT_EQ(f.polys.SucheNichtAussen(1000, 10.5), 1);
}
