#include "geometry/PunktArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/Geometrie.h"

using namespace parzella;

namespace {

TPunktArrayPunkt P(double R, double H) {
  TPunktArrayPunkt p;
  p.Rechts = R;
  p.Hoch = H;
  return p;
}

// The point array as a plain sorted easting index walked entry by entry: the model the
// grid-assisted search must agree with, hit for hit.
class Modell {
 public:
  explicit Modell(double t) : t_(t) {}

  std::int32_t Suche(double R, double H) {
    if (t_ == 0) {
      const std::int32_t n = SucheIndexReal(index_, false, 0, R);
      if (n < 0) return n;
      for (std::int32_t p = n; p >= 1 && index_.Item(p).Key == R; --p)
        if (Gleich(p, R, H)) return index_.Item(p).Index;
      for (std::int32_t p = n + 1; p <= index_.NumItems() && index_.Item(p).Key == R; ++p)
        if (Gleich(p, R, H)) return index_.Item(p).Index;
      return -n;
    }
    const std::int32_t s = SucheIndexReal(index_, true, t_, R);
    if (s < 0) return s;
    double d = 2 * t_;
    std::int32_t bester = 0;
    bool stop = false;
    auto pruefe = [&](std::int32_t pos) {
      const std::int32_t i = index_.Item(pos).Index;
      const auto& q = punkte_[static_cast<std::size_t>(i - 1)];
      if (q.first == R && q.second == H) {
        bester = i;
        d = 0;
        stop = true;
      } else if (std::abs(q.first - R) <= t_ && std::abs(q.second - H) <= t_) {
        const double dd = Strecke(R, H, q.first, q.second);
        if (dd <= t_ && dd < d) {
          bester = i;
          d = dd;
        }
      }
    };
    for (std::int32_t p = s; !stop && p >= 1 && std::abs(index_.Item(p).Key - R) <= t_; --p) pruefe(p);
    if (!stop && d > 0 && s < index_.NumItems())
      for (std::int32_t p = s + 1; !stop && p <= index_.NumItems() && std::abs(index_.Item(p).Key - R) <= t_; ++p)
        pruefe(p);
    if (d > t_) {
      const std::int32_t e = SucheIndexReal(index_, false, 0, R);
      return -std::abs(e);
    }
    return bester;
  }

  std::int32_t Insert(double R, double H) {
    const std::int32_t r = Suche(R, H);
    if (r > 0) return r;
    punkte_.emplace_back(R, H);
    const auto i = static_cast<std::int32_t>(punkte_.size());
    index_.InsertAtIndex(TIndexReal{i, R, 0}, -r);
    return -i;
  }

  void Set(std::int32_t i, double R, double H) {
    auto& q = punkte_[static_cast<std::size_t>(i - 1)];
    if (q.first != R) {
      std::int32_t pos = SucheIndexReal(index_, false, 0, q.first);
      while (pos > 1 && index_.Item(pos - 1).Key == q.first) --pos;
      while (index_.Item(pos).Index != i) ++pos;
      index_.DeleteItem(pos);
      const std::int32_t r = SucheIndexReal(index_, false, 0, R);
      index_.InsertAtIndex(TIndexReal{i, R, 0}, std::abs(r));
    }
    q = {R, H};
  }

 private:
  bool Gleich(std::int32_t pos, double R, double H) const {
    const auto& q = punkte_[static_cast<std::size_t>(index_.Item(pos).Index - 1)];
    return q.first == R && q.second == H;
  }
  double t_;
  std::vector<std::pair<double, double>> punkte_;
  TArray<TIndexReal> index_{100};
};

}  // namespace

TEST(TPunktArray, SameCoordinateTwiceIsStoredOnce) {
  TPunktArray a(50000, 0.01);
  EXPECT_EQ(a.InsertItem(P(10, 20)), -1);
  EXPECT_EQ(a.InsertItem(P(11, 20)), -2);
  EXPECT_EQ(a.InsertItem(P(10, 20)), 1);
  EXPECT_EQ(a.ArrayGr(), 2);
  EXPECT_FALSE(a.DidSnap());
}

