// The rows every target writes: numbers, keys and text placements derived from small
// structure sets, and the boundary points two neighbouring communities share.
#include "writers/Ausgabeebenen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "TestHilfen.h"
#include "readers/DXFLeser.h"
#include "run/Einstellungen.h"
#include "topology/Flaechenbildung.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"

using namespace parzella;

namespace {

const std::string kBasis = PARZELLA_TEST_DATA "/dkm/basis";

// lage is declared before s so it is constructed first; s is built from it and from the tolerance
// 0.0005.
struct Satz {
  TKGLage lage;
  TStruktur s{0.0005, lage};
  // The ID offsets show up in the rows: a parcel row's ID is polygon index plus 1000, an NA row's
  // ID is 500 plus its position (501, 502).
  TAusgabeQuelle Q() {
    TAusgabeQuelle q;
    q.S = &s;
    q.GF_ID = 1000;
    q.NA_ID = 500;
    return q;
  }
  // A parcel polygon without geometry: the rows below need only its record.
  std::int32_t Parzelle(std::int32_t UserFlag, std::int32_t LochIndex = 0) {
    TPolyArrayPoly p;
    p.UserFlag = UserFlag;
    p.LochIndex = LochIndex;
    p.Flaeche = 812.5;
    // The tests expect the first inserted parcel to be polygon 1, and its area 812.5 to be printed
    // as "813".
    return s.GSTPolygone.InsertItem(p);
  }
  // Every number text gets the insertion point (1000, 2000), layer "GN" and the given rotation; it
  // returns the count after insertion, which the tests use as the 1-based index for Ref.
  std::int32_t Nummer(const char* KG, const char* Haupt, const char* Unter, const char* Art, std::int32_t Verweis,
                      double Drehung = 0) {
    TGSTNummer n;
    n.KG.Setze(KG);
    n.Nummer.Setze(Haupt);
    n.Unternummer.Setze(Unter);
    n.Art.Setze(Art);
    n.Layer.Setze("GN");
    n.Rechts = 1000;
    n.Hoch = 2000;
    n.Drehung = Drehung;
    n.Verweis = Verweis;
    s.GSTNummern.Insert(n);
    return s.GSTNummern.NumItems();
  }
};

TEST(Ausgabeebenen, ParcelNumberKeyAndFolioNumber) {
  Satz f;
  const std::int32_t p = f.Parzelle(1);
  f.Nummer("12345", "123", "4", "", p);
  TGDBDaten gdb;
  TGDBAbschnitt a;
  // The section key is the community followed by the number "123/4", the same form the row's GSTNR
  // shows.
  a.Schluessel.Setze("12345123/4");
  a.Grenzkataster.Setze("G");
  a.GB = 1234;
  a.EZ = 56;
  gdb.Abschnitte().Insert("12345123/4", a);
  f.s.GSTNummern.Ref(1).GDBAnfang = 1;

  TAusgabeQuelle q = f.Q();
  auto ohne = GSTZeilen(q);
  ASSERT_EQ(ohne.size(), 1u);
  EXPECT_EQ(ohne[0].ID, p + 1000);
  EXPECT_EQ(ohne[0].Nummer, "123/4");
  EXPECT_EQ(ohne[0].GSTNR, "12345123/4");
  EXPECT_FALSE(ohne[0].G);
  EXPECT_FALSE(ohne[0].EZNR);
  ASSERT_TRUE(ohne[0].GFN);
  EXPECT_EQ(ohne[0].GFN->rfind("STAND ", 0), 0u);
  EXPECT_EQ(FlaecheText(ohne[0].Flaeche), "813");

  // Only with GDB data and GDBGrundstuecke set are GB, EZ, EZNR and the register marker filled and
  // GFN dropped; GB 1234 and EZ 56 give EZNR "0123456".
  q.GDB = &gdb;
  q.GDBGrundstuecke = true;
  auto mit = GSTZeilen(q);
  ASSERT_EQ(mit.size(), 1u);
  EXPECT_EQ(mit[0].GB, 1234);
  EXPECT_EQ(mit[0].EZ, 56);
  EXPECT_EQ(mit[0].EZNR, "0123456");
  EXPECT_EQ(mit[0].G, "G") << "the register's marker counts";
  EXPECT_FALSE(mit[0].GFN);
}

// UserFlag -1 marks parcels without a number; the hole (LochIndex -1) yields no row, but the third
// polygon keeps its own index, so its ID is 3 + 1000.
TEST(Ausgabeebenen, HoleParcelsGiveNoRowAndCommunitiesWithoutNumberAreCounted) {
  Satz f;
  f.Parzelle(-1);
  f.Parzelle(-1, -1);  // a hole of the first
  f.Parzelle(-1);
  auto gst = GSTZeilen(f.Q());
  ASSERT_EQ(gst.size(), 2u);
  EXPECT_EQ(gst[0].Polygon, 1);
  EXPECT_EQ(gst[1].Polygon, 3);
  EXPECT_EQ(gst[1].ID, 1003);

  // All four community polygons carry UserFlag 0; the third, with LochIndex -2, gets no row, yet
  // the fourth still becomes 100000 + 4.
  for (std::int32_t loch : {0, 0, -2, 0}) {
    TPolyArrayPoly p;
    p.LochIndex = loch;
    p.UserFlag = 0;
    f.s.KGPolygone.InsertItem(p);
  }
  std::vector<std::int32_t> kg;
  for (const auto& z : KGZeilen(f.Q())) kg.push_back(z.KG);
  EXPECT_EQ(kg, (std::vector<std::int32_t>{100001, 100002, 100004}))
      << "counted by position among all community polygons, holes included";
}

// The boundary-cadastre mark: below the text (right-hand side of its direction) with
// dashes, or the underline rows at the insertion point.
TEST(Ausgabeebenen, BoundaryCadastreMarkRows) {
  struct Fall {
    const char* unter;
    double drehung;
    bool unterstrich;
    std::vector<std::string> typen;
    // Expected displacement of the mark row from the insertion point (1000, 2000).
    double dr, dh;  // offset of the last row
  };
  // Without underline the mark sits 1.8 below the text, or 3.0 when there is a sub-number (then
  // rows "S" and "U" instead of "G"); at rotation 90 the same distance points east. With underline
  // the mark stays at the insertion point and becomes "K1" or "K2".
  const std::vector<Fall> faelle = {
      {"4", 0, false, {"S", "U", "GK"}, 0, -3.0},
      {"", 0, false, {"G", "GK"}, 0, -1.8},
      {"", 90, false, {"G", "GK"}, 1.8, 0},  // text running north: the mark lies east
      {"4", 90, false, {"S", "U", "GK"}, 3.0, 0},
      {"4", 0, true, {"S", "U", "K2"}, 0, 0},
      {"", 0, true, {"G", "K1"}, 0, 0},
  };
  for (const auto& c : faelle) {
    SCOPED_TRACE(std::string("Unternummer '") + c.unter + "' Drehung " + std::to_string(c.drehung) +
                 (c.unterstrich ? " Unterstrich" : ""));
    Satz f;
    const std::int32_t p = f.Parzelle(1);
    f.Nummer("12345", "123", c.unter, "G", p, c.drehung);
    TAusgabeQuelle q = f.Q();
    q.GKKennungUnterstrich = c.unterstrich;
    const auto z = GSTTextZeilen(q);
    std::vector<std::string> typen;
    for (const auto& r : z) typen.push_back(r.Typ);
    ASSERT_EQ(typen, c.typen);
    // The mark is always the last row; the others stay at the insertion point, as the loop below
    // checks.
    const auto& mark = z.back();
    EXPECT_EQ(mark.Text, c.unterstrich ? "_ _ _" : "---");
    EXPECT_NEAR(mark.Rechts, 1000 + c.dr, 1e-9);
    EXPECT_NEAR(mark.Hoch, 2000 + c.dh, 1e-9);
    EXPECT_EQ(mark.GST, p + 1000);
    EXPECT_EQ(mark.Drehung, c.drehung);
    for (const auto& r : z)
      if (r.Typ != "GK") EXPECT_EQ(std::make_pair(r.Rechts, r.Hoch), std::make_pair(1000.0, 2000.0));
  }
}

TEST(Ausgabeebenen, ArrowNumberOnlyFromItsIdentifyingParcel) {
  Satz f;
  // UserFlag 2 ties the parcel to the second number text, so only that text yields a row, with
  // Quelle 2; the first text, pointing to the same parcel, yields none.
  const std::int32_t p = f.Parzelle(2);  // identified by the second text
  f.Nummer("12345", "7", "", "", p);
  f.s.GSTNummern.Ref(1).Layer.Setze("PN");
  f.Nummer("12345", "7", "", "", p);
  f.s.GSTNummern.Ref(2).Layer.Setze("PN");
  f.Nummer("12345", "8", "", "", -1);  // no parcel: no row
  const auto z = GSTTextZeilen(f.Q());
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].Quelle, 2);
}

