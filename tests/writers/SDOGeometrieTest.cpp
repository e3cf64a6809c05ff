// The geometry text of the Oracle Spatial load files read back by a decoder of its own,
// written from Oracle's element-info rules (etype 1003/2003 simple rings, 1005/2005
// compound rings of 2/1 line and 2/2 arc sub-elements sharing their end points): every
// area of the generated delivery keeps its rings, sense and area; an arc is a true arc
// through its halfway point or its stored chords; texts and oriented points carry the
// documented ordinates.
#include "writers/spatial/SDOGeometrie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/Fehler.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "readers/DXFLeser.h"
#include "run/Einstellungen.h"
#include "topology/Flaechenbildung.h"
#include "topology/Struktur.h"
#include "writers/Ausgabeebenen.h"

using namespace parzella;

namespace {

const std::string kBasis = PARZELLA_TEST_DATA "/dkm/basis";

struct Pkt {
  double x = 0, y = 0;
};

// Splits at every separator and keeps empty fields, so a text ending in the separator yields an
// empty last field: "a||b|" gives {"a", "", "b", ""}. Sdo relies on that empty field to check that
// each field was closed by '|'.
std::vector<std::string> Teile(const std::string& s, char t) {
  std::vector<std::string> r;
  std::size_t a = 0;
  for (std::size_t p = s.find(t); p != std::string::npos; p = s.find(t, a)) {
    r.push_back(s.substr(a, p - a));
    a = p + 1;
  }
  r.push_back(s.substr(a));
  return r;
}

// The text as SQL*Loader would split it into the object's fields.
struct Sdo {
  int gtyp = 0, srid = 0;
  std::vector<std::string> kopf;  // gtype, srid, slot, x, y, z
  std::vector<int> elemente;
  std::vector<std::string> ordinaten;
  // Expects header fields, then ';', then ordinates, then a closing ':'. For
  // "2003|-1|LEER||||1|1003|1|;0|0|:" the header splits into ten fields with an empty last one.
  // The first six go to kopf, the remaining {1, 1003, 1} form one element triple, and the
  // ordinates {"0", "0"} lie between ';' and ':'.
  explicit Sdo(const std::string& s) {
    const std::size_t semi = s.find(';');
    if (semi == std::string::npos || s.empty() || s.back() != ':') throw std::runtime_error("keine Geometrie: " + s);
    std::vector<std::string> f = Teile(s.substr(0, semi), '|');
    if (f.size() < 7 || !f.back().empty()) throw std::runtime_error("Kopf: " + s);
    f.pop_back();
    kopf.assign(f.begin(), f.begin() + 6);
    gtyp = std::stoi(f[0]);
    srid = std::stoi(f[1]);
    for (std::size_t i = 6; i < f.size(); ++i) elemente.push_back(std::stoi(f[i]));
    if (elemente.size() % 3) throw std::runtime_error("Tripel: " + s);
    // The length of size minus semi minus 2 leaves out both the ';' and the closing ':'.
    ordinaten = Teile(s.substr(semi + 1, s.size() - semi - 2), '|');
    if (ordinaten.empty() || !ordinaten.back().empty()) throw std::runtime_error("Ordinaten: " + s);
    ordinaten.pop_back();
  }
  // Indexes from 0, while element offsets count from 1; Elemente converts between them.
  double O(std::size_t i) const { return std::stod(ordinaten.at(i)); }
};

// Replaces the arc from a through b to c by 4096 points ending at c. The point a itself is left
// out, so the caller's previous point is not repeated. The centre comes from the circumcircle
// determinant d, and nearly collinear points give just c, a straight chord. Angles are measured
// from a and folded into [0, 2π): if b comes before c counter-clockwise the sweep is positive,
// otherwise it runs clockwise. For a=(10,10), b=(5,15), c=(0,10): d=100, the centre is (5,10),
// ab=π/2 is less than ac=π, and the sweep is +π.
std::vector<Pkt> Verdichte(Pkt a, Pkt b, Pkt c) {
  const double d = 2 * ((a.x * (b.y - c.y)) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (std::abs(d) < 1e-12) return {c};
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  const double mx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  const double my = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  const double r = std::hypot(a.x - mx, a.y - my), zwei = 2 * std::numbers::pi;
  auto mod = [&](double x) { return std::fmod(std::fmod(x, zwei) + zwei, zwei); };
  const double wa = std::atan2(a.y - my, a.x - mx);
  const double ac = mod(std::atan2(c.y - my, c.x - mx) - wa), ab = mod(std::atan2(b.y - my, b.x - mx) - wa);
  const double sweep = ab < ac ? ac : ac - zwei;
  std::vector<Pkt> v;
  for (int i = 1; i <= 4096; ++i) v.push_back({mx + r * std::cos(wa + sweep * i / 4096), my + r * std::sin(wa + sweep * i / 4096)});
  return v;
}

// Rings (or the line) of the geometry: etype, points with arcs densified. Offsets count
// ordinates from 1; a sub-element of a compound element runs up to and including the
// first point of the next one.
std::vector<std::pair<int, std::vector<Pkt>>> Elemente(const Sdo& g) {
  std::vector<std::pair<int, std::vector<Pkt>>> r;
  // ende is one past the last 1-based ordinate offset, so the last element runs to the end of the
  // ordinates.
  const std::size_t n = g.elemente.size() / 3, ende = g.ordinaten.size() + 1;
  auto off = [&](std::size_t e) { return std::size_t(g.elemente.at(3 * e)); };
  // Offset o names the x ordinate counted from 1, hence O(o - 1) for x and O(o) for y.
  auto xy = [&](std::size_t o) { return Pkt{g.O(o - 1), g.O(o)}; };
  for (std::size_t e = 0; e < n;) {
    const int etyp = g.elemente[3 * e + 1], interp = g.elemente[3 * e + 2];
    // Simple rings and lines take every pair from their own offset up to the next element's
    // offset.
    if (etyp == 1003 || etyp == 2003 || etyp == 2) {
      const std::size_t bis = e + 1 < n ? off(e + 1) : ende;
      std::vector<Pkt> p;
      for (std::size_t o = off(e); o < bis; o += 2) p.push_back(xy(o));
      r.emplace_back(etyp, p);
      ++e;
      continue;
    }
    // For a compound element, interp holds the number of sub-element triples that follow its own
    // triple.
    const std::size_t teile = std::size_t(interp);
    const std::size_t bisElement = e + 1 + teile < n ? off(e + 1 + teile) : ende;
    std::vector<Pkt> p{xy(off(e + 1))};
    for (std::size_t s = 1; s <= teile; ++s) {
      const std::size_t se = e + s;
      const std::size_t stop = s < teile ? off(se + 1) : bisElement;
      std::vector<std::size_t> pts;
      for (std::size_t o = off(se); o < stop; o += 2) pts.push_back(o);
      // Adding the next sub-element's first offset includes the shared end point; the last
      // sub-element stops before bisElement. In the arc-topped square, triples 1|2|1, 5|2|2, 9|2|1
      // over twelve ordinates give offsets 1,3,5, then 5,7,9 for the arc, then 9,11.
      if (s < teile) pts.push_back(stop);
      if (g.elemente.at(3 * se + 2) == 2) {
        // Arcs are taken three points at a time, stepping by two, so consecutive arcs share their
        // end points.
        for (std::size_t k = 0; k + 2 < pts.size(); k += 2)
          for (const Pkt& q : Verdichte(xy(pts[k]), xy(pts[k + 1]), xy(pts[k + 2]))) p.push_back(q);
      } else {
        // Starts at 1 because the first point is already the last one pushed.
        for (std::size_t k = 1; k < pts.size(); ++k) p.push_back(xy(pts[k]));
      }
    }
    r.emplace_back(etyp, p);
    // Skips the compound's own triple and all of its sub-elements.
    e += 1 + teile;
  }
  return r;
}

// Shoelace sum over consecutive points without wrapping, so it needs a closed ring whose last
// point repeats the first; counter-clockwise rings come out positive.
double Vorzeichenflaeche(const std::vector<Pkt>& r) {
  double a = 0;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return a / 2;
}

// Reads the community's DXF drawing into s, checks its points with default settings and runs
// BildeKG, BildeGST and BildeNF, which fill the polygon arrays the tests read.
struct Gemeinde {
  TKGLage lage;
  // Members are initialised in declaration order, so lage exists before s receives it.
  TStruktur s{0.0005, lage};
  explicit Gemeinde(const std::string& KG) {
    TBlattAuskunft blatt;
    TDXFPuffer puffer;
    TDXFLeser leser(blatt, puffer);
    leser.InitDXFLeser('.', false, true, false, false, 0.01);
    leser.LeseDXFDatei(kBasis + "/KG/" + KG + ".dxf", true, s);
    TEinstellungen e;
    s.PruefePunkte(e);
    BildeKG(s, true, false);
    BildeGST(s, true, false);
    BildeNF(s, true, false);
  }
};

TEST(SDOGeometrie, AreasOfTheGeneratedDeliveryDecodeToTheirRingsSenseAndArea) {
  int geprueft = 0, mitLoch = 0, mitBogen = 0;
  // Both communities, arcs dissolved and kept, parcels and land-use areas.
  for (int fall = 0; fall < 8; ++fall) {
    // Cases 0 to 3 use 14168 and cases 4 to 7 use 14169; bit 2 dissolves arcs and bit 1 picks land
    // use, so case 6 is 14169 with arcs dissolved and parcels.
    const char* kg = fall < 4 ? "14168" : "14169";
    const bool aufloesen = (fall & 2) != 0;
    const bool nutzung = (fall & 1) != 0;
    SCOPED_TRACE(std::string(kg) + (aufloesen ? " arcs dissolved" : " arcs kept") + (nutzung ? " land use" : " parcels"));
    Gemeinde g(kg);
    const TPolyArray& A = nutzung ? g.s.NFPolygone : g.s.GSTPolygone;
    TSDOGeometrie w;
    w.SRID = 31256;
    w.Stellen = 6;
    w.BogenAufl = aufloesen;
    for (std::int32_t i = 1; i <= A.ArrayGr(); ++i) {
      // Entries with a negative LochIndex are skipped; every other entry is written with all the
      // rings that Ringe(A, i) lists for it.
      if (A.Item(i).LochIndex < 0) continue;
      const Sdo d(w.Polygon(A, {i}));
      ASSERT_EQ(d.gtyp, 2003);
      ASSERT_EQ(d.srid, 31256);
      EXPECT_EQ(d.kopf[2], "LEER");
      const auto elemente = Elemente(d);
      const std::vector<std::int32_t> ringe = Ringe(A, i);
      ASSERT_EQ(elemente.size(), ringe.size()) << "polygon " << i;
      mitLoch += ringe.size() > 1;
      for (std::size_t r = 0; r < ringe.size(); ++r) {
        const int etyp = elemente[r].first;
        EXPECT_TRUE(etyp % 1000 == 3 || etyp % 1000 == 5) << etyp;
        // The first ring must be exterior (1003 or 1005) and each later one interior (2003 or
        // 2005).
        EXPECT_EQ(etyp / 1000, r == 0 ? 1 : 2);
        mitBogen += etyp % 1000 == 5;
        const TPolyArrayPoly& p = A.Item(ringe[r]);
        const std::vector<Pkt>& pk = elemente[r].second;
        EXPECT_NEAR(pk.front().x, pk.back().x, 1e-6);
        EXPECT_NEAR(pk.front().y, pk.back().y, 1e-6);
        // Stored order: the signed areas agree, with true arcs when they are kept.
        const double gespeichert = A.BerechneFlaecheDrehung(p.Anfang, p.Ende, !aufloesen);
        // Kept arcs are compared with the true-arc area, so the 4096 chords get the looser
        // relative tolerance of 1e-4. Both tolerances scale with the area but never drop below
        // their absolute value.
        EXPECT_NEAR(Vorzeichenflaeche(pk), gespeichert, (aufloesen ? 1e-6 : 1e-4) * std::max(1.0, std::abs(gespeichert)))
            << "ring " << ringe[r];
      }
      ++geprueft;
    }
  }
  // These counts make the test fail if the data no longer contains holes or compound rings.
  EXPECT_GT(geprueft, 20);
  EXPECT_GT(mitLoch, 0);
  EXPECT_GT(mitBogen, 0);

  Gemeinde g("14168");
  TSDOGeometrie w;
  // The writer keeps its defaults here, so the SRID reads back as -1.
  for (std::int32_t i = 1; i <= g.s.SGLinien.ArrayGr(); ++i) {
    const TPolylineArrayLinie& l = g.s.SGLinien.Item(i);
    const Sdo d(w.Linie(g.s.SGLinien, i));
    EXPECT_EQ(d.gtyp, 2002);
    EXPECT_EQ(d.srid, -1);
    const auto e = Elemente(d);
    ASSERT_EQ(e.size(), 1u);
    // Only a plain line element is checked to keep every stored entry; a compound line would hold
    // densified arc points.
    if (e[0].first == 2) {
      EXPECT_EQ(std::int32_t(e[0].second.size()), l.Ende - l.Anfang + 1);
    }
  }
}

TEST(SDOGeometrie, ACompoundRingKeepsItsArcThroughTheHalfwayPoint) {
  // A 10 x 10 square topped by a half circle of radius 5 about (5, 10). Entries flagged 1 lie on
  // arc 1, and the two inner ones are stored chord points.
  TPunktArray punkte{16, 0.0005};
  TBogenTab boegen;
  TPolyArray polygone{16};
  polygone.SetPunktArray(&punkte);
  polygone.SetBogenTab(&boegen);
  TBogenTabEintrag a;
  a.Radius = 5;
  a.RechtsM = 5;
  a.HochM = 10;
  boegen.Insert(a);
  const double s = 5 * std::sqrt(0.5);
  TPolyArrayPoly p;
  p.Anfang = 1;
  for (auto [x, y, b] : {std::tuple{0.0, 0.0, 0}, {10.0, 0.0, 0}, {10.0, 10.0, 1}, {5 + s, 10 + s, 1}, {5.0, 15.0, 1},
                         {5 - s, 10 + s, 1}, {0.0, 10.0, 0}, {0.0, 0.0, 0}}) {
    TPunktArrayPunkt q;
    q.Rechts = x;
    q.Hoch = y;
    polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(punkte.InsertItem(q)), b});
  }
  p.Ende = polygone.PunktTab().NumItems();
  polygone.InsertItem(p);

