// SQL Server geometry bytes read back by a decoder of their own, written from the
// published layout of the type (SRID, version, properties, points, figures, shapes,
// segments) and not from the encoder: every parcel and land-use area of the generated
// delivery keeps its rings, area and sense; arcs stay true arcs through their halfway
// point; the short forms and collections carry the counts and types the reader expects.
#include "writers/sqlserver/SQLWriterStruktur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "core/Fehler.h"
#include "core/StringDatei.h"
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
struct Fig {
  int attr = 0;
  std::int32_t erster = 0;
};
struct Shp {
  std::int32_t eltern = 0, figur = 0;
  int typ = 0;
};

// The serialized geometry as a reader of the format sees it. Every read is checked
// against the end, and the whole buffer must be consumed.
struct Geom {
  std::int32_t srid = 0;
  int version = 0, eigenschaften = 0;
  std::vector<Pkt> punkte;
  std::vector<Fig> figuren;
  std::vector<Shp> shapes;
  std::vector<int> segmente;

  explicit Geom(const std::vector<std::uint8_t>& b) {
    std::size_t p = 0;
    auto nimm = [&](std::size_t n) {
      if (p + n > b.size()) throw std::out_of_range("Geometrie zu kurz");
      const std::size_t alt = p;
      p += n;
      return alt;
    };
    auto u8 = [&] { return int(b[nimm(1)]); };
    auto i32 = [&] {
      const std::size_t q = nimm(4);
      std::uint32_t v = 0;
      for (int k = 3; k >= 0; --k) v = (v << 8) | b[q + std::size_t(k)];
      return std::int32_t(v);
    };
    auto f64 = [&] {
      const std::size_t q = nimm(8);
      std::uint64_t v = 0;
      for (int k = 7; k >= 0; --k) v = (v << 8) | b[q + std::size_t(k)];
      double d;
      std::memcpy(&d, &v, 8);
      return d;
    };
    srid = i32();
    version = u8();
    eigenschaften = u8();
    const int dims = 2 + (eigenschaften & 1) + ((eigenschaften >> 1) & 1);
    if (eigenschaften & 0x08) {
      punkte.push_back({f64(), f64()});
      figuren.push_back({1, 0});
      shapes.push_back({-1, 0, 1});
    } else if (eigenschaften & 0x10) {
      punkte.push_back({f64(), f64()});
      punkte.push_back({f64(), f64()});
      figuren.push_back({1, 0});
      shapes.push_back({-1, 0, 2});
    } else {
      const std::int32_t n = i32();
      for (std::int32_t i = 0; i < n; ++i) punkte.push_back({f64(), f64()});
      for (int d = 2; d < dims; ++d)
        for (std::int32_t i = 0; i < n; ++i) f64();
      const std::int32_t nf = i32();
      for (std::int32_t i = 0; i < nf; ++i) {
        const int a = u8();
        figuren.push_back({a, i32()});
      }
      const std::int32_t ns = i32();
      for (std::int32_t i = 0; i < ns; ++i) {
        Shp s;
        s.eltern = i32();
        s.figur = i32();
        s.typ = u8();
        shapes.push_back(s);
      }
      if (version == 2) {
        const std::int32_t nseg = i32();
        for (std::int32_t i = 0; i < nseg; ++i) segmente.push_back(u8());
      }
    }
    if (p != b.size()) throw std::runtime_error("Bytes nach dem Ende der Geometrie");
  }

  // Points of figure f.
  std::vector<Pkt> Figur(std::size_t f) const {
    const std::size_t a = std::size_t(figuren.at(f).erster);
    const std::size_t e = f + 1 < figuren.size() ? std::size_t(figuren[f + 1].erster) : punkte.size();
    if (a > e || e > punkte.size()) throw std::out_of_range("Figur außerhalb der Punkte");
    return {punkte.begin() + std::ptrdiff_t(a), punkte.begin() + std::ptrdiff_t(e)};
  }
  // Figures of shape s (a shape's figures run up to the next shape that has its own).
  std::pair<std::size_t, std::size_t> Figuren(std::size_t s) const {
    const std::size_t a = std::size_t(shapes.at(s).figur);
    std::size_t e = figuren.size();
    for (std::size_t t = s + 1; t < shapes.size(); ++t)
      if (shapes[t].typ != 4 && shapes[t].typ != 5 && shapes[t].typ != 6 && shapes[t].typ != 7) {
        e = std::size_t(shapes[t].figur);
        break;
      }
    return {a, e};
  }
};

