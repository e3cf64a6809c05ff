#include "geometry/Geometrie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace parzella;

TEST(Geometrie, RichtungswinkelCountsCounterclockwiseFromEast) {
  struct Fall {
    double dR, dH, winkel;
  };
  const Fall faelle[] = {
      {0, 0, 90},   {1, 0, 0},     {1, 1, 45},    {0, 1, 90},   {-1, 1, 135},
      {-1, 0, 180}, {-1, -1, 225}, {0, -1, 270},  {1, -1, 315}, {2, std::sqrt(12.0), 60},
  };
  for (const Fall& f : faelle) {
    EXPECT_NEAR(Richtungswinkel(10, 20, 10 + f.dR, 20 + f.dH), f.winkel, 1e-12)
        << f.dR << "," << f.dH;
  }
  // The axis directions are exact, not merely close.
  EXPECT_EQ(Richtungswinkel(0, 0, -1, 0), 180.0);
  EXPECT_EQ(Richtungswinkel(0, 0, 0, -1), 270.0);
}

TEST(Geometrie, PeilungOrdersDirectionsAsTheBearing) {
  // The axes and equal points fall where the bearing's angles do.
  EXPECT_EQ(Peilung(5, 5, 6, 5), 0.0);
  EXPECT_EQ(Peilung(5, 5, 5, 6), 1.0);
  EXPECT_EQ(Peilung(5, 5, 5, 5), 1.0);
  EXPECT_EQ(Peilung(5, 5, 4, 5), 2.0);
  EXPECT_EQ(Peilung(5, 5, 5, 4), 3.0);
  EXPECT_DOUBLE_EQ(Peilung(0, 0, 1, 1), 0.5);
  EXPECT_DOUBLE_EQ(Peilung(0, 0, 1, -1), 3.5);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < 10000; ++i) {
    const double a1 = u(rng), a2 = u(rng), b1 = u(rng), b2 = u(rng);
    const double wa = Richtungswinkel(0, 0, a1, a2), wb = Richtungswinkel(0, 0, b1, b2);
    if (std::abs(wa - wb) > 1e-9) EXPECT_EQ(wa < wb, Peilung(0, 0, a1, a2) < Peilung(0, 0, b1, b2));
  }
}

// The turn rule fed with Peilung values either chooses what the bearings choose or
// says that it cannot vouch for it, also for directions that tie or nearly tie with
// each other or with the way back, at national grid coordinates.
TEST(Geometrie, DrehwahlChoosesAsTheBearingsOrDefers) {
  // The turn rule as it compares bearings: the smallest turn, the first one on a tie.
  auto nachWinkeln = [](double b, const std::vector<double>& a, bool links) {
    std::int32_t bester = 0;
    double besterWinkel = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      double d = links ? b - a[k] : a[k] - b;
      if (links ? a[k] > b : a[k] < b) d += 360.0;
      if (bester == 0 || d < besterWinkel) {
        bester = static_cast<std::int32_t>(k + 1);
        besterWinkel = d;
      }
    }
    return bester;
  };
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> art(0, 5);
  const double R = 612345.678, H = 5234567.891;
  int eindeutig = 0, allgemein = 0;
  for (int fall = 0; fall < 200000; ++fall) {
    std::vector<std::pair<double, double>> enden;
    const double laenge = fall % 3 == 0 ? 1e-3 : 50.0;
    auto zufall = [&] { return std::pair{R + laenge * u(rng), H + laenge * u(rng)}; };
    const auto vorher = zufall();
    const int n = 3 + fall % 4;
    bool knapp = false;
    for (int k = 0; k < n; ++k) {
      const int a = art(rng);
      if (a == 0 && !enden.empty()) {
        enden.push_back(enden[rng() % enden.size()]);  // the same direction again
        knapp = true;
      } else if (a == 1) {
        // Almost the direction of the way back or of an earlier candidate.
        const auto& ziel = enden.empty() || rng() % 2 ? vorher : enden.back();
        if (rng() % 2) {
          const double f = 1 + u(rng) * 1e-3;
          enden.push_back({R + (ziel.first - R) * f + u(rng) * 1e-9, H + (ziel.second - H) * f});
        } else {
          enden.push_back({std::nextafter(ziel.first, u(rng) * 1e7), ziel.second});  // one unit of rounding
        }
        knapp = true;
      } else if (a == 2) {
        enden.push_back({R + (rng() % 3 - 1.0) * laenge, H + (rng() % 3 - 1.0) * laenge});  // axes, the point
        knapp = true;
      } else {
        enden.push_back(zufall());
      }
    }
    for (bool links : {false, true}) {
      std::vector<double> winkel;
      TDrehwahl wahl(Peilung(R, H, vorher.first, vorher.second), links, 4.0);
      for (std::size_t k = 0; k < enden.size(); ++k) {
        winkel.push_back(Richtungswinkel(R, H, enden[k].first, enden[k].second));
        wahl.Pruefe(static_cast<std::int32_t>(k + 1), Peilung(R, H, enden[k].first, enden[k].second));
      }
      const std::int32_t soll = nachWinkeln(Richtungswinkel(R, H, vorher.first, vorher.second), winkel, links);
      if (wahl.Eindeutig()) {
        ++eindeutig;
        ASSERT_EQ(wahl.Bester(), soll) << "Fall " << fall << (links ? " links" : " rechts");
      }
      if (!knapp) {
        ++allgemein;
        if (!wahl.Eindeutig()) ADD_FAILURE() << "Fall " << fall << ": allgemeine Richtungen nicht eindeutig";
      }
    }
  }
  // Both kinds of case occurred.
  EXPECT_GT(eindeutig, 100000);
  EXPECT_GT(allgemein, 10000);
}