// Section "12345123/4" has EMZ 500 and area 2000, for which BKZ 25.0 is expected; "123457" with
// EMZ -1 gets no BKZ.
TEST(Ausgabeebenen, SectionYieldIndexAndOwnerRows) {
  TGDBDaten gdb;
  TGDBAbschnitt a;
  a.Schluessel.Setze("12345123/4");
  a.EMZ = 500;
  a.Flaeche = 2000;
  a.Polygon = 3;
  gdb.Abschnitte().Insert("12345123/4", a);
  a.Schluessel.Setze("54321.7");  // another community
  gdb.Abschnitte().Insert("54321.7", a);
  a.Schluessel.Setze("123457");
  a.EMZ = -1;
  gdb.Abschnitte().Insert("123457", a);  // sorted before the other community

  testhilfen::TempOrdner t;
  const std::string kopf =
      "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;"
      "BEZEICHNUNG;REGISTERART;REGISTERCODE;ADRESSE\r\n";
  testhilfen::SchreibeDatei(t / "EIG.CSV", kopf +
                                              "12345;01234;56;0;1;1;\"\";\"Gemeinde\";\"\";\"\";;\"\";nein;\"\";;;\"\"\r\n"
                                              "12345;01234;56;2;1;4;\"\";\"Wimmer\";\"Anna\";\"\";1948-07-15;\"\";nein;"
                                              "\"\";GKZ;R1;\"Weg 1\"\r\n");
  // Two owner rows are read, LNR 0 and LNR 2; both are stored, but only LNR 2 becomes an owner
  // row.
  gdb.LeseEIGDatei(t / "EIG.CSV", TGDBOptionen{});

  Satz f;
  TAusgabeQuelle q = f.Q();
  q.GDB = &gdb;
  // The community argument selects the two sections whose keys begin with "12345" in key order,
  // while "SHAPE_EXP" returns all three; GST is polygon 3 + 1000.
  const auto na = NAZeilen(q, "12345");
  ASSERT_EQ(na.size(), 2u);
  ASSERT_TRUE(na[0].BKZ);
  EXPECT_DOUBLE_EQ(*na[0].BKZ, 25.0);
  EXPECT_EQ(na[0].GST, 1003);
  EXPECT_EQ(na[0].ID, 501);
  EXPECT_FALSE(na[1].BKZ);
  EXPECT_EQ(na[1].ID, 502);
  EXPECT_EQ(NAZeilen(q, "SHAPE_EXP").size(), 3u);

  ASSERT_EQ(gdb.Eigentuemer().NumItems(), 2);
  const auto eig = EigentuemerZeilen(q);
  ASSERT_EQ(eig.size(), 1u) << "LNR 0000 is no owner";
  EXPECT_EQ(eig[0].LNR, "0002");
  EXPECT_EQ(eig[0].EZNR, "0123456");
  EXPECT_EQ(eig[0].NAME, "Wimmer");
}