// Arc from A through B to C as many short chords, in the sense that passes B.
std::vector<Pkt> Verdichte(Pkt a, Pkt b, Pkt c) {
  const double d = 2 * ((a.x * (b.y - c.y)) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (std::abs(d) < 1e-12) return {c};
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  const double mx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  const double my = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  const double r = std::hypot(a.x - mx, a.y - my);
  const double zwei = 2 * std::numbers::pi;
  auto w = [&](Pkt p) { return std::atan2(p.y - my, p.x - mx); };
  auto mod = [&](double x) { return std::fmod(std::fmod(x, zwei) + zwei, zwei); };
  const double wa = w(a), ac = mod(w(c) - wa), ab = mod(w(b) - wa);
  const double sweep = ab < ac ? ac : ac - zwei;
  std::vector<Pkt> r_;
  const int n = 4096;
  for (int i = 1; i <= n; ++i) r_.push_back({mx + r * std::cos(wa + sweep * i / n), my + r * std::sin(wa + sweep * i / n)});
  return r_;
}

// The ring of figure f as straight chords, arcs densified along the segment list.
std::vector<Pkt> Ring(const Geom& g, std::size_t f, std::size_t& Segment) {
  const std::vector<Pkt> p = g.Figur(f);
  if (g.figuren[f].attr != 3 || g.version != 2) return p;
  std::vector<Pkt> r{p.at(0)};
  std::size_t i = 0;
  while (i + 1 < p.size()) {
    const int s = g.segmente.at(Segment++);
    if (s == 0 || s == 2) {
      r.push_back(p.at(++i));
    } else {
      for (const Pkt& q : Verdichte(p.at(i), p.at(i + 1), p.at(i + 2))) r.push_back(q);
      i += 2;
    }
  }
  return r;
}

double Vorzeichenflaeche(const std::vector<Pkt>& r) {
  double a = 0;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
  return a / 2;
}

struct Gemeinde {
  TKGLage lage;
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

TEST(SQLWriterStruktur, AreasOfTheGeneratedDeliveryDecodeToTheirRingsSenseAndArea) {
  int geprueft = 0, mitLoch = 0, mitBogen = 0;
  // Both communities, arcs dissolved and kept, parcels and land-use areas.
  for (int fall = 0; fall < 8; ++fall) {
    const char* kg = fall < 4 ? "14168" : "14169";
    const bool aufloesen = (fall & 2) != 0;
    const bool nutzung = (fall & 1) != 0;
    SCOPED_TRACE(std::string(kg) + (aufloesen ? " arcs dissolved" : " arcs kept") + (nutzung ? " land use" : " parcels"));
    Gemeinde g(kg);
    const TPolyArray& A = nutzung ? g.s.NFPolygone : g.s.GSTPolygone;
    TStrukturToSQLPolygon w;
    w.SetSRID(31256);
    w.SetPolyArray(&A);
    w.SetDoCollection(false);
    w.SetBogenAufl(aufloesen);
    for (std::int32_t i = 1; i <= A.ArrayGr(); ++i) {
      if (A.Item(i).LochIndex < 0) continue;
      w.WriteGeometry(i);
      const Geom d(w.GetBufAsBytes());
      EXPECT_EQ(w.GetBufAsHex(), BytesToHex(w.GetBufAsBytes()));
      ASSERT_EQ(d.srid, 31256);
      ASSERT_EQ(d.eigenschaften, 0x04);
      ASSERT_EQ(d.shapes.size(), 1u);
      EXPECT_EQ(d.shapes[0].eltern, -1);
      EXPECT_EQ(d.shapes[0].typ, d.version == 2 ? 10 : 3);
      if (aufloesen) {
        EXPECT_EQ(d.version, 1);
      }
      mitBogen += d.version == 2;
      const std::vector<std::int32_t> ringe = Ringe(A, i);
      ASSERT_EQ(d.figuren.size(), ringe.size()) << "polygon " << i;
      mitLoch += ringe.size() > 1;
      double flaeche = 0;
      std::size_t segment = 0;
      for (std::size_t f = 0; f < ringe.size(); ++f) {
        if (d.version == 1) {
          EXPECT_EQ(d.figuren[f].attr, f == 0 ? 2 : 0);
        }
        const std::vector<Pkt> r = Ring(d, f, segment);
        const TPolyArrayPoly& p = A.Item(ringe[f]);
        if (aufloesen) {
          ASSERT_EQ(std::int32_t(r.size()), p.Ende - p.Anfang + 1);
        }
        const std::vector<Pkt> roh = d.Figur(f);
        EXPECT_EQ(roh.front().x, roh.back().x);
        EXPECT_EQ(roh.front().y, roh.back().y);
        // Written against the stored sense, so the signed areas are opposite; a kept
        // arc is compared with the ring's true-arc area.
        const double gelesen = Vorzeichenflaeche(r);
        const double gespeichert = A.BerechneFlaecheDrehung(p.Anfang, p.Ende, !aufloesen);
        EXPECT_NEAR(gelesen, -gespeichert, (aufloesen ? 1e-6 : 1e-4) * std::max(1.0, std::abs(gespeichert)))
            << "ring " << ringe[f];
        flaeche += f == 0 ? std::abs(gelesen) : -std::abs(gelesen);
      }
      EXPECT_EQ(segment, d.segmente.size());
      // The record's area counts its arcs as arcs: the kept arcs give it back.
      if (!aufloesen) {
        EXPECT_NEAR(flaeche, std::abs(A.Item(i).Flaeche), 1e-2 + 1e-4 * flaeche) << "polygon " << i;
      }
      EXPECT_DOUBLE_EQ(w.GeomArea(), std::round(A.Item(i).Flaeche * 100) / 100);
      ++geprueft;
    }
  }
  EXPECT_GT(geprueft, 20);
  EXPECT_GT(mitLoch, 0) << "the delivery has a parcel with a hole";
  EXPECT_GT(mitBogen, 0) << "the delivery has a parcel with an arc";

  Gemeinde g("14168");
  // Boundary lines: every entry a vertex in stored order, two points in the short form.
  TStrukturToSQLPolyline l;
  l.SetPolylineArray(&g.s.SGLinien);
  l.SetDoCollection(false);
  for (std::int32_t i = 1; i <= g.s.SGLinien.ArrayGr(); ++i) {
    const TPolylineArrayLinie& z = g.s.SGLinien.Item(i);
    l.WriteGeometry(i);
    const Geom d(l.GetBufAsBytes());
    const std::int32_t n = z.Ende - z.Anfang + 1;
    EXPECT_EQ(d.eigenschaften, n == 2 ? 0x14 : 0x04);
    ASSERT_EQ(std::int32_t(d.punkte.size()), n);
    const TPunktArrayPunkt& erster = g.s.SGLinien.PunktArray()->Item(g.s.SGLinien.PunktTab().Item(z.Anfang).Punkt);
    EXPECT_EQ(d.punkte[0].x, erster.Rechts);
    EXPECT_EQ(d.punkte[0].y, erster.Hoch);
  }
}

// A 10 x 10 square whose top side is a half circle about (5, 10) stored as chords of
// arc 1; the sense of the arc is given either way round.
struct Bogenring {
  TPunktArray punkte{16, 0.0005};
  TBogenTab boegen;
  TPolyArray polygone{16};
  Bogenring(std::int8_t Normal, std::int32_t Bogen) {
    polygone.SetPunktArray(&punkte);
    polygone.SetBogenTab(&boegen);
    TBogenTabEintrag a;
    a.Radius = 5;
    a.RechtsM = 5;
    a.HochM = 10;
    a.Normal = Normal;
    boegen.Insert(a);
    const double s = 5 * std::sqrt(0.5);
    const std::vector<std::pair<Pkt, std::int32_t>> ring = {
        {{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, Bogen}, {{5 + s, 10 + s}, Bogen}, {{5, 15}, Bogen},
        {{5 - s, 10 + s}, Bogen}, {{0, 10}, 0}, {{0, 0}, 0}};
    TPolyArrayPoly p;
    p.Anfang = polygone.PunktTab().NumItems() + 1;
    for (const auto& [q, b] : ring) {
      TPunktArrayPunkt pp;
      pp.Rechts = q.x;
      pp.Hoch = q.y;
      polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(punkte.InsertItem(pp)), b});
    }
    p.Ende = polygone.PunktTab().NumItems();
    p.HatArc = true;
    p.Flaeche = 100 + std::numbers::pi * 12.5;
    polygone.InsertItem(p);
  }
};

TEST(SQLWriterStruktur, ArcsStayCurvesThroughTheirHalfwayPointOrAreDissolved) {
  for (auto [normal, bogen] : {std::pair<std::int8_t, std::int32_t>{1, 1}, {-1, -1}}) {
    SCOPED_TRACE(int(normal));
    Bogenring b(normal, bogen);
    TStrukturToSQLPolygon w;
    w.SetPolyArray(&b.polygone);
    w.WriteGeometry(1);
    const Geom d(w.GetBufAsBytes());
    EXPECT_EQ(d.srid, -1);
    ASSERT_EQ(d.version, 2);
    ASSERT_EQ(d.shapes.size(), 1u);
    EXPECT_EQ(d.shapes[0].typ, 10);
    ASSERT_EQ(d.figuren.size(), 1u);
    EXPECT_EQ(d.figuren[0].attr, 3);
    // Backwards: up the left side, over the arc, down the right side, back along the base.
    EXPECT_EQ(d.segmente, (std::vector<int>{2, 3, 2, 0}));
    ASSERT_EQ(d.punkte.size(), 6u);
    EXPECT_NEAR(d.punkte[2].x, 5, 1e-9);
    EXPECT_NEAR(d.punkte[2].y, 15, 1e-9);
    std::size_t seg = 0;
    const std::vector<Pkt> r = Ring(d, 0, seg);
    EXPECT_EQ(seg, d.segmente.size());
    EXPECT_NEAR(Vorzeichenflaeche(r), -(100 + std::numbers::pi * 12.5), 1e-3);

    // With a straight square of the same group the whole is one geometry; a
    // multipolygon holds straight polygons only, so the curve polygon and the square
    // are gathered in a geometry collection.
    {
      TPolyArrayPoly q;
      q.Anfang = b.polygone.PunktTab().NumItems() + 1;
      for (auto [x, y] : {std::pair{20.0, 0.0}, {30.0, 0.0}, {30.0, 10.0}, {20.0, 0.0}}) {
        TPunktArrayPunkt pp;
        pp.Rechts = x;
        pp.Hoch = y;
        b.polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(b.punkte.InsertItem(pp)), 0});
      }
      q.Ende = b.polygone.PunktTab().NumItems();
      q.UserFlag = 5;
      auto flagge = [&](std::int32_t Flag) {
        TPolyArrayPoly r = b.polygone.Item(1);
        r.UserFlag = Flag;
        b.polygone.SetItem(r, 1);
      };
      flagge(5);
      b.polygone.InsertItem(q);
      w.WriteGeometry(1);
      const Geom c(w.GetBufAsBytes());
      ASSERT_EQ(c.shapes.size(), 3u);
      EXPECT_EQ(c.shapes[0].typ, 7);
      EXPECT_EQ(c.shapes[1].typ, 10);
      EXPECT_EQ(c.shapes[2].typ, 3);
      EXPECT_EQ(c.figuren.at(1).attr, 1) << "a straight ring of a version 2 geometry is a line figure";
      flagge(-1);
    }

    // Dissolved: version 1 and every stored entry.
    w.SetBogenAufl(true);
    w.WriteGeometry(1);
    const Geom e(w.GetBufAsBytes());
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(e.shapes[0].typ, 3);
    EXPECT_EQ(e.figuren[0].attr, 2);
    EXPECT_EQ(e.punkte.size(), 8u);
  }
}

