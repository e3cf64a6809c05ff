#include "topology/Struktur.h"

#include <gtest/gtest.h>

#include "core/Schriftmetrik.h"
#include "run/Einstellungen.h"

using namespace parzella;

namespace {

struct Blattrand : TKGLage {
  bool AufBlattrand(double, double) override { return true; }
};

// A line of the given layer through the points.
void Linie(TStruktur& s, const char* layer, std::initializer_list<std::pair<double, double>> punkte,
           std::int32_t bogen = 0) {
  bool neu = true;
  for (auto [r, h] : punkte) {
    s.NeuerLinienpunkt(bogen, neu, layer, r, h);
    neu = false;
  }
}

std::int32_t Status(TStruktur& s, double r, double h) {
  const std::int32_t i = s.Punkte.Suche(r, h);
  EXPECT_GT(i, 0) << r << "," << h;
  return i > 0 ? s.Punkte.Item(i).UserFlag : 0;
}

}  // namespace

TEST(PruefePunkte, StraightBentEndAndArcVertices) {
  TKGLage lage;
  TStruktur s(0.0005, lage);
  TEinstellungen e;
  // A parcel boundary with a straight vertex at (50,0), a bend of 0.05 m over its
  // neighbours at (150,0.05), and a dead end at (200,0).
  Linie(s, "GG", {{0, 0}, {50, 0}, {100, 0}, {150, 0.05}, {200, 0}});
  // Another line ending at the start so that (0,0) has two lines meeting at a corner.
  Linie(s, "GG", {{0, 0}, {0, 50}});
  const std::int32_t vorher = s.Vektoren.ArrayGr();
  const TPunktPruefung z = s.PruefePunkte(e);
  EXPECT_EQ(Status(s, 50, 0), -4);
  EXPECT_EQ(z.AnzIgn, 1u);
  EXPECT_EQ(Status(s, 150, 0.05), -100);
  EXPECT_EQ(z.AnzLGG, 0);  // MinKnick and MaxKnickL are both 0.01: no line fault
  EXPECT_EQ(Status(s, 200, 0), -3);
  EXPECT_EQ(Status(s, 0, 0), -100);
  // The two vectors at the removed vertex became one: the first is taken out.
  EXPECT_EQ(s.Vektoren.ArrayGr(), vorher);
  std::int32_t aus = 0;
  for (std::int32_t i = 1; i <= s.Vektoren.ArrayGr(); ++i)
    if (s.Vektoren.Item(i).UserFlag == -1) ++aus;
  EXPECT_EQ(aus, 1);
}

TEST(PruefePunkte, SheetBorderAndLandUseDeviations) {
  Blattrand rand;
  TStruktur s(0.0005, rand);
  TEinstellungen e;
  Linie(s, "GG", {{0, 0}, {50, 0.3}, {100, 0}});
  Linie(s, "NG", {{0, 100}, {50, 100.005}, {100, 100}});
  const TPunktPruefung z = s.PruefePunkte(e);
  EXPECT_EQ(Status(s, 50, 0.3), -101);
  EXPECT_EQ(z.AnzMBR, 1);
  EXPECT_EQ(Status(s, 50, 100.005), -4);  // within MinKnick: removed
}

TEST(PruefePunkte, ArcChordsAndJunctions) {
  TKGLage lage;
  TStruktur s(0.0005, lage);
  TEinstellungen e;
  const std::int32_t b = s.NeuerBogen(10, 90, 0, 0);
  EXPECT_EQ(b, 1);
  // Chords of one arc: the vertex between them is an interior arc point.
  s.NeuerLinienpunkt(b, true, "GG", 10, 0);
  s.NeuerLinienpunkt(b, false, "GG", 7.0710678, 7.0710678);
  s.NeuerLinienpunkt(0, false, "GG", 0, 10);
  // A land-use boundary meeting a straight parcel boundary: the parcel boundary runs
  // straight through the junction.
  Linie(s, "GG", {{100, 0}, {150, 0}, {200, 0}});
  Linie(s, "NG", {{150, 0}, {150, 50}});
  s.PruefePunkte(e);
  EXPECT_EQ(Status(s, 7.0710678, 7.0710678), -2);
  EXPECT_EQ(Status(s, 150, 0), -300);
  // The arc walk leaves every vector marked, chord or not.
  for (std::int32_t i = 1; i <= s.Vektoren.ArrayGr(); ++i) EXPECT_EQ(s.Vektoren.Item(i).StrukturFlag, -1) << i;
}

