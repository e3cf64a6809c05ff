// The GeoPackage target as another program finds it: blobs decoded by a reader written
// from the GeoPackage and WKB format descriptions (not from our encoder), a run that
// fails in its second community leaving a valid file with the first one complete,
// texts reaching the tables as they came, and files that cannot be used refused by name.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "RunFakes.h"
#include "TestHilfen.h"
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "run/KGAnalyse.h"
#include "topology/CodeTabellen.h"
#include "topology/TopologieStufen.h"
#include "writers/geopackage/GPWriterStruktur.h"
#include "writers/geopackage/GpkgSchreiben.h"

namespace fs = std::filesystem;
using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

namespace {

// ---------------------------------------------------------------------------------
// Reader of GeoPackage geometry blobs: header (magic "GP", version, flags, srs_id,
// envelope of 0, 4, 6 or 8 doubles) and little-endian WKB of any nesting.

using XY = std::array<double, 2>;

struct Geo {
  std::uint32_t Typ = 0;
  std::vector<std::vector<XY>> Ringe;  // Point: one of one; LineString: one; Polygon: its rings
  std::vector<Geo> Teile;              // members of a multi-geometry
};

struct Blob {
  std::uint8_t Flags = 0;
  std::int32_t Srs = 0;
  std::vector<double> Huelle;
  Geo G;
};

class Leser {
 public:
  explicit Leser(std::vector<std::uint8_t> b) : b_(std::move(b)) {}
  std::uint8_t Byte() {
    if (p_ >= b_.size()) throw std::out_of_range("blob ends early");
    return b_[p_++];
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(Byte()) << (8 * i);
    return v;
  }
  double F64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(Byte()) << (8 * i);
    return std::bit_cast<double>(v);
  }
  std::vector<XY> Folge(std::uint32_t n) {
    std::vector<XY> r;
    for (std::uint32_t i = 0; i < n; ++i) {
      const double x = F64();
      const double y = F64();
      r.push_back({x, y});
    }
    return r;
  }
  Geo Wkb() {
    if (Byte() != 1) throw std::runtime_error("not little-endian WKB");
    Geo g;
    g.Typ = U32();
    switch (g.Typ) {
      case 1: g.Ringe.push_back(Folge(1)); break;
      case 2: g.Ringe.push_back(Folge(U32())); break;
      case 3:
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) g.Ringe.push_back(Folge(U32()));
        break;
      case 4:
      case 5:
      case 6:
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
          g.Teile.push_back(Wkb());
          if (g.Teile.back().Typ != g.Typ - 3) throw std::runtime_error("member of the wrong type");
        }
        break;
      default: throw std::runtime_error("geometry type " + std::to_string(g.Typ));
    }
    return g;
  }
  Blob Gp() {
    Blob b;
    if (Byte() != 'G' || Byte() != 'P' || Byte() != 0) throw std::runtime_error("no GeoPackage blob header");
    b.Flags = Byte();
    if (!(b.Flags & 1)) throw std::runtime_error("header not little-endian");
    b.Srs = static_cast<std::int32_t>(U32());
    const int huelle[] = {0, 4, 6, 6, 8};
    const int art = (b.Flags >> 1) & 7;
    if (art > 4) throw std::runtime_error("envelope code " + std::to_string(art));
    for (int i = 0; i < huelle[art]; ++i) b.Huelle.push_back(F64());
    b.G = Wkb();
    if (p_ != b_.size()) throw std::runtime_error("bytes after the geometry");
    return b;
  }

 private:
  std::vector<std::uint8_t> b_;
  std::size_t p_ = 0;
};

Blob Lies(const TStrukturToWKB& s) { return Leser(s.GetBufAsBytes()).Gp(); }

std::vector<XY> Quadrat(double x0, double y0, double a) {
  return {{x0, y0}, {x0 + a, y0}, {x0 + a, y0 + a}, {x0, y0 + a}, {x0, y0}};
}

std::vector<XY> Rueckwaerts(std::vector<XY> v) { return {v.rbegin(), v.rend()}; }