TEST(SQLWriterStruktur, ShortFormsAndCollections) {
  TPunktArray punkte(16, 0.0005);
  for (auto [x, y, flag] : {std::tuple{1.5, 2.5, -1}, {3.0, 4.0, 7}, {5.0, 6.0, 7}, {7.0, 8.0, 7}, {9.0, 1.0, 8}}) {
    TPunktArrayPunkt p;
    p.Rechts = x;
    p.Hoch = y;
    p.UserFlag = flag;
    punkte.InsertItem(p);
  }
  TStrukturToSQLPoint w;
  w.SetSRID(31255);
  w.WritePoint(0, 0, 2.5, 1.5);
  ASSERT_EQ(w.GetBufAsBytes().size(), 22u);
  Geom d(w.GetBufAsBytes());
  EXPECT_EQ(d.eigenschaften, 0x0C);
  EXPECT_EQ(d.version, 1);
  EXPECT_EQ(d.punkte[0].x, 1.5);
  EXPECT_EQ(d.punkte[0].y, 2.5);

  // Points 2 to 4 share a positive flag: one multipoint of three point shapes.
  w.SetPunktArray(&punkte);
  w.WriteGeometry(2);
  const Geom m(w.GetBufAsBytes());
  EXPECT_EQ(m.eigenschaften, 0x04);
  ASSERT_EQ(m.punkte.size(), 3u);
  ASSERT_EQ(m.shapes.size(), 4u);
  EXPECT_EQ(m.shapes[0].typ, 4);
  EXPECT_EQ(m.shapes[0].eltern, -1);
  for (std::size_t s = 1; s < 4; ++s) {
    EXPECT_EQ(m.shapes[s].typ, 1);
    EXPECT_EQ(m.shapes[s].eltern, 0);
    EXPECT_EQ(m.figuren.at(std::size_t(m.shapes[s].figur)).erster, std::int32_t(s - 1));
  }
  w.WriteGeometry(5);
  EXPECT_EQ(w.GetBufAsBytes().size(), 22u);

  // Two squares with the same flag are one multipolygon; a third with another flag
  // stands alone.
  TPolyArray polygone(16);
  polygone.SetPunktArray(&punkte);
  for (auto [x0, flag] : {std::pair{0.0, 3}, {20.0, 3}, {40.0, 4}}) {
    TPolyArrayPoly p;
    p.Anfang = polygone.PunktTab().NumItems() + 1;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}, {0.0, 0.0}}) {
      TPunktArrayPunkt q;
      q.Rechts = x0 + dx;
      q.Hoch = dy;
      polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(punkte.InsertItem(q)), 0});
    }
    p.Ende = polygone.PunktTab().NumItems();
    p.UserFlag = flag;
    p.Flaeche = 100;
    polygone.InsertItem(p);
  }
  TStrukturToSQLPolygon f;
  f.SetPolyArray(&polygone);
  f.WriteGeometry(1);
  const Geom mp(f.GetBufAsBytes());
  ASSERT_EQ(mp.shapes.size(), 3u);
  EXPECT_EQ(mp.shapes[0].typ, 6);
  EXPECT_EQ(mp.shapes[1].eltern, 0);
  EXPECT_EQ(mp.shapes[2].eltern, 0);
  EXPECT_EQ(mp.shapes[2].figur, 1);
  EXPECT_EQ(mp.figuren.size(), 2u);
  EXPECT_EQ(mp.punkte.size(), 10u);
  EXPECT_DOUBLE_EQ(f.GeomArea(), 200);
  f.WriteGeometry(3);
  EXPECT_EQ(Geom(f.GetBufAsBytes()).shapes.size(), 1u);

  // An empty ring is refused, never written as a geometry without points.
  TPolyArrayPoly leer;
  leer.Anfang = 1;
  leer.Ende = 1;
  polygone.InsertItem(leer);
  EXPECT_THROW(f.WriteGeometry(4), EFehler);
}

}  // namespace
