// The personal geodatabase target. Shapes are read back by a decoder of their own,
// written from the shapefile format's record contents and the extended shape buffer's
// curve records, not from the encoder. The run-level checks use the whole program as a
// script run builds it, on files it must refuse or leave as they were.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "TestHilfen.h"
#include "core/Fehler.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "platform/Registry.h"
#include "platform/jet/Ado.h"
#include "platform/jet/JetVorlage.h"
#include "run/HauptModell.h"
#include "run/Start.h"
#include "RunFakes.h"
#include "writers/gdb/GDBWriterStruktur.h"
#include "writers/gdb/ShapeWriterStruktur.h"

using namespace parzella;
using testhilfen::TempOrdner;
namespace fs = std::filesystem;

namespace {

const std::string kBasis = PARZELLA_TEST_DATA "/dkm/basis";
const std::string kVorlage = PARZELLA_BIN_DIR "/Shape/DKM M34.mdb";

struct XY {
  double x = 0, y = 0;
};
struct Kurve {
  std::int32_t Start = 0, Art = 0, Bits = 0;
  XY Innen;
};
// A shape as a reader of the format sees it; the whole buffer must be consumed.
struct Shape {
  std::int32_t Typ = 0;
  double Box[4] = {};
  std::vector<std::int32_t> Teile;
  std::vector<XY> Punkte;
  std::vector<Kurve> Kurven;

  explicit Shape(std::span<const std::uint8_t> b) {
    std::size_t p = 0;
    auto nimm = [&](std::size_t n) {
      if (p + n > b.size()) throw std::out_of_range("shape ends early");
      const std::size_t a = p;
      p += n;
      return a;
    };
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
      return std::bit_cast<double>(v);
    };
    Typ = i32();
    const std::int32_t basis = Typ & 0xFF;
    if (basis == 1) {
      Punkte.push_back({f64(), f64()});
    } else {
      for (double& d : Box) d = f64();
      const std::int32_t teile = i32(), punkte = i32();
      for (int i = 0; i < teile; ++i) Teile.push_back(i32());
      for (int i = 0; i < punkte; ++i) Punkte.push_back({f64(), f64()});
      if (Typ & 0x20000000) {
        const std::int32_t n = i32();
        for (int i = 0; i < n; ++i) {
          Kurve k;
          k.Start = i32();
          k.Art = i32();
          k.Innen = {f64(), f64()};
          k.Bits = i32();
          Kurven.push_back(k);
        }
      }
    }
    if (p != b.size()) throw std::runtime_error("bytes after the shape");
  }
  std::vector<XY> Teil(std::size_t i) const {
    const std::size_t bis = i + 1 < Teile.size() ? std::size_t(Teile[i + 1]) : Punkte.size();
    return {Punkte.begin() + Teile[i], Punkte.begin() + static_cast<long>(bis)};
  }
};

// Signed area of a ring whose segments may be arcs through an inner point (curve records
// naming the segment's start among all points of the shape).
double Flaeche(const Shape& s, std::size_t teil) {
  const std::size_t von = std::size_t(s.Teile[teil]);
  const std::size_t bis = teil + 1 < s.Teile.size() ? std::size_t(s.Teile[teil + 1]) : s.Punkte.size();
  double a = 0;
  for (std::size_t i = von; i + 1 < bis; ++i) {
    const XY p = s.Punkte[i], q = s.Punkte[i + 1];
    a += (p.x * q.y - q.x * p.y) / 2;
    for (const Kurve& k : s.Kurven) {
      if (std::size_t(k.Start) != i) continue;
      // circle through p, m, q; the segment between the chord and the arc
      const XY m = k.Innen;
      const double d = 2 * (p.x * (m.y - q.y) + m.x * (q.y - p.y) + q.x * (p.y - m.y));
      const double ux = ((p.x * p.x + p.y * p.y) * (m.y - q.y) + (m.x * m.x + m.y * m.y) * (q.y - p.y) +
                         (q.x * q.x + q.y * q.y) * (p.y - m.y)) / d;
      const double uy = ((p.x * p.x + p.y * p.y) * (q.x - m.x) + (m.x * m.x + m.y * m.y) * (p.x - q.x) +
                         (q.x * q.x + q.y * q.y) * (m.x - p.x)) / d;
      const double r = std::hypot(p.x - ux, p.y - uy);
      auto winkel = [&](XY z) { return std::atan2(z.y - uy, z.x - ux); };
      // the sweep from p to q that passes m
      double w = winkel(q) - winkel(p), wm = winkel(m) - winkel(p);
      auto norm = [](double v) { return std::fmod(std::fmod(v, 2 * std::numbers::pi) + 2 * std::numbers::pi, 2 * std::numbers::pi); };
      w = norm(w);
      wm = norm(wm);
      if (wm > w) w -= 2 * std::numbers::pi;  // clockwise
      a += r * r / 2 * (w - std::sin(w));
    }
  }
  return a;
}