// Polygon records over one point array: each ring goes into the point table as given.
struct Flaechen {
  TPunktArray punkte{64, 0.0005};
  TPolyArray polygone{16};
  Flaechen() { polygone.SetPunktArray(&punkte); }
  std::int32_t Ring(const std::vector<XY>& ring, std::int32_t UserFlag, std::int32_t LochIndex) {
    TPolyArrayPoly r;
    r.Anfang = polygone.PunktTab().NumItems() + 1;
    for (const XY& xy : ring) {
      TPunktArrayPunkt p;
      p.Rechts = xy[0];
      p.Hoch = xy[1];
      polygone.PunktTab().Insert(TPunktTabEintrag{std::abs(punkte.InsertItem(p)), 0});
      r.RechtsMin = std::min(r.RechtsMin, xy[0]);
      r.RechtsMax = std::max(r.RechtsMax, xy[0]);
      r.HochMin = std::min(r.HochMin, xy[1]);
      r.HochMax = std::max(r.HochMax, xy[1]);
    }
    r.Ende = polygone.PunktTab().NumItems();
    r.UserFlag = UserFlag;
    r.LochIndex = LochIndex;
    return polygone.InsertItem(r);
  }
};

TEST(GpkgBlob, PointHeaderBytesSridAndTheMultiFormOfTheWriter) {
  TStrukturToGPPoint s;
  s.SetSRID(31255);
  s.WritePoint(0, -1, 5300000.25, 400000.5);
  const auto b = s.GetBufAsBytes();
  ASSERT_EQ(b.size(), 61u);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 8),
            (std::vector<std::uint8_t>{0x47, 0x50, 0x00, 0x03, 0x17, 0x7A, 0x00, 0x00}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 40, b.begin() + 45),
            (std::vector<std::uint8_t>{0x01, 0x01, 0x00, 0x00, 0x00}));
  const Blob g = Lies(s);
  EXPECT_EQ(g.Srs, 31255);
  EXPECT_EQ(g.Huelle, (std::vector<double>{400000.5, 400000.5, 5300000.25, 5300000.25}));
  EXPECT_EQ(g.G.Typ, 1u);
  EXPECT_EQ(g.G.Ringe, (std::vector<std::vector<XY>>{{{400000.5, 5300000.25}}}));
  EXPECT_EQ(s.GetBufAsString().size(), 61u);

  // Never set: -1. The writer's point columns are declared MULTIPOINT and get a
  // MultiPoint of one.
  TStrukturToGPPoint m;
  m.ImmerMulti = true;
  m.WritePoint(0, -1, 1.5, -2.5);
  const Blob h = Lies(m);
  EXPECT_EQ(h.Srs, -1);
  const auto mb = m.GetBufAsBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(mb.begin() + 4, mb.begin() + 8), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(h.G.Typ, 4u);
  ASSERT_EQ(h.G.Teile.size(), 1u);
  EXPECT_EQ(h.G.Teile[0].Ringe, (std::vector<std::vector<XY>>{{{-2.5, 1.5}}}));
}

