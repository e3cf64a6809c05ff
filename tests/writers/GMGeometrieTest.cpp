// GeoMedia geometry blobs read back by a reader of their own, written from the layout of
// the format (type identifier, little-endian numbers, byte counts before members) and
// not from the encoder: sizes and bytes of the simple forms, composite rings of straight
// and arc segments with shared joints, the sense and the radius sign of arcs, boundaries
// with holes, and every area of the generated delivery with its rings and area.
#include "writers/fm0/GMGeometrie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "readers/DXFLeser.h"
#include "run/Einstellungen.h"
#include "topology/Flaechenbildung.h"
#include "topology/Identifikation.h"
#include "topology/Struktur.h"
#include "writers/Ausgabeebenen.h"

using namespace parzella;

namespace {

const std::string kBasis = PARZELLA_TEST_DATA "/dkm/basis";
const std::uint8_t kGuidRest[15] = {0xFF, 0xD2, 0x0F, 0xBC, 0x8C, 0xCF, 0x11, 0xAB,
                                    0xDE, 0x08, 0x00, 0x36, 0x01, 0xB7, 0x69};

struct Pkt {
  double x = 0, y = 0, z = 0;
};

// One geometry as a reader of the format sees it; containers hold their members.
struct Geo {
  int typ = 0;
  std::vector<Pkt> punkte;            // point, polyline, polygon; arc: start, end
  Pkt normal;                         // arc; orientation of an oriented point
  double radius = 0, drehung = 0;     // arc; text
  std::vector<std::uint8_t> format;   // text: the four bytes before the length
  std::string text;
  std::vector<Geo> glieder;           // composite, boundary (outer, holes), collection
};

struct Leser {
  const std::vector<std::uint8_t>& b;
  std::size_t p = 0;
  std::size_t Nimm(std::size_t n) {
    if (p + n > b.size()) throw std::out_of_range("Blob zu kurz");
    p += n;
    return p - n;
  }
  std::int32_t I32() {
    const std::size_t q = Nimm(4);
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | b[q + std::size_t(k)];
    return std::int32_t(v);
  }
  double F64() {
    const std::size_t q = Nimm(8);
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | b[q + std::size_t(k)];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  Pkt P() {
    Pkt r;
    r.x = F64();
    r.y = F64();
    r.z = F64();
    return r;
  }
  Geo Glied() {
    const std::int32_t n = I32();
    if (n < 16) throw std::runtime_error("Glied mit " + std::to_string(n) + " Bytes");
    const std::size_t q = Nimm(std::size_t(n));
    const std::vector<std::uint8_t> teil(b.begin() + std::ptrdiff_t(q), b.begin() + std::ptrdiff_t(q) + n);
    return Lies(teil);
  }
  static Geo Lies(const std::vector<std::uint8_t>& b) {
    Leser l{b};
    const std::size_t k = l.Nimm(16);
    if (std::memcmp(b.data() + k + 1, kGuidRest, 15) != 0) throw std::runtime_error("keine GeoMedia-Kennung");
    Geo g;
    g.typ = b[k];
    switch (g.typ) {
      case 0xC0: g.punkte.push_back(l.P()); break;
      case 0xC8: g.punkte.push_back(l.P()); g.normal = l.P(); break;
      case 0xC9: {
        g.punkte.push_back(l.P());
        g.drehung = l.F64();
        g.normal = l.P();
        const std::size_t f = l.Nimm(4);
        g.format.assign(b.begin() + std::ptrdiff_t(f), b.begin() + std::ptrdiff_t(f) + 4);
        const std::int32_t n = l.I32();
        const std::size_t t = l.Nimm(std::size_t(n));
        g.text.assign(reinterpret_cast<const char*>(b.data() + t), std::size_t(n));
        break;
      }
      case 0xC2:
      case 0xC3: {
        const std::int32_t n = l.I32();
        for (std::int32_t i = 0; i < n; ++i) g.punkte.push_back(l.P());
        break;
      }
      case 0xCA:
        g.punkte.push_back(l.P());
        g.punkte.push_back(l.P());
        g.normal = l.P();
        g.radius = l.F64();
        break;
      case 0xCC:
      case 0xC6: {
        const std::int32_t m = l.I32();
        for (std::int32_t i = 0; i < m; ++i) g.glieder.push_back(l.Glied());
        break;
      }
      case 0xC5:
        g.glieder.push_back(l.Glied());
        g.glieder.push_back(l.Glied());
        break;
      default: throw std::runtime_error("unbekannter Typ " + std::to_string(g.typ));
    }
    if (l.p != b.size()) throw std::runtime_error("Bytes nach dem Ende");
    return g;
  }
};

double Sehne(const Pkt& a, const Pkt& e) { return (a.x * e.y - e.x * a.y) / 2; }

// The signed area that a ring's segment adds (shoelace of the chord plus the circular
// segment of an arc, on the side its normal and radius give).
double Beitrag(const Geo& s, Pkt& letzter, bool& erster) {
  double a = 0;
  auto weiter = [&](const Pkt& p) {
    if (!erster) a += Sehne(letzter, p);
    letzter = p;
    erster = false;
  };
  if (s.typ == 0xC2 || s.typ == 0xC3) {
    if (!erster && (std::abs(s.punkte.front().x - letzter.x) > 1e-9 || std::abs(s.punkte.front().y - letzter.y) > 1e-9))
      throw std::runtime_error("Segmente ohne gemeinsamen Punkt");
    for (const Pkt& p : s.punkte) weiter(p);
    return a;
  }
  if (s.typ != 0xCA) throw std::runtime_error("kein Ringsegment");
  if (!erster && (std::abs(s.punkte[0].x - letzter.x) > 1e-9 || std::abs(s.punkte[0].y - letzter.y) > 1e-9))
    throw std::runtime_error("Bogen ohne gemeinsamen Punkt");
  weiter(s.punkte[0]);
  weiter(s.punkte[1]);
  const double r = std::abs(s.radius);
  const double c = std::hypot(s.punkte[1].x - s.punkte[0].x, s.punkte[1].y - s.punkte[0].y);
  const double halb = std::asin(std::min(1.0, c / (2 * r)));
  const double w = s.radius > 0 ? 2 * std::numbers::pi - 2 * halb : 2 * halb;
  const double segment = r * r / 2 * (w - std::sin(w));
  return a + (s.normal.z > 0 ? segment : -segment);
}

double RingFlaeche(const Geo& g) {
  Pkt letzter;
  bool erster = true;
  if (g.typ == 0xC3) return Beitrag(g, letzter, erster);
  if (g.typ != 0xCC) throw std::runtime_error("kein Ring");
  double a = 0;
  for (const Geo& s : g.glieder) a += Beitrag(s, letzter, erster);
  return a;
}

// A ring in the point table: a 10 x 10 square whose top side is a half circle about
// (5, 10), stored as chords of arc 1 (in the arc's sense, or against it).
struct Bogenring {
  TPunktArray punkte{16, 0.0005};
  TBogenTab boegen;
  TPolyArray polygone{16};
  explicit Bogenring(std::int32_t Bogen, bool Gross = false) {
    polygone.SetPunktArray(&punkte);
    polygone.SetBogenTab(&boegen);
    TBogenTabEintrag a;
    a.Radius = 5;
    a.RechtsM = 5;
    a.HochM = 10;
    a.Normal = Bogen > 0 ? 1 : -1;
    a.GreaterThanPi = Gross;
    boegen.Insert(a);
    const double s = 5 * std::sqrt(0.5);
    Ring({{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, Bogen}, {{5 + s, 10 + s}, Bogen}, {{5, 15}, Bogen},
          {{5 - s, 10 + s}, Bogen}, {{0, 10}, 0}, {{0, 0}, 0}},
         true);
  }
  std::int32_t Ring(const std::vector<std::pair<std::pair<double, double>, std::int32_t>>& r, bool Arc) {
    TPolyArrayPoly p;
    p.Anfang = polygone.PunktTab().NumItems() + 1;
    for (const auto& [q, b] : r) {
      TPunktArrayPunkt pp;
      pp.Rechts = q.first;
      pp.Hoch = q.second;
      polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(punkte.InsertItem(pp)), b});
    }
    p.Ende = polygone.PunktTab().NumItems();
    p.HatArc = Arc;
    return polygone.InsertItem(p);
  }
};

}  // namespace