// A 10 x 10 square whose top side is a half circle about (5, 10) stored as chords of
// arc 1, with its sense given either way round; optional holes.
struct Ringe {
  TPunktArray punkte{16, 0.0005};
  TBogenTab boegen;
  TPolyArray polygone{16};
  Ringe() {
    polygone.SetPunktArray(&punkte);
    polygone.SetBogenTab(&boegen);
  }
  std::int32_t Ring(const std::vector<std::pair<XY, std::int32_t>>& Eintraege, std::int32_t UserFlag = -1,
                    std::int32_t LochIndex = 0) {
    TPolyArrayPoly p;
    p.Anfang = polygone.PunktTab().NumItems() + 1;
    for (const auto& [q, b] : Eintraege) {
      TPunktArrayPunkt pp;
      pp.Rechts = q.x;
      pp.Hoch = q.y;
      polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(punkte.InsertItem(pp)), b});
      p.HatArc = p.HatArc || b != 0;
    }
    p.Ende = polygone.PunktTab().NumItems();
    p.UserFlag = UserFlag;
    p.LochIndex = LochIndex;
    p.RechtsMin = p.HochMin = 1e300;
    p.RechtsMax = p.HochMax = -1e300;
    for (const auto& [q, b] : Eintraege) {
      p.RechtsMin = std::min(p.RechtsMin, q.x);
      p.HochMin = std::min(p.HochMin, q.y);
      p.RechtsMax = std::max(p.RechtsMax, q.x);
      p.HochMax = std::max(p.HochMax, q.y);
    }
    return polygone.InsertItem(p);
  }
  std::int32_t Bogenring(std::int8_t Normal, std::int32_t Bogen) {
    TBogenTabEintrag a;
    a.Radius = 5;
    a.RechtsM = 5;
    a.HochM = 10;
    a.Normal = Normal;
    boegen.Insert(a);
    const double s = 5 * std::sqrt(0.5);
    return Ring({{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, Bogen}, {{5 + s, 10 + s}, Bogen}, {{5, 15}, Bogen},
                 {{5 - s, 10 + s}, Bogen}, {{0, 10}, 0}, {{0, 0}, 0}});
  }
  void SetzeLoch(std::int32_t Index, std::int32_t Loch) {
    TPolyArrayPoly p = polygone.Item(Index);
    p.LochIndex = Loch;
    polygone.SetItem(p, Index);
  }
};

}  // namespace

// The arc run of a ring contributes its first point, and one curve record names that
// point and the point halfway along the arc (whichever way the arc's sense is stored);
// dissolved, every stored entry is a point and no curve follows.
TEST(ShapeWriterStruktur, ArcsAreCurveRecordsThroughTheirHalfwayPointOrAreDissolved) {
  for (auto [normal, bogen] : {std::pair<std::int8_t, std::int32_t>{1, 1}, {-1, -1}}) {
    SCOPED_TRACE(int(normal));
    Ringe r;
    r.Bogenring(normal, bogen);
    TStrukturToShape w;
    w.SetPolyArray(&r.polygone);
    w.Fill_ShapeBufPolygon(1);
    const Shape s(w.GetBuf());
    EXPECT_EQ(s.Typ, 51 | 0x20000000);
    ASSERT_EQ(s.Punkte.size(), 5u) << "(0,0) (10,0) (10,10) (0,10) (0,0)";
    ASSERT_EQ(s.Kurven.size(), 1u);
    EXPECT_EQ(s.Kurven[0].Start, 2);
    EXPECT_EQ(s.Kurven[0].Art, 1);
    EXPECT_EQ(s.Kurven[0].Bits, 134);
    EXPECT_NEAR(s.Kurven[0].Innen.x, 5, 1e-9);
    EXPECT_NEAR(s.Kurven[0].Innen.y, 15, 1e-9);
    EXPECT_NEAR(Flaeche(s, 0), 100 + std::numbers::pi * 12.5, 1e-6);
    EXPECT_EQ(std::vector<double>(s.Box, s.Box + 4), (std::vector<double>{0, 0, 10, 15}));

    w.SetBogenAufl(true);
    w.Fill_ShapeBufPolygon(1);
    const Shape d(w.GetBuf());
    EXPECT_EQ(d.Typ, 5);
    EXPECT_EQ(d.Punkte.size(), 8u);
    EXPECT_TRUE(d.Kurven.empty());
  }
}