TEST(GpkgBlob, HolesRingOrderAndGroupsOfTheSameUserFlag) {
  Flaechen f;
  const auto aussen = Quadrat(0, 0, 10), loch = Quadrat(2, 2, 2), zweites = Quadrat(20, 0, 10);
  // 1 and 3 share UserFlag 7 with the hole 2 between them (1 names its first hole, a
  // hole carries the next one negated); the chain of 1 ends at the hole's -999999990.
  // 4 belongs to another parcel; 5 and 6 carry no number.
  f.Ring(aussen, 7, 2);
  f.Ring(loch, -1, -999999990);
  f.Ring(zweites, 7, 0);
  f.Ring(Quadrat(40, 0, 10), 8, 0);
  f.Ring(Quadrat(60, 0, 10), 0, 0);
  f.Ring(Quadrat(80, 0, 10), 0, 0);

  TStrukturToGPPolygon s;
  s.SetSRID(31256);
  s.SetPolyArray(&f.polygone);
  s.WriteGeometry(1);
  Blob g = Lies(s);
  EXPECT_EQ(g.Huelle, (std::vector<double>{0, 10, 0, 10})) << "the box of the record written from";
  ASSERT_EQ(g.G.Typ, 6u);
  ASSERT_EQ(g.G.Teile.size(), 2u);
  EXPECT_EQ(g.G.Teile[0].Typ, 3u);
  // Rings from the last point-table entry to the first.
  EXPECT_EQ(g.G.Teile[0].Ringe, (std::vector<std::vector<XY>>{Rueckwaerts(aussen), Rueckwaerts(loch)}));
  EXPECT_EQ(g.G.Teile[1].Ringe, (std::vector<std::vector<XY>>{Rueckwaerts(zweites)}));

  struct Fall {
    std::int32_t Index;
    std::size_t Ringe;
  };
  for (const Fall& c : {Fall{3, 1}, Fall{4, 1}, Fall{5, 1}}) {
    SCOPED_TRACE(c.Index);
    s.SetIndex(c.Index);
    s.Write();
    g = Lies(s);
    EXPECT_EQ(g.G.Typ, 3u);
    EXPECT_EQ(g.G.Ringe.size(), c.Ringe);
  }

  // The writer's form: exactly the records named, the envelope from their vertices.
  s.WritePolygone({1});
  g = Lies(s);
  EXPECT_EQ(g.G.Typ, 3u);
  EXPECT_EQ(g.G.Ringe.size(), 2u);
  s.ImmerMulti = true;
  s.WritePolygone({1, 4});
  g = Lies(s);
  EXPECT_EQ(g.Huelle, (std::vector<double>{0, 50, 0, 10}));
  ASSERT_EQ(g.G.Typ, 6u);
  ASSERT_EQ(g.G.Teile.size(), 2u);
  EXPECT_EQ(g.G.Teile[0].Ringe.size(), 2u);
  EXPECT_EQ(g.G.Teile[1].Ringe, (std::vector<std::vector<XY>>{Rueckwaerts(Quadrat(40, 0, 10))}));

  // A line over point-table entries keeps their order; its envelope is its own.
  TStrukturToGPPolyline l;
  l.SetPunktArray(&f.punkte);
  l.SetPunktTab(&f.polygone.PunktTab());
  l.WritePolyline(11, 15);
  const Blob li = Lies(l);
  EXPECT_EQ(li.Srs, -1);
  EXPECT_EQ(li.Huelle, (std::vector<double>{20, 30, 0, 10}));
  EXPECT_EQ(li.G.Typ, 2u);
  EXPECT_EQ(li.G.Ringe, (std::vector<std::vector<XY>>{zweites}));
}

TEST(GpkgBlob, BufferGrowsInSteps_IsReusedAndNeverShrinks) {
  Flaechen f;
  f.Ring(Quadrat(0, 0, 1), 0, 0);
  // 1100 vertices: 40 + 13 + 1100 * 16 bytes, past the first 16 KiB.
  std::vector<XY> lang;
  for (int i = 0; i < 1099; ++i) lang.push_back({100.0 + i, i % 2 ? 1.0 : 0.0});
  lang.push_back(lang.front());
  f.Ring(lang, 0, 0);
  TStrukturToGPPolygon s;
  s.SetPolyArray(&f.polygone);
  s.WriteGeometry(1);
  EXPECT_EQ(s.MaxLength(), 16384);
  const std::size_t klein = s.GetBufAsBytes().size();
  s.WriteGeometry(2);
  EXPECT_EQ(s.GetBufAsBytes().size(), 40u + 13u + 1100u * 16u);
  EXPECT_EQ(s.MaxLength(), 32768);
  EXPECT_EQ(Lies(s).G.Ringe, (std::vector<std::vector<XY>>{Rueckwaerts(lang)}));
  s.WriteGeometry(1);
  EXPECT_EQ(s.GetBufAsBytes().size(), klein) << "nothing of the longer blob before";
  EXPECT_EQ(Lies(s).G.Ringe, (std::vector<std::vector<XY>>{Rueckwaerts(Quadrat(0, 0, 1))}));
  EXPECT_EQ(s.MaxLength(), 32768);
  // The running envelope covers everything written.
  EXPECT_EQ((std::vector<double>{s.FXmin, s.FXmax, s.FYmin, s.FYmax}), (std::vector<double>{0, 1198, 0, 1}));
}