TEST(Struktur, InputOperations) {
  TKGLage lage;
  TStruktur s(0.0005, lage);
  TGSTNummer n;
  n.Nummer.Setze("123");
  s.NeueGSTNummer(n);
  n.Unternummer.Setze("4");
  n.Art.Setze("G");
  s.NeueGSTNummer(n);
  EXPECT_EQ(s.GSTTextAnzahl, 4);
  EXPECT_EQ(s.GSTNummern.Item(2).Verweis, -1);

  Linie(s, "GG", {{0, 0}, {10, 0}});
  TGrenzpunkt g;
  g.Name.Setze("FIG124");
  g.Nummer.Setze("17");
  s.NeuerGrenzpunkt(g, 10.0002, 0.0001);  // within the snap tolerance of (10,0)
  EXPECT_EQ(s.Punkte.ArrayGr(), 2);
  const std::int32_t i = s.Punkte.Suche(10.0002, 0.0001);
  ASSERT_GT(i, 0);
  EXPECT_EQ(s.Punkte.Item(i).Rechts, 10.0002);
  EXPECT_EQ(s.Punkte.Item(i).UserFlag, 1);
  EXPECT_EQ(s.Grenzpunkte.Item(1).Nummer.Text(), "");

  // Control sequences leave fixed-point texts; a "%%" that opens none is text.
  const std::pair<const char*, const char*> festpunkte[] = {
      {"KT%%%123", "KT123"}, {"a%%ub", "aub"}, {"a%%176", "a176"}, {"a%%b", "a%%b"}, {"50%%", "50%%"}};
  for (auto [vorher, nachher] : festpunkte) {
    TFestpunkt f;
    f.Nummer.Setze(vorher);
    f.Tag.Setze(vorher);
    s.NeuerFestpunkt(f);
    const TFestpunkt& neu = s.Festpunkte.Item(s.Festpunkte.NumItems());
    EXPECT_EQ(neu.Nummer.Text(), nachher);
    EXPECT_EQ(neu.Tag.Text(), nachher);
  }
}

TEST(Struktur, TextPlacementMovesToTheCentre) {
  TText t;
  t.Text.Setze("Weg");
  t.Hoehe = 2;
  t.Ausrichtung = u'9';
  t.Rechts = 100;
  t.Hoch = 200;
  double cx = 0, cy = 0;
  TextAusdehnung("Weg", cx, cy);
  const double w = cx * 1.9166666666666667 * 2 / cy;
  TStruktur::TextPlatzieren(t);
  EXPECT_NEAR(t.Hoch, 201, 1e-9);
  EXPECT_NEAR(t.Rechts, 100 + w / 2, 1e-9);
  EXPECT_EQ(t.Ausrichtung, u'0');
  EXPECT_GT(w, 3.0);  // about 1.9 text heights for three letters
}

// The packed boundary points give back what went in, full-width texts and empty ones,
// also across the blocks their texts are kept in.
TEST(Grenzpunkte, GebenDieTexteUnveraendertZurueck) {
  TGrenzpunktListe liste;
  const std::string lang50(50, 'N'), lang30(30, '\xe4');
  for (int i = 0; i < 2000; ++i) {
    TGrenzpunkt g;
    g.Name.SetzeAnsi(i % 2 ? "FIG020" : "");
    g.Nummer.SetzeAnsi(i % 3 ? lang50 : std::to_string(i));
    g.Tag.SetzeAnsi(lang50.substr(0, static_cast<std::size_t>(i % 51)));
    g.Text.SetzeAnsi(i % 5 ? lang30 : "S1");
    g.DRechts = i;
    g.DHoch = -i;
    liste.Insert(g);
  }
  ASSERT_EQ(liste.NumItems(), 2000);
  for (int i : {0, 1, 2, 3, 4, 480, 481, 1999}) {
    const TGrenzpunkt g = liste.Item(i + 1);
    EXPECT_EQ(g.Name.Ansi(), i % 2 ? "FIG020" : "") << i;
    EXPECT_EQ(g.Nummer.Ansi(), i % 3 ? lang50 : std::to_string(i)) << i;
    EXPECT_EQ(g.Tag.Ansi(), lang50.substr(0, static_cast<std::size_t>(i % 51))) << i;
    EXPECT_EQ(g.Text.Ansi(), i % 5 ? lang30 : "S1") << i;
    EXPECT_EQ(g.DRechts, i);
    EXPECT_EQ(g.DHoch, -i);
  }
  EXPECT_THROW(liste.Item(0), EFehler);
  EXPECT_THROW(liste.Item(2001), EFehler);
}