// The example of the arc rule: entries P0 (straight), P1, P2, P3 (one run), P4 give
// three points and one curve starting at point 1.
TEST(ShapeWriterStruktur, AnArcRunCountsWithItsFirstEntry) {
  Ringe r;
  TBogenTabEintrag a;
  a.RechtsM = 5;
  a.HochM = 0;
  a.Normal = 1;
  r.boegen.Insert(a);
  const std::int32_t i = r.Ring({{{0, 0}, 0}, {{10, 0}, 1}, {{5, 5}, 1}, {{0, 0}, 1}, {{0, 0}, 0}});
  TStrukturToShape w;
  w.SetPolyArray(&r.polygone);
  const TPolyArrayPoly& p = r.polygone.Item(i);
  EXPECT_EQ(w.PunktAnzahl(p.Anfang, p.Ende - 1, true), 3);
  w.SetBogenAufl(true);
  EXPECT_EQ(w.PunktAnzahl(p.Anfang, p.Ende - 1, true), 4);
}

// A polygon with two holes is one shape of three parts: the outer ring, then the holes
// in chain order, each in stored point order. Two consecutive records of one group give
// the first row both members, the second its own; a hole record between them is passed.
TEST(ShapeWriterStruktur, HolesInChainOrderAndGroupsOfRecords) {
  Ringe r;
  const std::int32_t aussen = r.Ring({{{0, 0}, 0}, {{30, 0}, 0}, {{30, 30}, 0}, {{0, 30}, 0}, {{0, 0}, 0}}, 7);
  const std::int32_t loch1 = r.Ring({{{1, 1}, 0}, {{1, 2}, 0}, {{2, 2}, 0}, {{1, 1}, 0}}, -1);
  const std::int32_t loch2 = r.Ring({{{5, 5}, 0}, {{5, 6}, 0}, {{6, 6}, 0}, {{5, 5}, 0}}, -1);
  const std::int32_t zweiter = r.Ring({{{40, 0}, 0}, {{50, 0}, 0}, {{50, 10}, 0}, {{40, 0}, 0}}, 7);
  r.Ring({{{60, 0}, 0}, {{70, 0}, 0}, {{70, 10}, 0}, {{60, 0}, 0}}, 8);
  r.SetzeLoch(aussen, loch2);
  r.SetzeLoch(loch2, -loch1);
  r.SetzeLoch(loch1, PolyLoch);  // the end of the chain
  TStrukturToShape w;
  w.SetPolyArray(&r.polygone);
  w.Fill_ShapeBufPolygon(aussen);
  const Shape s(w.GetBuf());
  EXPECT_EQ(s.Typ, 5);
  ASSERT_EQ(s.Teile.size(), 4u) << "outer ring, two holes, the group's second member";
  EXPECT_EQ(s.Teil(1).front().x, 5) << "the first hole of the chain";
  EXPECT_EQ(s.Teil(2).front().x, 1);
  EXPECT_EQ(s.Teil(3).front().x, 40);
  EXPECT_EQ(s.Teil(1)[1].y, 6) << "stored order, not reversed";
  EXPECT_EQ(std::vector<double>(s.Box, s.Box + 4), (std::vector<double>{0, 0, 30, 30})) << "the first member's box";
  w.Fill_ShapeBufPolygon(zweiter);
  EXPECT_EQ(Shape(w.GetBuf()).Teile.size(), 1u);
  w.SetDoCollection(false);
  w.Fill_ShapeBufPolygon(aussen);
  EXPECT_EQ(Shape(w.GetBuf()).Teile.size(), 3u);
}