TEST(TPunktArray, SnapsToTheNearestPointWithinTolerance) {
  TPunktArray a(100, 0.01);
  a.InsertItem(P(100.000, 200.000));
  EXPECT_EQ(a.InsertItem(P(100.005, 200.005)), 1);
  EXPECT_TRUE(a.DidSnap());
  a.SetDidSnap(false);
  EXPECT_EQ(a.InsertItem(P(100.000, 200.000)), 1);
  EXPECT_FALSE(a.DidSnap());
  // Easting within the tolerance, northing not: a new point.
  EXPECT_EQ(a.InsertItem(P(100.005, 200.02)), -2);
  // Within the box of the tolerance but farther than it: a new point.
  EXPECT_EQ(a.InsertItem(P(100.009, 200.009)), -3);
  // The bounding box holds every offered coordinate, merged ones too.
  EXPECT_EQ(a.RechtsMax(), 100.009);

  TPunktArray b(100, 0.01);
  b.InsertItem(P(0, 0));         // distance 0.006 from the probe
  b.InsertItem(P(0.0105, 0));    // distance 0.0045
  EXPECT_EQ(b.Suche(0.006, 0), 2);
}

TEST(TPunktArray, CounterWrapsAndStructureBitsAccumulate) {
  TPunktArray a(10, 0);
  TPunktArrayPunkt p = P(1, 1);
  p.Zaehler = 255;
  a.InsertItem(p);
  a.ErhoeheZaehler(1, 1);
  EXPECT_EQ(a.Item(1).Zaehler, 0);
  a.SetStrukturBit(1, kBitAufLinieGezogen);
  a.SetStrukturBit(1, kBitSchnittpunkt);
  EXPECT_EQ(a.Item(1).StrukturFlag, 10);
  EXPECT_THROW(a.SetStrukturBit(2, 0), EFehler);
}

TEST(TPunktArray, NewPointReportsItsPlaceInTheEastingIndex) {
  TPunktArray a(10, 0);
  a.InsertItem(P(5, 0));
  a.InsertItem(P(1, 0));
  a.InsertItem(P(9, 0));
  EXPECT_EQ(a.Suche(3, 0), -2);
  EXPECT_EQ(a.Suche(10, 0), -4);
  EXPECT_EQ(a.Suche(9, 0), 3);
  // Same easting, other northing: not found, placed at the equal easting's entry.
  EXPECT_EQ(a.Suche(5, 7), -2);
}

TEST(TPunktArray, SetItemMovesThePointInBothSearches) {
  TPunktArray a(10, 0.01);
  a.InsertItem(P(0, 0));
  a.InsertItem(P(10, 0));
  TPunktArrayPunkt p = a.Item(1);
  p.Rechts = 20;
  p.Hoch = 5;
  a.SetItem(p, 1);
  EXPECT_EQ(a.Suche(20.004, 5), 1);
  EXPECT_LT(a.Suche(0, 0), 0);
  EXPECT_EQ(a.RechtsMax(), 20);
  EXPECT_THROW(a.SetItem(p, 3), EFehler);
}

// Points on a 1 cm lattice with a 1 cm tolerance: many equal eastings, exact repeats and
// ties at equal distance. Every insertion, search and move must give what the plain
// index walk gives, also after long runs of insertions alone, which the array files in
// its easting index only when a tie or a later search needs it.
TEST(TPunktArray, AgreesWithThePlainIndexWalk) {
  for (double t : {0.0, 0.01, 0.015}) {
    TPunktArray a(100, t);
    Modell m(t);
    std::mt19937 rng(42);
    auto koord = [&]() { return static_cast<double>(rng() % 40) * 0.01 + 500000.0; };
    for (int schritt = 0; schritt < 4000; ++schritt) {
      const double R = koord();
      const double H = koord() - 500000.0 + 300000.0;
      const int op = schritt % 1000 < 400 ? 0 : static_cast<int>(rng() % 10);
      if (op < 6) {
        ASSERT_EQ(a.InsertItem(P(R, H)), m.Insert(R, H)) << t << " step " << schritt;
      } else if (op < 9 || a.ArrayGr() == 0) {
        ASSERT_EQ(a.Suche(R, H), m.Suche(R, H)) << t << " step " << schritt;
      } else {
        const auto i = static_cast<std::int32_t>(rng() % static_cast<unsigned>(a.ArrayGr())) + 1;
        TPunktArrayPunkt p = a.Item(i);
        p.Rechts = R;
        p.Hoch = H;
        a.SetItem(p, i);
        m.Set(i, R, H);
      }
    }
  }
}