// Two neighbouring communities of the generated delivery, formed as a run forms them.
struct Gemeinde {
  TKGLage lage;
  TStruktur s{0.0005, lage};
  // Reads the community's DXF from the basis delivery, checks its points, then forms the community
  // areas before the parcels.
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
  }
};

TEST(Ausgabeebenen, SharedBoundaryPointIsWrittenOnce) {
  Gemeinde a("14168"), b("14169");
  TAusgabeQuelle qa, qb;
  qa.S = &a.s;
  qb.S = &b.s;
  const auto ga = GPZeilen(qa), gb = GPZeilen(qb);
  ASSERT_FALSE(ga.empty());
  std::set<std::string> inA;
  for (const auto& z : ga) inA.insert(z.Schluessel);
  std::size_t gemeinsam = 0;
  for (const auto& z : gb) gemeinsam += inA.count(z.Schluessel);
  ASSERT_GT(gemeinsam, 0u) << "the delivery's communities share boundary points";

  // Einfuegen is expected to count a key only when it is new, so each shared point is counted once
  // across both communities: the total is both sizes minus the shared keys.
  TPunktindex index;
  std::size_t geschrieben = 0;
  for (const auto* zeilen : {&ga, &gb})
    for (const auto& z : *zeilen) geschrieben += index.Einfuegen(z.Schluessel);
  EXPECT_EQ(geschrieben, ga.size() + gb.size() - gemeinsam);
}

}  // namespace