  TSDOGeometrie w;
  w.Dezimal = ',';
  w.Stellen = 3;
  const std::string t = w.Polygon(polygone, {1});
  // The arc is written as start (10,10), halfway point (5,15) and end (0,10), and its chord points
  // are dropped. The halfway point carries six decimals where the rest use Stellen = 3.
  EXPECT_EQ(t, "2003|-1|LEER||||1|1005|3|1|2|1|5|2|2|9|2|1|;0,000|0,000|10,000|0,000|10,000|10,000|5,000000|"
               "15,000000|0,000|10,000|0,000|0,000|:");
  w.Dezimal = '.';
  const auto e = Elemente(Sdo(w.Polygon(polygone, {1})));
  // Square plus half disc: 100 + π·25/2 ≈ 139.27.
  EXPECT_NEAR(Vorzeichenflaeche(e.at(0).second), 100 + std::numbers::pi * 12.5, 1e-3);

  w.BogenAufl = true;
  const Sdo d(w.Polygon(polygone, {1}));
  // Dissolved, the ring becomes one simple element carrying all eight stored points, which is
  // sixteen ordinates.
  EXPECT_EQ(d.elemente, (std::vector<int>{1, 1003, 1}));
  EXPECT_EQ(d.ordinaten.size(), 16u);
}