// ---------------------------------------------------------------------------------
// Runs of the generated community drawings with the GeoPackage and shapefile targets.

const std::string kBasis = std::string(PARZELLA_TEST_DATA) + "/dkm/basis";
const std::string kValidator = "/usr/lib/python3/dist-packages/osgeo_utils/samples/validate_gpkg.py";
const std::string kEigentuemer = "O'Brien; Ödön 李";

int System(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Both communities, the land register (fixed-column extract, whose fields may hold
// semicolons and quotes) with one owner renamed. Breit: the second community gets a
// parcel number too long for the shapefile's NUMMER field, so the run fails after the
// GeoPackage has taken that community's rows.
int Lauf(const TempOrdner& t, bool Breit) {
  fs::create_directories(t / "lieferung");
  fs::create_directories(t / "gdb");
  fs::copy_file(kBasis + "/KG/14168.dxf", t / "lieferung/14168.dxf");
  std::string zweite = LeseDatei(kBasis + "/KG/14169.dxf");
  if (Breit) {
    const std::size_t haupt = zweite.find("\r\n  1\r\n202\r\n");
    EXPECT_NE(haupt, std::string::npos);
    zweite.replace(haupt, 14, "\r\n  1\r\n123456789012345\r\n");
    const std::size_t unter = zweite.find("\r\n  1\r\n2\r\n", haupt);
    EXPECT_NE(unter, std::string::npos);
    zweite.replace(unter, 12, "\r\n  1\r\n123456\r\n");
  }
  SchreibeDatei(t / "lieferung/14169.dxf", zweite);
  for (const auto& e : fs::directory_iterator(kBasis + "/GDB/ASC"))
    fs::copy_file(e.path(), t / ("gdb/" + e.path().filename().string()));
  std::string eig = LeseDatei(t / "gdb/EIG14168.ASC");
  const std::size_t p = eig.find("Wimmer_Andrä_");
  EXPECT_NE(p, std::string::npos);
  eig.replace(p, 6, kEigentuemer);
  SchreibeDatei(t / "gdb/EIG14168.ASC", eig);
  SchreibeDatei(t / "lauf.txt", "MODUS\tDXF_KG\r\nPFAD\t" + (t / "lieferung") +
                                    "\r\nKGANALYSE\r\nPARAM\tSTICHTAGSDATEN\tTRUE\r\nPARAM\tGDBCSV\tFALSE\r\n"
                                    "GDB_GST\t" + (t / "gdb") + "\r\nGDB_EIG\t" + (t / "gdb") +
                                    "\r\nGEOPACKAGEDATEI\t" + (t / "aus/Parzella.gpkg") + "\r\nSHAPEPFAD\t" +
                                    (t / "shp") + "\r\nTOPO\tSHAPE GEOPACKAGE\r\nPROTOKOLL\t" + (t / "p.txt") +
                                    "\r\n");
  return System("cd '" + t.Pfad().string() + "' && PARZELLA_REGISTRY='" + (t / "registry.ini") +
                "' timeout 120 '" PARZELLA_BIN_DIR "/parzella-cli' lauf.txt >ausgabe.txt 2>&1");
}

// Rows of a query, each as its columns' text (blobs in hexadecimal).
std::vector<std::string> Abfrage(const std::string& Datei, const std::string& Sql) {
  std::vector<std::string> r;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Datei.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << Datei << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return r;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, Sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << Sql << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string z;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* t = sqlite3_column_text(st, i);
        z += (i ? "|" : "") + (t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL"));
      }
      r.push_back(z);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return r;
}

std::string Eins(const std::string& Datei, const std::string& Sql) {
  const auto r = Abfrage(Datei, Sql);
  return r.empty() ? std::string("<keine Zeile>") : r.front();
}

const char* const kTabellen[] = {"DKM_KAT_GEM", "DKM_GST",        "DKM_GST_TEXT",   "DKM_GST_SYMBOL",
                                 "DKM_NUTZ_FL", "DKM_SG",         "DKM_GRENZPUNKT", "GDB_NUTZUNGSAB"};

TEST(GpkgLauf, OwnersAsTheyCameAndAFailedSecondCommunityLeavesAValidFileWithTheFirst) {
  TempOrdner gut;
  ASSERT_EQ(Lauf(gut, false), 0) << LeseDatei(gut / "ausgabe.txt");
  const std::string a = gut / "aus/Parzella.gpkg";
  // Quote, semicolon and characters beyond Latin-1 reach the table unchanged.
  EXPECT_EQ(Abfrage(a, "select NAME, VORNAME, hex(NAME) from GDB_EIGENTUEMER where VORNAME = 'Andrä' and GB = 14168 "
                       "and EZ = 1"),
            (std::vector<std::string>{kEigentuemer + "|Andrä|4F27427269656E3B20C39664C3B66E20E69D8E"}));
  EXPECT_EQ(Eins(a, "select count(*) from DKM_KAT_GEM"), "2");

  TempOrdner t;
  EXPECT_NE(Lauf(t, true), 0);
  EXPECT_FALSE(fs::exists(t / "p(fehlerfrei).txt"));
  EXPECT_TRUE(fs::exists(t / "p.txt"));
  const std::string ausgabe = LeseDatei(t / "ausgabe.txt");
  EXPECT_NE(ausgabe.find("Datei \"" + (t / "shp/gst.dbf") + "\""), std::string::npos) << ausgabe;
  const std::string b = t / "aus/Parzella.gpkg";
  EXPECT_EQ(Eins(b, "pragma integrity_check"), "ok");
  EXPECT_EQ(Eins(b, "pragma application_id"), std::to_string(0x47504B47));
  EXPECT_EQ(Abfrage(b, "select KG from DKM_KAT_GEM"), (std::vector<std::string>{"14168"}));
  EXPECT_EQ(Abfrage(b, "select distinct KG from DKM_GST"), (std::vector<std::string>{"14168"}));
  EXPECT_EQ(Eins(b, "select count(*) from DKM_GST"), Eins(a, "select count(*) from DKM_GST where KG = 14168"));
  // The first community complete: its rows are those the sound run wrote first.
  for (const char* tabelle : kTabellen) {
    SCOPED_TRACE(tabelle);
    const std::string alle = std::string("select * from ") + tabelle + " order by 1";
    auto erste = Abfrage(a, alle);
    if (erste.empty()) continue;  // no other boundaries in this delivery
    const auto zeilen = Abfrage(b, alle);
    EXPECT_FALSE(zeilen.empty());
    ASSERT_GT(erste.size(), zeilen.size());
    erste.resize(zeilen.size());
    EXPECT_EQ(zeilen, erste);
  }
  // Registered as it stands: contents, counts and spatial index agree with the rows.
  EXPECT_EQ(Eins(b, "select count(*) from gpkg_contents"), "10");
  for (const char* tabelle : kTabellen) {
    SCOPED_TRACE(tabelle);
    const std::string n = Eins(b, std::string("select count(*) from ") + tabelle);
    EXPECT_EQ(Eins(b, std::string("select feature_count from gpkg_ogr_contents where table_name = '") + tabelle + "'"),
              n);
    if (std::string(tabelle).rfind("DKM_", 0) == 0) {
      EXPECT_EQ(Eins(b, std::string("select count(*) from rtree_") + tabelle + "_GEOM"), n);
    }
  }
  EXPECT_EQ(Eins(b, "select count(*) from DKM_POL_GEM"), "0");
  EXPECT_EQ(Eins(b, "select count(*) from GDB_EIGENTUEMER"), "0");
  // What another program makes of it.
  if (fs::exists(kValidator)) {
    EXPECT_EQ(System("/usr/bin/python3 '" + kValidator + "' '" + b + "' >'" + (t / "validate.txt") + "' 2>&1"), 0)
        << LeseDatei(t / "validate.txt");
  }
  if (fs::exists("/usr/bin/ogrinfo")) {
    EXPECT_EQ(System("/usr/bin/ogrinfo -ro -so '" + b + "' DKM_GST >'" + (t / "ogrinfo.txt") + "' 2>&1"), 0);
    const std::string info = LeseDatei(t / "ogrinfo.txt");
    EXPECT_NE(info.find("Feature Count: " + Eins(b, "select count(*) from DKM_GST")), std::string::npos) << info;
  }
}

// A community whose drawing turns out damaged when it is read fails before any target
// writes it; the community before it, complete and counted, stays in the file.
TEST(GpkgLauf, ACommunityThatCannotBeReadLeavesTheOneBeforeInTheFile) {
  TempOrdner t;
  testhilfen::LaufMitKaputterKG u(TZiel::GeoPackage, std::type_identity<TGpkgSchreiber>{});
  u.m->WaehleFormat(TFormat::DXFStiKG);
  u.m->DoOrdnerDazu(std::string(PARZELLA_TEST_DATA) + "/dkm/basis/KG");
  u.m->DoKGAnalyse(true);
  u.stufen->kaputt = "14169";
  u.m->GPKGDatei = t / "kg.gpkg";
  ASSERT_TRUE(fs::copy_file(std::string(PARZELLA_BIN_DIR) + "/GeoPackage/Parzella.gpkg", u.m->GPKGDatei));
  EXPECT_THROW(u.m->DoParzella(*u.m->AlleKGzuKGAuswahl()), EEingabeFehler);
  const std::string b = t / "kg.gpkg";
  EXPECT_EQ(Eins(b, "pragma integrity_check"), "ok");
  EXPECT_EQ(Abfrage(b, "select KG from DKM_KAT_GEM"), (std::vector<std::string>{"14168"}));
  EXPECT_GT(std::stoi(Eins(b, "select count(*) from DKM_GST where KG = 14168")), 20);
  EXPECT_EQ(Eins(b, "select feature_count from gpkg_ogr_contents where table_name = 'DKM_GST'"),
            Eins(b, "select count(*) from DKM_GST"));
}

// ---------------------------------------------------------------------------------
// Files the run cannot write into, chosen in the window: the run fails and says which.

struct GpkgModell : testhilfen::ModellUmgebung {
  TTopologieStufen topologie{*m};
  explicit GpkgModell(const std::string& Datei) {
    m->Ziele[static_cast<std::size_t>(TZiel::GeoPackage)] = true;
    m->SetzeZiel(TZiel::GeoPackage, std::make_unique<TGpkgSchreiber>(*m, topologie));
    dialoge.dateien = {Datei};
    dialoge.antwort = TAntwort::Nein;  // keep the file that is there
  }
  // The run as the window starts it; the fault it shows, empty when there was none.
  std::string Lauf() {
    m->KGListe = {"31507 14168 Umbach"};
    EXPECT_TRUE(m->StartParzella());
    if (dialoge.fehler.empty()) return {};
    EXPECT_TRUE(m->Strukturfehler()) << "the run is marked faulty";
    return dialoge.fehler.back();
  }
};

TEST(GpkgDatei, AFileThatIsNoGeoPackageOrIsLockedFailsTheRunByName) {
  {
    TempOrdner t;
    SchreibeDatei(t / "alt.gpkg", "bestehend");
    GpkgModell u(t / "alt.gpkg");
    const std::string f = u.Lauf();
    EXPECT_NE(f.find("Die Datei \"" + (t / "alt.gpkg") + "\" ist kein GeoPackage"), std::string::npos) << f;
    EXPECT_EQ(LeseDatei(t / "alt.gpkg"), "bestehend");
  }
  {
    // An SQLite database of another kind.
    TempOrdner t;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((t / "andere.gpkg").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table DKM_GST(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    GpkgModell u(t / "andere.gpkg");
    const std::string f = u.Lauf();
    EXPECT_NE(f.find("Die Datei \"" + (t / "andere.gpkg") + "\" ist kein GeoPackage"), std::string::npos) << f;
  }
  {
    // The template, held by another connection in an exclusive transaction.
    TempOrdner t;
    fs::copy_file(PARZELLA_BIN_DIR "/GeoPackage/Parzella.gpkg", t / "gesperrt.gpkg");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((t / "gesperrt.gpkg").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    GpkgModell u(t / "gesperrt.gpkg");
    const std::string f = u.Lauf();
    EXPECT_NE(f.find("Das GeoPackage \"" + (t / "gesperrt.gpkg") + "\" ist von einem anderen Programm gesperrt"),
              std::string::npos)
        << f;
    EXPECT_EQ(sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const auto p = u.Protokoll();
    EXPECT_NE(std::find(p.begin(), p.end(), f), p.end()) << "the fault is in the protocol";
    EXPECT_EQ(std::find(p.begin(), p.end(), "*** GeoPackage ***"), p.end()) << "nothing was written";
  }
}

}  // namespace

namespace {

// Change data: one drawing read as one unit; the file is as sound as that of a full
// delivery and holds the changed parcels.
TEST(GpkgLauf, ChangeDataDrawingGivesAValidFile) {
  TempOrdner t;
  testhilfen::FakeDialoge dialoge;
  TEinstellungen e;
  e.TextTab = PARZELLA_BIN_DIR "/TEXTKONVERTIERUNG.TAB";
  auto m = std::make_unique<THauptModell>(PARZELLA_BIN_DIR, e, dialoge);
  auto codes = std::make_unique<TCodeTabellen>();
  codes->Lade(m->ExePfad);
  m->SetzeCodeTabellen(std::move(codes));
  auto s = std::make_unique<TTopologieStufen>(*m);
  auto a = std::make_unique<TBlattLieferungsAnalyse>();
  s->SetzeBlattAnalyse(&a->Blatt());
  m->SetzeZiel(TZiel::GeoPackage, std::make_unique<TGpkgSchreiber>(*m, *s));
  m->SetzeStufen(std::move(s));
  m->SetzeAnalyse(std::move(a));
  m->WaehleFormat(TFormat::DXFVA);
  m->DoOrdnerDazu(kBasis + "/VA");
  m->Stichtag = DatumZuText(45383);  // 1 April 2024
  const std::string datei = t / "va.gpkg";
  fs::copy_file(PARZELLA_BIN_DIR "/GeoPackage/Parzella.gpkg", datei);
  m->GPKGDatei = datei;
  m->Ziele[static_cast<std::size_t>(TZiel::GeoPackage)] = true;
  m->DoParzella(*NeueKGAuswahl());

  const auto gst = Abfrage(datei, "select KG || ' ' || NUMMER from DKM_GST");
  for (const char* nr : {"14168 201/4", "14168 201/2", "14168 4/3", "14168 3", "14168 5/1", "14168 9/2", "14168 5/2",
                         "14168 5/4", "14168 5/3", "14168 10", "14168 8", "14168 6/1"})
    EXPECT_NE(std::find(gst.begin(), gst.end(), nr), gst.end()) << nr;
  EXPECT_EQ(Eins(datei, "select count(*) from gpkg_contents"), "10");
  EXPECT_NE(Eins(datei, "select count(*) from DKM_NUTZ_FL"), "0");
  for (const char* tabelle : {"DKM_POL_GEM", "DKM_KAT_GEM", "DKM_GST", "DKM_GST_TEXT", "DKM_GST_SYMBOL", "DKM_NUTZ_FL",
                              "DKM_SG", "DKM_GRENZPUNKT"}) {
    SCOPED_TRACE(tabelle);
    const std::string n = Eins(datei, std::string("select count(*) from ") + tabelle);
    EXPECT_EQ(Eins(datei, std::string("select count(*) from rtree_") + tabelle + "_GEOM"), n);
    EXPECT_EQ(Eins(datei, std::string("select feature_count from gpkg_ogr_contents where table_name = '") + tabelle +
                              "'"),
              n);
  }
  if (fs::exists(kValidator)) {
    EXPECT_EQ(System("/usr/bin/python3 '" + kValidator + "' '" + datei + "' >'" + (t / "validate.txt") + "' 2>&1"), 0)
        << LeseDatei(t / "validate.txt");
  }
}

}  // namespace
