// The encoder base: attaching an array brings its point array, point table and arcs;
// boxes come from the attached arrays; area and length read to the centimetre.
#include "writers/WriterStruktur.h"

#include <gtest/gtest.h>

#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"

using namespace parzella;

namespace {

struct Probe : TWriterStruktur {
  void Write() override {
    FGeomArea = 12.345;
    FGeomLength = 0.004;
  }
};

TEST(WriterStruktur, ArraysBoxesAndRoundedMeasures) {
  TPunktArray punkte(16, 0.0005);
  for (auto [r, h] : {std::pair{10.0, 20.0}, {30.0, 5.0}, {-4.0, 7.5}}) {
    TPunktArrayPunkt p;
    p.Rechts = r;
    p.Hoch = h;
    punkte.InsertItem(p);
  }
  TPolyArray polygone(16);
  polygone.SetPunktArray(&punkte);
  for (std::int32_t i : {1, 2, 3, 1}) polygone.PunktTab().Insert(TPunktTabEintrag{i, 0});

  Probe w;
  EXPECT_EQ(w.SRID(), 0);
  EXPECT_TRUE(w.CheckDrehung());
  EXPECT_TRUE(w.DoCollection());
  w.SetPolyArray(&polygone);
  EXPECT_EQ(w.PunktArray(), &punkte);
  EXPECT_EQ(w.PunktTab(), &polygone.PunktTab());

  const TXYBounds a = w.GetXYBoundsPunktTab(1, 2);
  EXPECT_EQ(std::vector<double>({a.RechtsMin, a.HochMin, a.RechtsMax, a.HochMax}), std::vector<double>({10, 5, 30, 20}));
  const TXYBounds b = w.GetXYBounds();
  EXPECT_EQ(std::vector<double>({b.RechtsMin, b.HochMin, b.RechtsMax, b.HochMax}), std::vector<double>({-4, 5, 30, 20}));

  // Unset parts are filled from the polygon array, set ones stay.
  Probe v;
  TPunktArray andere(16, 0.0005);
  v.SetPunktArray(&andere);
  v.SetPolyArray(nullptr);
  v.ResolveArrays();
  EXPECT_EQ(v.PunktArray(), &andere);
  EXPECT_EQ(v.PunktTab(), nullptr);

  w.Write();
  EXPECT_DOUBLE_EQ(w.GeomArea(), 12.35);
  EXPECT_DOUBLE_EQ(w.GeomLength(), 0.0);
}

}  // namespace