TEST(SDOGeometrie, TextsAndOrientedPoints) {
  TSDOGeometrie w;
  w.SRID = 31255;
  EXPECT_EQ(w.Text(100, 200, 90, "12", 8),
            "2001|31255|LEER||||1|0|6001|8|1|1|;90.000|0|0|1|134283264|2|12849|100.000|200.000|:");
  // Five characters take two words, the second padded with zero bytes.
  const Sdo t(w.Text(1, 2, 0, "ABCDE", 0));
  // The longer text raises the offset of the second triple from 8 to 9, adding one ordinate.
  EXPECT_EQ(t.elemente, (std::vector<int>{1, 0, 6001, 9, 1, 1}));
  EXPECT_EQ(t.ordinaten.at(4), "65536");
  EXPECT_EQ(t.ordinaten.at(5), "5");
  EXPECT_EQ(t.ordinaten.at(6), std::to_string(0x44434241));
  EXPECT_EQ(t.ordinaten.at(7), "69");

  // The header's third slot and its x and y fields change with PunktFuellen, as the "voll" and
  // "LEER" forms show.
  w.PunktFuellen = true;
  EXPECT_EQ(w.OrientierterPunkt(10.5, 20.25, 90),
            "2001|31255|voll|10.500|20.250||1|0|6000|4|1|1|;0.000|1.000|0|10.500|20.250|:");
  w.PunktFuellen = false;
  EXPECT_EQ(Sdo(w.OrientierterPunkt(1, 2, 0)).kopf[2], "LEER");
}

}  // namespace