TEST(GMGeometrie, SimpleFormsHaveTheirSizesAndBytes) {
  const TGMBlob p = GMPunkt(-64053.06, 352284.389);
  ASSERT_EQ(p.size(), 40u);
  EXPECT_EQ(p[0], 0xC0);
  EXPECT_EQ(GMTypVon(p), 0xC0);
  const Geo gp = Leser::Lies(p);
  EXPECT_EQ(gp.punkte[0].x, -64053.06);
  EXPECT_EQ(gp.punkte[0].y, 352284.389);
  EXPECT_EQ(gp.punkte[0].z, 0.0);

  // Oriented point: the unit vector turned counterclockwise by the rotation in degrees.
  for (auto [dreh, x, y] : {std::tuple{0.0, 1.0, 0.0}, {90.0, 0.0, 1.0}, {30.0, std::sqrt(3.0) / 2, 0.5}}) {
    const TGMBlob o = GMOrientierterPunkt(1, 2, dreh);
    ASSERT_EQ(o.size(), 64u);
    const Geo g = Leser::Lies(o);
    EXPECT_EQ(g.typ, 0xC8);
    EXPECT_NEAR(g.normal.x, x, 1e-12) << dreh;
    EXPECT_NEAR(g.normal.y, y, 1e-12) << dreh;
    EXPECT_EQ(g.normal.z, 0.0);
  }

  // Text point: 80 bytes and the text in the ANSI code page; the alignment in the
  // fourth byte before the length.
  const std::string ansi = "12/3 \xC4";
  const TGMBlob t = GMTextpunkt(10, 20, 33.5, 8, ansi);
  ASSERT_EQ(t.size(), 80u + ansi.size());
  const Geo g = Leser::Lies(t);
  EXPECT_EQ(g.typ, 0xC9);
  EXPECT_EQ(g.drehung, 33.5);
  EXPECT_EQ(g.normal.z, 1.0);
  EXPECT_EQ(g.format, (std::vector<std::uint8_t>{0, 0, 1, 8}));
  EXPECT_EQ(g.text, ansi);
  EXPECT_EQ(GMTextpunkt(0, 0, 0, 0, "").size(), 80u);

  // A blob that is not one of ours.
  EXPECT_EQ(GMTypVon(TGMBlob(40, 0)), 0);
}

