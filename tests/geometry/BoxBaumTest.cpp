#include "geometry/BoxBaum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

using namespace parzella;

namespace {

std::vector<std::int32_t> Treffer(const BoxBaum& baum, const TBox& q) {
  std::vector<std::int32_t> r;
  baum.Suche(q, [&](std::int32_t id) { r.push_back(id); });
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<std::int32_t> Erwartet(const std::map<std::int32_t, TBox>& boxen, const TBox& q) {
  std::vector<std::int32_t> r;
  for (const auto& [id, b] : boxen)
    if (q.Trifft(b)) r.push_back(id);
  return r;
}

}  // namespace

// Filing, re-filing and removing in random order, with boxes of every size from points
// to kilometres, some far from the first ones (the root must grow towards them): every
// search finds exactly the boxes that meet it, also after subtrees have emptied. Once
// near the origin, once at national grid coordinates, where boxes and searches that
// touch lie much closer together than single precision resolves.
TEST(BoxBaum, SucheFindetGenauDieGetroffenenBoxen) {
  for (const auto [basisR, basisH] : {std::pair{0.0, 0.0}, std::pair{-45123.456, 5312345.678}}) {
    SCOPED_TRACE(basisH);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ort(-500.0, 500.0);
    std::uniform_int_distribution<int> groesse(0, 12);
    std::uniform_int_distribution<int> id(1, 400);
    std::uniform_int_distribution<int> was(0, 9);
    BoxBaum baum;
    std::map<std::int32_t, TBox> boxen;
    auto zufallsBox = [&]() {
      // Extents 0 and 2^-8 .. 2^11 m; one in ten near the far corner.
      const int g = groesse(rng);
      const double w = g == 0 ? 0.0 : std::ldexp(1.0, g - 9) * (0.5 + 0.5 * (ort(rng) + 500.0) / 1000.0);
      const double versatz = was(rng) == 0 ? 3.0e5 : 0.0;
      const double r = basisR + ort(rng) + versatz, h = basisH + ort(rng) - versatz;
      return TBox{r, h, r + w, h + (g % 2 ? w : w / 3)};
    };
    for (int schritt = 0; schritt < 20000; ++schritt) {
      const std::int32_t i = id(rng);
      if (was(rng) < 3) {
        baum.Entfernen(i);
        boxen.erase(i);
      } else {
        const TBox b = zufallsBox();
        baum.Einfuegen(i, b);
        boxen[i] = b;
      }
      ASSERT_EQ(baum.Enthaelt(i), boxen.count(i) == 1);
      if (schritt % 7 == 0) {
        TBox q = zufallsBox();
        if (schritt % 3 == 0) q = boxen.empty() ? q : boxen.begin()->second;  // touching edges
        ASSERT_EQ(Treffer(baum, q), Erwartet(boxen, q)) << "Schritt " << schritt;
      }
      if (schritt == 10000) {
        // Empty the whole tree, then fill it again.
        for (const auto& [k, b] : boxen) baum.Entfernen(k);
        boxen.clear();
        EXPECT_TRUE(Treffer(baum, {-1e9, -1e9, 1e9, 1e9}).empty());
      }
    }
    EXPECT_EQ(Treffer(baum, {-1e9, -1e9, 1e9, 1e9}), Erwartet(boxen, {-1e9, -1e9, 1e9, 1e9}));
    // Each box as its record filed it.
    for (const auto& [k, b] : boxen) {
      const TBox& gefunden = baum.BoxVon(k);
      ASSERT_TRUE(gefunden.RechtsMin == b.RechtsMin && gefunden.HochMin == b.HochMin &&
                  gefunden.RechtsMax == b.RechtsMax && gefunden.HochMax == b.HochMax);
    }
  }
}

// A box with a non-finite coordinate is remembered but never found; one beyond the
// representable range is refused.
TEST(BoxBaum, NichtEndlicheUndZuGrosseBoxen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  BoxBaum baum;
  baum.Einfuegen(1, {0.0, 0.0, 1.0, 1.0});
  baum.Einfuegen(2, {nan, 0.0, 1.0, 1.0});
  baum.Einfuegen(3, {0.0, 0.0, inf, 1.0});
  EXPECT_EQ(Treffer(baum, {-inf, -inf, inf, inf}), std::vector<std::int32_t>{1});
  EXPECT_FALSE(baum.Enthaelt(2));
  EXPECT_THROW(baum.BoxVon(2), std::exception);
  EXPECT_THROW(baum.Einfuegen(4, {0.0, 0.0, 2e12, 1.0}), std::exception);
  EXPECT_EQ(Treffer(baum, {0.5, 0.5, 0.5, 0.5}), std::vector<std::int32_t>{1});
}