TEST(TPunktArray, TransformConvertsPointsAndBoxThroughTheGivenConversion) {
  TPunktArray a(10, 0.01);
  a.InsertItem(P(1, 2));
  a.InsertItem(P(3, 4));
  int aufrufe = 0;
  a.SetUmrechnung([&](double& R, double& H, std::uint8_t, std::uint8_t, std::uint8_t) {
    ++aufrufe;
    R += 100;
    H *= 2;
  });
  a.Transform(34, 31, 6, true);
  EXPECT_EQ(a.Item(2).Rechts, 103);
  EXPECT_EQ(a.Item(2).Hoch, 8);
  EXPECT_EQ(a.RechtsMin(), 101);
  EXPECT_EQ(a.HochMax(), 8);
  EXPECT_EQ(a.Suche(103.001, 8), 2);
  EXPECT_EQ(a.TransformationZiel(), 31);
  const int nachher = aufrufe;
  a.Transform(34, 31, 6, true);  // state matches: nothing happens
  EXPECT_EQ(aufrufe, nachher);

  TPunktArray ohne(10, 0);
  ohne.InsertItem(P(1, 2));
  EXPECT_THROW(ohne.Transform(34, 31, 6, true), EFehler);
}

// Indexes given back are rebuilt from the points when a search or an insertion needs
// them; points changed or deleted meanwhile are found where they are now. With distinct
// eastings the rebuilt index orders as the grown one, so every answer is the same.
TEST(TPunktArray, IndexGivenBackAnswersAsTheKeptOne) {
  for (double t : {0.0, 0.01}) {
    TPunktArray frei(100, t), fest(100, t);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0.0, 0.5);
    std::vector<std::pair<double, double>> angeboten;
    for (int schritt = 0; schritt < 3000; ++schritt) {
      if (schritt % 250 == 0) frei.IndexFreigeben();
      const int op = static_cast<int>(rng() % 10);
      double R = 500000.0 + d(rng), H = 300000.0 + d(rng);
      // Now and then an earlier point again, or one within the tolerance of it.
      if (op >= 7 && !angeboten.empty()) {
        const auto& q = angeboten[rng() % angeboten.size()];
        R = q.first + (op == 8 ? t / 2 : 0.0);
        H = q.second;
      }
      if (op < 5 || op >= 7) {
        angeboten.emplace_back(R, H);
        ASSERT_EQ(frei.InsertItem(P(R, H)), fest.InsertItem(P(R, H))) << t << " step " << schritt;
      } else if (op == 5 || fest.ArrayGr() == 0) {
        ASSERT_EQ(frei.Suche(R, H), fest.Suche(R, H)) << t << " step " << schritt;
      } else {
        const auto i = static_cast<std::int32_t>(rng() % static_cast<unsigned>(fest.ArrayGr())) + 1;
        if (rng() % 4 == 0) {
          frei.DeleteItem(i);
          fest.DeleteItem(i);
        } else {
          TPunktArrayPunkt p = fest.Item(i);
          p.Rechts = R;
          p.Hoch = H;
          frei.SetItem(p, i);
          fest.SetItem(p, i);
        }
      }
    }
    ASSERT_EQ(frei.ArrayGr(), fest.ArrayGr());
  }
}