TEST(GMGeometrie, StraightRingIsAPolygonAndAHoleMakesABoundary) {
  Bogenring b(1);
  const std::int32_t quadrat = b.Ring({{{20, 0}, 0}, {{30, 0}, 0}, {{30, 10}, 0}, {{20, 10}, 0}, {{20, 0}, 0}}, false);
  const TGMBlob q = GMFlaeche(b.polygone, quadrat);
  // 16 + 4 + 24 n bytes for n entries.
  ASSERT_EQ(q.size(), 16u + 4 + 24 * 5);
  const Geo g = Leser::Lies(q);
  EXPECT_EQ(g.typ, 0xC3);
  EXPECT_NEAR(RingFlaeche(g), 100, 1e-9);

  // One hole: boundary of the outer ring and a collection with one member.
  const std::int32_t loch = b.Ring({{{22, 2}, 0}, {{22, 4}, 0}, {{24, 4}, 0}, {{24, 2}, 0}, {{22, 2}, 0}}, false);
  TPolyArrayPoly m = b.polygone.Item(quadrat);
  m.LochIndex = loch;
  b.polygone.SetItem(m, quadrat);
  TPolyArrayPoly l = b.polygone.Item(loch);
  l.LochIndex = PolyLoch;
  l.MutterIndex = quadrat;
  b.polygone.SetItem(l, loch);
  const TGMBlob mitLoch = GMFlaeche(b.polygone, quadrat);
  const Geo c = Leser::Lies(mitLoch);
  ASSERT_EQ(c.typ, 0xC5);
  ASSERT_EQ(c.glieder.size(), 2u);
  EXPECT_EQ(c.glieder[0].typ, 0xC3);
  ASSERT_EQ(c.glieder[1].typ, 0xC6);
  ASSERT_EQ(c.glieder[1].glieder.size(), 1u);
  EXPECT_NEAR(RingFlaeche(c.glieder[1].glieder[0]), -4, 1e-9);
  // The byte count before the outer ring is the size of the ring's own blob.
  std::int32_t n = 0;
  std::memcpy(&n, mitLoch.data() + 16, 4);
  EXPECT_EQ(std::size_t(n), q.size());
  EXPECT_EQ(mitLoch.size(), 16u + 4 + q.size() + 4 + (16 + 4 + 4 + 16 + 4 + 24 * 5));

  // A political community of two polygons: a collection of their area blobs.
  const Geo s = Leser::Lies(GMSammlung({GMFlaeche(b.polygone, 1), mitLoch}));
  ASSERT_EQ(s.typ, 0xC6);
  ASSERT_EQ(s.glieder.size(), 2u);
  EXPECT_EQ(s.glieder[0].typ, 0xCC);
  EXPECT_EQ(s.glieder[1].typ, 0xC5);
}