TEST(GDBWriterStruktur, GridCellsAndLineBreaks) {
  for (auto [d, z] : {std::pair{250.0, 2}, {-50.0, 0}, {-150.0, -2}, {-200.0, -3}, {0.0, 0}, {99.9, 0}})
    EXPECT_EQ(TGDBGeomUpdate::Zelle(d, 100), z) << d;
  for (auto [ein, aus] : {std::pair<std::string, std::string>{"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"},
                          {"a\n\rb", "a\r\nb"}, {"a\rb", "a\r\nb"}, {"a\n\nb", "a\r\n\r\nb"}, {"ab", "ab"}})
    EXPECT_EQ(TGDBGeomUpdate::ZeilenumbruecheCRLF(ein), aus);
}

// On a copy of a template: the row's shape, its grid entry with the row's object ID, and
// the class extent (taken whole when empty, then only widened).
TEST(GDBWriterStruktur, ShapeIndexEntryAndExtentOnATemplate) {
  TempOrdner t;
  const std::string datei = t / "t.mdb";
  fs::copy_file(kVorlage, datei);
  Ringe r;
  r.Ring({{{100, 200}, 0}, {{350, 200}, 0}, {{350, 260}, 0}, {{100, 200}, 0}});
  {
    jet::TAdoVerbindung v;
    v.Oeffne(datei);
    jet::TAdoTabelle gst(v);
    gst.TabellenName = "DKM_GST";
    gst.Oeffne();
    TGDBGeomUpdate u(v, gst);
    u.SetPolyArray(&r.polygone);
    for (int i = 0; i < 2; ++i) {
      gst.Anhaengen();
      u.DoPolygon(1);
      gst.Speichere();
      u.UpdateGeomIndex(100, 200, 350, 260);
    }
    EXPECT_EQ(u.ObjectIDFieldName(), "OBJECTID");
    EXPECT_EQ(u.ShapeFieldName(), "SHAPE");
    gst.Schliesse();
    u.DoUpdateBounds(100, 200, 350, 260);
    u.DoUpdateBounds(0, 210, 300, 300);
    v.Schliesse();
  }
  jet::TAdoVerbindung v;
  v.Oeffne(datei);
  jet::TAdoTabelle k(v);
  k.TabellenName = "GDB_GeomColumns";
  k.Filter = "TableName = 'DKM_GST'";
  k.Gefiltert = true;
  k.Oeffne();
  EXPECT_EQ(k.Feld(3).AlsDouble(), 0);
  EXPECT_EQ(k.Feld(4).AlsDouble(), 200);
  EXPECT_EQ(k.Feld(5).AlsDouble(), 350);
  EXPECT_EQ(k.Feld(6).AlsDouble(), 300);
  const double ox = k.FeldNachName("IdxOriginX").AlsDouble(), oy = k.FeldNachName("IdxOriginY").AlsDouble(),
               g = k.FeldNachName("IdxGridSize").AlsDouble();
  jet::TAdoTabelle idx(v);
  idx.TabellenName = "DKM_GST_SHAPE_Index";
  idx.Oeffne();
  std::vector<std::int64_t> ids;
  for (; !idx.Ende(); idx.Naechste()) {
    ids.push_back(idx.Feld(0).AlsInteger());
    EXPECT_EQ(idx.Feld(1).AlsInteger(), TGDBGeomUpdate::Zelle(100 - ox, g));
    EXPECT_EQ(idx.Feld(4).AlsInteger(), TGDBGeomUpdate::Zelle(260 - oy, g));
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
  jet::TAdoTabelle gst(v);
  gst.TabellenName = "DKM_GST";
  gst.Oeffne();
  const auto& w = gst.FeldNachName("SHAPE").Wert().Daten();
  const Shape s(w);
  EXPECT_EQ(s.Punkte.size(), 4u);
}

namespace {

// The whole program as a script run builds it, over the community drawings, into a kept
// file (the answer no to the question whether to replace it).
struct GDBLauf {
  TempOrdner t;
  testhilfen::FakeDialoge dialoge;
  std::unique_ptr<TRegistry> registry;
  std::unique_ptr<THauptModell> m;
  explicit GDBLauf(const std::string& Datei) {
    registry = std::make_unique<TRegistry>(t / "registry.ini");
    m = StarteModell(PARZELLA_BIN_DIR "/", *registry, dialoge);
    m->Batch = true;
    m->WaehleFormat(TFormat::DXFStiKG);
    m->DoOrdnerDazu(kBasis + "/KG");
    m->DoKGAnalyse(true);
    m->GDBDatei = Datei;
    for (auto& z : m->Ziele) z = false;
    m->Ziele[static_cast<std::size_t>(TZiel::GDB)] = true;
  }
  // The fault of the run, empty when it succeeded.
  std::string Lauf() {
    try {
      m->DoParzella(*m->AlleKGzuKGAuswahl());
    } catch (const std::exception& e) {
      EXPECT_TRUE(m->bFehlerAllgemein) << "the run is marked faulty";
      return e.what();
    }
    return {};
  }
};

std::string Inhalt(const std::string& Datei) {
  std::ifstream f(Datei, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// Files the run cannot write into: it fails naming the file, and the file stays as it
// was.
TEST(GDBLauf, FilesTheRunCannotWriteIntoFailItByNameAndStayAsTheyWere) {
  TempOrdner t;
  const std::string keine = t / "keine.mdb";
  testhilfen::SchreibeDatei(keine, std::string(3 * 4096, 'x'));
  // another Jet version: the template with the version byte of Access 97
  const std::string jet3 = t / "jet3.mdb";
  fs::copy_file(kVorlage, jet3);
  {
    std::fstream f(jet3, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0x14);
    f.put('\0');
  }
  const std::string gesperrt = t / "gesperrt.mdb";
  fs::copy_file(kVorlage, gesperrt);
  const int sperre = ::open(gesperrt.c_str(), O_RDWR);
  ASSERT_EQ(::flock(sperre, LOCK_EX | LOCK_NB), 0);
  for (auto [datei, text] : {std::pair<std::string, std::string>{keine, "ist keine Access-Datenbank"},
                             {jet3, "Access 2000/2003 (Jet 4)"},
                             {gesperrt, "wird von einem anderen Programm benutzt"}}) {
    SCOPED_TRACE(datei);
    const std::string vorher = Inhalt(datei);
    GDBLauf l(datei);
    const std::string f = l.Lauf();
    EXPECT_NE(f.find(datei), std::string::npos) << f;
    EXPECT_NE(f.find(text), std::string::npos) << f;
    EXPECT_EQ(Inhalt(datei), vorher);
  }
  ::close(sperre);
}

// A text longer than its column: the run fails naming the file and the table, and the
// community's rows are dropped whole (here the first, so the file is as it was).
TEST(GDBLauf, ATextLongerThanItsColumnDropsTheCommunity) {
  TempOrdner t;
  std::ifstream in(PARZELLA_SOURCE_DIR "/data/vorlagen/pgdb_geodatabase.schema", std::ios::binary);
  std::ostringstream rezept;
  rezept << in.rdbuf();
  std::string text = rezept.str();
  const std::string alt = "spalte NUMMER text 30";
  ASSERT_NE(text.find(alt), std::string::npos);
  text.replace(text.find(alt), alt.size(), "spalte NUMMER text 2");
  const auto vorlagen = jet::LiesVorlagen(text, "kurz.schema");
  const std::string datei = t / "kurz.mdb";
  jet::BaueVorlage(vorlagen.front(), datei);
  const std::string vorher = Inhalt(datei);
  GDBLauf l(datei);
  const std::string f = l.Lauf();
  EXPECT_NE(f.find(datei), std::string::npos) << f;
  EXPECT_NE(f.find("DKM_GST"), std::string::npos) << f;
  EXPECT_NE(f.find("NUMMER"), std::string::npos) << f;
  EXPECT_EQ(Inhalt(datei), vorher);
  EXPECT_FALSE(fs::exists(datei + "-journal"));
}

// Started from the window over the map sheets: the answer yes replaces an existing file
// by the template of the data's coordinate system (known once the first sheet is read),
// the answer no keeps the file and the run appends to it; object IDs continue and no
// boundary point is written twice.
TEST(GDBLauf, YesReplacesTheFileByTheDataTemplateNoAppends) {
  TempOrdner t;
  const std::string datei = t / "DKM.mdb";
  testhilfen::SchreibeDatei(datei, "alt");
  GDBLauf l(datei);
  l.m->Batch = false;
  l.m->WaehleFormat(TFormat::DXFStiMBL);
  l.m->DoOrdnerDazu(kBasis + "/MBL");
  l.m->DoKGAnalyse(true);
  auto zeilen = [&](const char* Tabelle) {
    jet::TAdoVerbindung v;
    v.Oeffne(datei);
    jet::TAdoTabelle tab(v);
    tab.TabellenName = Tabelle;
    tab.Oeffne();
    std::vector<std::int64_t> ids;
    for (; !tab.Ende(); tab.Naechste()) ids.push_back(tab.FeldNachName("OBJECTID").AlsInteger());
    return ids;
  };
  for (TAntwort antwort : {TAntwort::Ja, TAntwort::Nein}) {
    l.dialoge.antwort = antwort;
    l.dialoge.dateien = {datei};
    EXPECT_TRUE(l.m->StartParzella());
    EXPECT_TRUE(l.dialoge.fehler.empty()) << l.dialoge.fehler.back();
  }
  jet::TAdoVerbindung v;
  v.Oeffne(datei);
  jet::TAdoTabelle srs(v);
  srs.TabellenName = "GDB_SpatialRefs";
  srs.Oeffne();
  EXPECT_NE(srs.FeldNachName("SRTEXT").AlsText().find("MGI_Austria_GK_East"), std::string::npos)
      << "the template of meridian 34";
  v.Schliesse();
  const auto gst = zeilen("DKM_GST");
  ASSERT_FALSE(gst.empty());
  EXPECT_EQ(gst.size() % 2, 0u);
  for (std::size_t i = 0; i < gst.size(); ++i) EXPECT_EQ(gst[i], static_cast<std::int64_t>(i + 1));
  const auto gp = zeilen("DKM_GRENZPUNKT");
  EXPECT_FALSE(gp.empty());
  {
    jet::TAdoVerbindung w;
    w.Oeffne(datei);
    jet::TAdoTabelle index(w);
    index.TabellenName = "GDB_INDX_GP";
    index.Oeffne();
    EXPECT_EQ(index.Zeilen(), gp.size()) << "one key per written point";
  }
  EXPECT_EQ(zeilen("DKM_KAT_GEM").size(), 4u) << "two communities, two runs";
}

namespace {

// A later target that fails in the second unit.
struct ZweiteEinheitScheitert : TZielSchreiber {
  int einheiten = 0;
  void SchreibeEinheit(const std::string& Einheit) override {
    if (++einheiten == 2) throw EFehler("Ziel gescheitert in " + Einheit);
  }
};

}  // namespace

// A community is committed once it has gone through every target: a later target that
// fails in the second community leaves the file with the first one only.
TEST(GDBLauf, ACommunityThatFailsInALaterTargetIsDropped) {
  TempOrdner t;
  const std::string datei = t / "DKM.mdb";
  fs::copy_file(kVorlage, datei);
  GDBLauf l(datei);
  l.m->SetzeZiel(TZiel::SQLServer, std::make_unique<ZweiteEinheitScheitert>());
  l.m->Ziele[static_cast<std::size_t>(TZiel::SQLServer)] = true;
  const std::string f = l.Lauf();
  EXPECT_NE(f.find("Ziel gescheitert"), std::string::npos) << f;
  jet::TAdoVerbindung v;
  v.Oeffne(datei);
  jet::TAdoTabelle kg(v);
  kg.TabellenName = "DKM_KAT_GEM";
  kg.Oeffne();
  EXPECT_EQ(kg.Zeilen(), 1u);
  jet::TAdoTabelle idx(v);
  idx.TabellenName = "DKM_KAT_GEM_SHAPE_Index";
  idx.Oeffne();
  EXPECT_EQ(idx.Zeilen(), 1u);
  EXPECT_FALSE(fs::exists(datei + "-journal"));
}