TEST(Geometrie, EpsilonDecidesEqualityAndZeroCrossProducts) {
  EXPECT_TRUE(IstGleich(0, 1e-7));
  EXPECT_FALSE(IstGleich(0, 1.1e-7));
  EXPECT_EQ(KreuzProdukt(0, 0, 1, 1, 2, 2), 0.0);
  EXPECT_EQ(KreuzProdukt(0, 0, 1000, 0, 2000, 1e-11), 0.0);  // 2e-8, below Epsilon
  EXPECT_GT(KreuzProdukt(0, 0, 1, 0, 1, 1), 0.0);            // left turn
  EXPECT_LT(KreuzProdukt(0, 0, 1, 0, 1, -1), 0.0);
  EXPECT_TRUE(IstRechtsOderAuf(0, 0, 1, 1, 2, 2));
  EXPECT_TRUE(IstRechtsOderAuf(0, 0, 1, 0, 1, -1));
  EXPECT_FALSE(IstRechtsOderAuf(0, 0, 1, 0, 1, 1e-12));  // no tolerance here
}

TEST(Geometrie, SchnittGeradenAndPointLineDistance) {
  double R = 0, H = 0;
  ASSERT_TRUE(SchnittGeraden(R, H, 0, 0, 1, 1, 2, 0, -1, 1));
  EXPECT_NEAR(R, 1, 1e-12);
  EXPECT_NEAR(H, 1, 1e-12);
  // First line without northing component.
  ASSERT_TRUE(SchnittGeraden(R, H, 0, 5, 1, 0, 3, 0, 0, 2));
  EXPECT_EQ(R, 3);
  EXPECT_EQ(H, 5);
  EXPECT_FALSE(SchnittGeraden(R, H, 0, 0, 1, 1, 5, 0, 2, 2));
  EXPECT_EQ(R, kLeer);
  EXPECT_EQ(H, kLeer);
  EXPECT_FALSE(SchnittGeraden(R, H, 0, 0, 1, 0, 0, 1, 3, 0));

  EXPECT_NEAR(AbstandPunktGerade(5, 3, 0, 0, 10, 0), 3, 1e-12);
  EXPECT_NEAR(AbstandPunktGerade(20, -4, 0, 0, 10, 0), 4, 1e-12);  // infinite line
  EXPECT_EQ(AbstandPunktGerade(5, 3, 1, 1, 1, 1), 0.0);
}