TEST(GMGeometrie, ArcRunsBecomeArcSegmentsWithSharedJointsSenseAndRadiusSign) {
  for (auto [bogen, gross] : {std::pair{1, false}, {-1, false}, {1, true}}) {
    SCOPED_TRACE(std::to_string(bogen) + (gross ? " more than 180 degrees" : ""));
    Bogenring b(bogen, gross);
    const Geo g = Leser::Lies(GMFlaeche(b.polygone, 1));
    ASSERT_EQ(g.typ, 0xCC);
    // Straight run (3 entries), the arc, and the closing straight run.
    ASSERT_EQ(g.glieder.size(), 3u);
    EXPECT_EQ(g.glieder[0].typ, 0xC2);
    EXPECT_EQ(g.glieder[0].punkte.size(), 3u);
    const Geo& a = g.glieder[1];
    ASSERT_EQ(a.typ, 0xCA);
    EXPECT_EQ(a.punkte[0].x, 10);
    EXPECT_EQ(a.punkte[0].y, 10);
    EXPECT_EQ(a.punkte[1].x, 0);
    EXPECT_EQ(a.punkte[1].y, 10);
    EXPECT_EQ(a.normal.x, 0);
    EXPECT_EQ(a.normal.y, 0);
    // The chords run in the arc's sense (+1, counterclockwise) or against it: in both
    // cases the ring passes the arc counterclockwise, so the normal is +Z.
    EXPECT_EQ(a.normal.z, 1.0);
    EXPECT_EQ(a.radius, gross ? 5.0 : -5.0);
    EXPECT_EQ(g.glieder[2].typ, 0xC2);
    EXPECT_EQ(g.glieder[2].punkte.size(), 2u);
    if (!gross) {
      EXPECT_NEAR(RingFlaeche(g), 100 + std::numbers::pi * 12.5, 1e-9);
    }
  }
  // An arc table entry of a clockwise arc, passed against its sense by the ring, keeps a
  // counterclockwise normal; passed with it, a clockwise one.
  TBogenTabEintrag e;
  e.Radius = 2;
  e.Normal = -1;
  EXPECT_EQ(Leser::Lies(GMBogen(0, 0, 1, 1, e, true)).normal.z, 1.0);
  EXPECT_EQ(Leser::Lies(GMBogen(0, 0, 1, 1, e, false)).normal.z, -1.0);
  EXPECT_EQ(GMBogen(0, 0, 1, 1, e, false).size(), 96u);
}

TEST(GMGeometrie, EveryAreaOfTheGeneratedDeliveryKeepsItsRingsAndArea) {
  int geprueft = 0, mitLoch = 0, mitBogen = 0;
  for (const char* kg : {"14168", "14169"}) {
    TKGLage lage;
    TStruktur s{0.0005, lage};
    TBlattAuskunft blatt;
    TDXFPuffer puffer;
    TDXFLeser leser(blatt, puffer);
    leser.InitDXFLeser('.', false, true, false, false, 0.01);
    leser.LeseDXFDatei(kBasis + "/KG/" + kg + ".dxf", true, s);
    TEinstellungen e;
    s.PruefePunkte(e);
    BildeKG(s, true, false);
    BildeGST(s, true, false);
    BildeNF(s, true, false);
    // As the run does before the targets.
    ReduziereAlleBoegen(s);
    for (const TPolyArray* A : {&s.KGPolygone, &s.GSTPolygone, &s.NFPolygone}) {
      for (std::int32_t i = 1; i <= A->ArrayGr(); ++i) {
        const TPolyArrayPoly& p = A->Item(i);
        if (p.LochIndex < 0) continue;
        SCOPED_TRACE(std::string(kg) + " polygon " + std::to_string(i));
        const Geo g = Leser::Lies(GMFlaeche(*A, i));
        const std::vector<std::int32_t> ringe = Ringe(*A, i);
        std::vector<const Geo*> r;
        if (ringe.size() > 1) {
          ASSERT_EQ(g.typ, 0xC5);
          r.push_back(&g.glieder[0]);
          for (const Geo& h : g.glieder[1].glieder) r.push_back(&h);
          ++mitLoch;
        } else {
          r.push_back(&g);
        }
        ASSERT_EQ(r.size(), ringe.size());
        double flaeche = 0;
        for (std::size_t k = 0; k < r.size(); ++k) {
          mitBogen += r[k]->typ == 0xCC;
          EXPECT_EQ(r[k]->typ, A->Item(ringe[k]).HatArc ? 0xCC : 0xC3);
          const double f = RingFlaeche(*r[k]);
          const TPolyArrayPoly& q = A->Item(ringe[k]);
          EXPECT_NEAR(f, A->BerechneFlaecheDrehung(q.Anfang, q.Ende, true), 1e-4 * std::max(1.0, std::abs(f)));
          flaeche += k == 0 ? std::abs(f) : -std::abs(f);
        }
        EXPECT_NEAR(flaeche, std::abs(p.Flaeche), 1e-2 + 1e-4 * flaeche);
        ++geprueft;
      }
    }
  }
  EXPECT_GT(geprueft, 100);
  EXPECT_GT(mitLoch, 0) << "the delivery has an area with a hole";
  EXPECT_GT(mitBogen, 0) << "the delivery has an area with an arc";
}