TEST(Geometrie, RotationAndPolarOffsets) {
  double R = 0, H = 0;
  DreheVektor(R, H, 1, 0, 90);
  EXPECT_EQ(R, 0.0);
  EXPECT_EQ(H, 1.0);
  DreheVektor(R, H, 2, 3, 180);
  EXPECT_EQ(R, -2.0);
  EXPECT_EQ(H, -3.0);
  DreheVektor(R, H, 2, 3, 270);
  EXPECT_EQ(R, 3.0);
  EXPECT_EQ(H, -2.0);
  for (double w : {0.0, 33.0, 90.0, 400.0}) {
    DreheVektor(R, H, 0, 0, w);
    EXPECT_EQ(R, 0.0);
    EXPECT_EQ(H, 0.0);
  }
  DreheVektor(R, H, 1, 1, 45);
  EXPECT_NEAR(R, 0, 1e-12);
  EXPECT_NEAR(H, std::sqrt(2.0), 1e-12);
  DreheVektor(R, H, 1, 0, 300);  // reduced by whole quadrants
  EXPECT_NEAR(R, 0.5, 1e-12);
  EXPECT_NEAR(H, -std::sqrt(3.0) / 2, 1e-12);

  PolarZuKartesisch(R, H, 2, 360);
  EXPECT_EQ(R, 2.0);
  EXPECT_EQ(H, 0.0);
  PolarZuKartesisch(R, H, 2, 210);
  EXPECT_NEAR(R, -std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(H, -1, 1e-12);
  PolarZuKartesisch(R, H, 1, -30);  // negative angles are taken as they are
  EXPECT_NEAR(R, std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(H, -0.5, 1e-12);

  SetzeVektorLaenge(R, H, 3, 4, 10);
  EXPECT_NEAR(R, 6, 1e-12);
  EXPECT_NEAR(H, 8, 1e-12);
}

TEST(Geometrie, ArcCentreFromIncludedAngle) {
  struct Fall {
    double W, RM, HM;
  };
  // Chord from (1, 0) to (0, 1).
  const Fall faelle[] = {
      {90, 0, 0},    // counterclockwise quarter circle about the origin
      {-90, 1, 1},   // clockwise: centre on the other side
      {270, 1, 1},   // the larger counterclockwise arc
      {-270, 0, 0},  // the larger clockwise arc
      {180, 0.5, 0.5},
      {-180, 0.5, 0.5},
  };
  for (const Fall& f : faelle) {
    double RM = 0, HM = 0;
    BogenMittelpunktAusWinkel(RM, HM, 1, 0, 0, 1, f.W);
    EXPECT_NEAR(RM, f.RM, 1e-12) << f.W;
    EXPECT_NEAR(HM, f.HM, 1e-12) << f.W;
  }
}

TEST(Geometrie, ArcMidpointAndCircleThroughThreePoints) {
  double R = 0, H = 0;
  BogenHalbierungspunkt(1, R, H, 1, 0, -1, 0, 0, 0);
  EXPECT_NEAR(R, 0, 1e-12);
  EXPECT_NEAR(H, 1, 1e-12);
  BogenHalbierungspunkt(-1, R, H, 1, 0, -1, 0, 0, 0);
  EXPECT_NEAR(R, 0, 1e-12);
  EXPECT_NEAR(H, -1, 1e-12);
  BogenHalbierungspunkt(1, R, H, 0, -1, 1, 0, 0, 0);  // across the 0 direction
  EXPECT_NEAR(R, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(H, -std::sqrt(0.5), 1e-12);

  double RM = 0, HM = 0, r = 0;
  ASSERT_TRUE(KreisDurchDreiPunkte(RM, HM, r, 15, 10, 10, 15, 5, 10));
  EXPECT_NEAR(RM, 10, 1e-9);
  EXPECT_NEAR(HM, 10, 1e-9);
  EXPECT_NEAR(r, 5, 1e-9);
  EXPECT_FALSE(KreisDurchDreiPunkte(RM, HM, r, 0, 0, 1, 1, 2, 2));
  EXPECT_EQ(RM, kLeer);
}

TEST(Geometrie, BitsBytesAndAngles) {
  EXPECT_EQ(SetzeBit(0, 0), 1);
  EXPECT_EQ(SetzeBit(1, 3), 9);
  EXPECT_EQ(SetzeBit(8, 3), 8);
  EXPECT_EQ(SetzeBit(0, 30), 1 << 30);
  EXPECT_EQ(TauscheBytes(0x01020304), 0x04030201);
  EXPECT_EQ(TauscheBytes(TauscheBytes(-123456)), -123456);
  EXPECT_NEAR(SinGrad(30), 0.5, 1e-15);
  EXPECT_NEAR(ArcCosGrad(0.5), 60, 1e-12);
  EXPECT_NEAR(ArcTanGrad(1), 45, 1e-12);
  EXPECT_EQ(MinWert(2, 3), 2);
  EXPECT_EQ(MaxWert(2, 3), 3);
}
