/*
 * Tests for the land-register reader. Helpers build parcel and owner lines in the fixed-column and
 * CSV layouts. Each line is parsed directly, or written to a temporary folder and loaded as a file
 * or found by folder search. Sections are then checked in Abschnitte(), and owners in
 * Eigentuemer() and its text accessors, including which message a damaged input raises and what
 * stays loaded after it. The fixture holds one TGDBDaten and one temporary folder per test, and
 * resets the process-wide catalogue switch and character table around each test.
 */
#include "topology/GDBDaten.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestHilfen.h"
#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "topology/CodeTabellen.h"

using namespace parzella;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

namespace {

// Pads on the left to width n and never cuts, e.g. Rechts("123", 5) gives "  123". A longer value
// is returned whole and shifts every later column of a fixed line.
std::string Rechts(const std::string& s, std::size_t n) { return s.size() >= n ? s : std::string(n - s.size(), ' ') + s; }
// Pads on the right to width n and never cuts, e.g. Links("4", 5) gives "4    ".
std::string Links(const std::string& s, std::size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }

// Field values for one generated parcel line. The defaults give key "141681/2": community, main
// number, "/" and sub-number.
struct TGST {
  std::string KG = "14168";
  // True writes "." after the community. The key then keeps it, as in "12345.123/4".
  bool Bau = false;
  std::string Haupt = "1", Unter = "2";
  // True puts "G" in column 18, read as the boundary-cadastre mark.
  bool G = false;
  // Numeric fields are strings so a test can leave them blank (empty EMZ reads as -1) or write
  // non-numbers (EZ "x1").
  std::string BA = "2", NU = "01", FI = "0", Flaeche = "1187", EMZ = "406", BKZ = "", GB = "14168", EZ = "1";
};

// A parcel line of the 2012 layout: column 21 blank, the use in 22-23.
std::string Zeile2012(const TGST& g) {
  // Columns when every field fits: community 1-5, mark 6, main number 7-11, sub-number 12-16, G
  // 18, BA 20, use 22-23, area indicator 25, area 26-34, EMZ 35-41, BKZ 43-60, GB 62-66, EZ 68-72.
  // The line is 72 characters long.
  return g.KG + (g.Bau ? "." : " ") + Rechts(g.Haupt, 5) + Links(g.Unter, 5) + " " + (g.G ? "G" : " ") + " " + g.BA + " " +
         g.NU + " " + g.FI + Rechts(g.Flaeche, 9) + Rechts(g.EMZ, 7) + " " + Links(g.BKZ, 18) + " " + Rechts(g.GB, 5) + " " +
         Rechts(g.EZ, 5);
}

// A parcel line of the older layout: column 21 marked; with column 62 blank the tail
// (BKZ, GB, EZ) lies two columns further right.
std::string ZeileAlt(const TGST& g, bool Verschoben) {
  // The "X" lands in column 21, BA in 30, use in 32-33, area in 36-44, EMZ in 45-51. BKZ starts at
  // column 52.
  std::string z = g.KG + (g.Bau ? "." : " ") + Rechts(g.Haupt, 5) + Links(g.Unter, 5) + " " + (g.G ? "G" : " ") + "  X" +
                  std::string(8, ' ') + g.BA + " " + g.NU + " " + g.FI + Rechts(g.Flaeche, 9) + Rechts(g.EMZ, 7);
  // A 10-column BKZ leaves a space in column 62 and pushes GB to 63-67.
  if (Verschoben) return z + Links(g.BKZ, 10) + " " + Rechts(g.GB, 5) + " " + Rechts(g.EZ, 5);
  // An 8-column BKZ puts GB at 61-65, so column 62 holds a digit of it.
  return z + Links(g.BKZ, 8) + " " + Rechts(g.GB, 5) + " " + Rechts(g.EZ, 5);
}

// An owner line of the fixed-column layout.
std::string EIGZeile(const std::string& EZ, const std::string& LNR, const std::string& Text,
                     const std::string& Zaehler = "1", const std::string& Nenner = "2", const std::string& GB = "14168") {
  // Community, GB, EZ (right in 5), LNR (right in 4), a space, numerator and denominator (13
  // each), then "_"-separated text from column 47. The reader keys an owner as community,
  // five-digit EZ and four-digit LNR: EZ "7" and LNR "1" give "14168000070001".
  return "14168" + GB + Rechts(EZ, 5) + Rechts(LNR, 4) + " " + Rechts(Zaehler, 13) + Rechts(Nenner, 13) + Text;
}

// Thirteen fields; a shorter data line is reported as "zu wenige Felder (n, erwartet 13)".
const std::string kGSTKopf = "KG-NR;GST-NR;G;BA;NU;TIND;IND;FLAECHE;EMZ;GFN;GFT;KG-EZ;EZ";
const std::string kEIGKopf =
    "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;BEZEICHNUNG;"
    "REGISTERART;REGISTERCODE;ADRESSE";

// One owner line for EZ 7, LNR 2 with share 1/4. The address is the last field, counted as field
// 16 in error messages. Juristisch and Bezeichnung fill IST_JURISTISCH and BEZEICHNUNG.
std::string EIGCSV(const std::string& Adresse, const std::string& Juristisch = "nein", const std::string& Bezeichnung = "") {
  return "14168;14168;7;2;1;4;\"Mag.\";\"Wimmer\";\"Anna\";\"\";1948-07-15;\"\";" + Juristisch + ";\"" + Bezeichnung +
         "\";GKZ;R1;\"" + Adresse + "\"";
}

// Every line, the last included, gets Ende appended. Cases that need no final line end build the
// text by hand.
std::string Mit(const std::vector<std::string>& Zeilen, const std::string& Ende = "\r\n") {
  std::string r;
  for (const auto& z : Zeilen) r += z + Ende;
  return r;
}

// The catalogue switch is process-wide; every test leaves it as it found it.
class GDBDaten : public ::testing::Test {
 protected:
  // Starting from the older catalogue lets a test see whether its own load switched to the 2012
  // one.
  void SetUp() override { SetzeCodeKatalog2012(false); }
  // The character table is reset too, since one test loads a conversion table into it.
  void TearDown() override {
    SetzeCodeKatalog2012(false);
    Zeichentabelle().Zuruecksetzen();
  }

  // Fixed-column options. Utf8 false reads owner text as ANSI through the conversion table.
  TGDBOptionen Fest(bool Utf8 = true) {
    TGDBOptionen o;
    o.CSV = false;
    o.EigUTF8 = Utf8;
    return o;
  }
  // Default options, used here as the CSV configuration. Filter turns on the removal of the
  // country word from addresses.
  TGDBOptionen CSV(bool Filter = false) {
    TGDBOptionen o;
    o.FilterAustria = Filter;
    return o;
  }

  // Keys of all stored sections in table order (1-based).
  std::vector<std::string> Schluessel() const {
    std::vector<std::string> r;
    for (std::int32_t k = 1; k <= d.Abschnitte().NumItems(); ++k) r.push_back(d.Abschnitte().Item(k).Schluessel.Text());
    return r;
  }
  // Owner k of the loaded table, 1-based.
  const TGDBEigentuemer& Eig(std::int32_t k) const { return d.Eigentuemer().Item(k); }

  TempOrdner ordner;
  TGDBDaten d;
};

}  // namespace

// ---------------------------------------------------------------------------------
// Parcel lines

TEST_F(GDBDaten, FixedParcelLinesOfBothLayoutsReadTheirColumns) {
  // One parcel with every optional mark set: building ".", sub-number, "G" and a BKZ.
  TGST bau;
  bau.KG = "12345";
  bau.Bau = true;
  bau.Haupt = "123";
  bau.Unter = "4";
  bau.G = true;
  bau.BKZ = "K1 12";
  // An empty sub-number drops the "/" from the key. An empty EMZ is stored as -1.
  TGST ohneUnter;
  ohneUnter.Unter = "";
  ohneUnter.EMZ = "";
  struct Fall {
    const char* Name;
    std::string Zeile;
    bool Layout2012;
    std::string Schluessel, Nutzung, BKZ;
    std::int32_t EMZ;
  } faelle[] = {
      // Community, ".", main number, "/", sub-number.
      {"2012 building parcel", Zeile2012(bau), true, "12345.123/4", "201", Links("K1 12", 18), 406},
      {"2012 without sub-number", Zeile2012(ohneUnter), true, "141681", "201", std::string(18, ' '), -1},
      {"older, column 62 marked", ZeileAlt(bau, false), false, "12345.123/4", "01", Links("K1 12", 8), 406},
      {"older, column 62 blank", ZeileAlt(bau, true), false, "12345.123/4", "01", Links("K1 12", 10), 406},
  };
  // Each line is read as a lone line, so a reader fault shows per case.
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Name);
    TGDBAbschnitt a;
    // Starts at the opposite of the expected layout, so the check below proves the reader sets the
    // flag itself.
    bool layout2012 = !f.Layout2012;
    ASSERT_TRUE(LeseGSTZeileFest(f.Zeile, a, layout2012));
    EXPECT_EQ(layout2012, f.Layout2012);
    EXPECT_EQ(a.Schluessel.Text(), f.Schluessel);
    EXPECT_EQ(a.Benuetzungsart.Text(), "2");
    // In the 2012 layout the use is BA followed by the two use columns ("2" + "01" = "201"). The
    // older layout keeps only the two columns.
    EXPECT_EQ(a.Nutzung.Text(), f.Nutzung);
    EXPECT_EQ(a.Flaechenindikator.Text(), "0");
    EXPECT_EQ(a.Flaeche, 1187);
    EXPECT_EQ(a.EMZ, f.EMZ);
    EXPECT_EQ(a.BKZ.Text(), f.BKZ);
    EXPECT_EQ(a.GB, 14168);
    EXPECT_EQ(a.EZ, 1);
    EXPECT_EQ(a.Zusatzcode.Laenge, 0);
    EXPECT_EQ(a.Polygon, -1);
  }
  // One section object is reused, so the second read must also clear the mark the first one set.
  TGDBAbschnitt a;
  bool l = false;
  LeseGSTZeileFest(Zeile2012(bau), a, l);
  EXPECT_EQ(a.Grenzkataster.Text(), "G");
  LeseGSTZeileFest(Zeile2012(ohneUnter), a, l);
  EXPECT_EQ(a.Grenzkataster.Laenge, 0);
}

TEST_F(GDBDaten, SectionsWithoutFolioOrDistrictAreNotStored) {
  // Empty or zero folio and empty or zero district, each rejected alike by the fixed and the CSV
  // reader.
  for (const auto& [gb, ez] : std::vector<std::pair<std::string, std::string>>{{"14168", ""}, {"14168", "0"}, {"", "5"}, {"0", "5"}}) {
    TGST g;
    g.GB = gb;
    g.EZ = ez;
    TGDBAbschnitt a;
    bool l = false;
    EXPECT_FALSE(LeseGSTZeileFest(Zeile2012(g), a, l)) << "GB '" << gb << "' EZ '" << ez << "'";
    EXPECT_FALSE(LeseGSTZeileCSV("14168;1/2;;2;01;;0;10;;;;" + gb + ";" + ez, a));
  }
}

TEST_F(GDBDaten, CsvParcelLineKeyUseAndQuotes) {
  TGDBAbschnitt a;
  // The quoted ".12/3" keeps its "." right after the community. The quoted "0800" reads as 800.
  // The empty quoted EMZ reads as -1.
  ASSERT_TRUE(LeseGSTZeileCSV("\"14168\";\".12/3\";G;1;0100;;0;250;\"\";BKZ;ZC123;14168;\"0800\"", a));
  EXPECT_EQ(a.Schluessel.Text(), "14168.12/3");
  EXPECT_EQ(a.Grenzkataster.Text(), "G");
  EXPECT_EQ(a.Benuetzungsart.Text(), "1");
  EXPECT_EQ(a.Nutzung.Text(), "101");  // column 3 then column 4, cut to three
  EXPECT_EQ(a.Flaeche, 250);
  EXPECT_EQ(a.EMZ, -1);
  EXPECT_EQ(a.BKZ.Text(), "BKZ");
  EXPECT_EQ(a.Zusatzcode.Text(), "ZC123");
  EXPECT_EQ(a.EZ, 800);
}

// ---------------------------------------------------------------------------------
// Owners

TEST_F(GDBDaten, FixedOwnerLinesOfOneKeyAreOneOwnerAndAnEarlierKeyIsDropped) {
  // The first three lines share EZ 7 / LNR 1 and continue one text. Pieces join without a
  // separator, so "Am Ang" + "er 5" gives "Am Anger 5". The trailing space of "3392 " is trimmed,
  // giving "3392Gerolding". Only the first line's share is kept, not 9/9. The fifth line repeats
  // key LNR 1 after LNR 2 and is dropped.
  SchreibeDatei(ordner / "EIG.ASC", Mit({
                                       EIGZeile("7", "1", "Wögerer_Jürgen_1961-02-03_Am Ang", "1", "2"),
                                       EIGZeile("7", "1", "er 5_3392 ", "9", "9"),  // trimmed, no separator
                                       EIGZeile("7", "1", "Gerolding"),
                                       EIGZeile("7", "2", "Huber_Anna_1950-01-01xx_Weg 1, Österreich_3390 Melk", "", ""),
                                       EIGZeile("7", "1", "Später_Wieder_2000-01-01_X_Y"),
                                   }));
  d.LeseEIGDatei(ordner / "EIG.ASC", Fest());
  ASSERT_EQ(d.Eigentuemer().NumItems(), 2);
  const TGDBEigentuemer& a = Eig(1);
  EXPECT_EQ(a.Schluessel.Text(), "14168000070001");
  EXPECT_EQ(a.ZAEHLER, 1);
  EXPECT_EQ(a.NENNER, 2);
  EXPECT_EQ(d.NAME(a), "Wögerer");
  EXPECT_EQ(d.VORNAME(a), "Jürgen");
  EXPECT_EQ(a.GEBURTSDATUM.Text(), "1961-02-03");
  EXPECT_EQ(d.ADRESSE1(a), "Am Anger 5");
  EXPECT_EQ(d.ADRESSE2(a), "3392Gerolding");
  EXPECT_EQ(d.TITEL_VOR(a), "");
  EXPECT_EQ(d.REGISTERCODE(a), "");
  const TGDBEigentuemer& b = Eig(2);
  EXPECT_EQ(b.Schluessel.Text(), "14168000070002");
  EXPECT_EQ(b.ZAEHLER, 0);  // empty: 0 of 1
  EXPECT_EQ(b.NENNER, 1);
  // Only the ten date characters are kept; the "xx" after them is cut.
  EXPECT_EQ(b.GEBURTSDATUM.Text(), "1950-01-01");
  EXPECT_EQ(d.ADRESSE1(b), "Weg 1, Österreich");  // filter off
  // The dropped owner left no text behind: the pool ends with the last kept owner.
  EXPECT_EQ(b.Text[kAnzahlEigentuemerTexte], a.Text[kAnzahlEigentuemerTexte] + static_cast<std::int32_t>(std::string("HuberAnnaWeg 1, Österreich3390 Melk").size()));

  TGDBOptionen gefiltert = Fest();
  gefiltert.FilterAustria = true;
  // Freeing the owners before the reload restarts their text pool at offset 1.
  d.FreigebenEigentuemer();
  d.LeseEIGDatei(ordner / "EIG.ASC", gefiltert);
  EXPECT_EQ(d.ADRESSE1(Eig(2)), "Weg 1");
  EXPECT_EQ(Eig(1).Text[0], 1) << "the pool starts anew with the table";
}

TEST_F(GDBDaten, AnsiOwnerPiecesGoThroughTheConversionTable) {
  // A "Rem" line, then one tab-separated pair mapping byte 132 to 228.
  SchreibeDatei(ordner / "tab.TAB", "Rem DOS ä\r\n132\t228\r\n");
  LadeZeichentabelle(ordner / "tab.TAB");
  // Byte 132 is the DOS "ä", written into a Windows-1252 file.
  SchreibeDatei(ordner / "EIG.ASC", Mit({EIGZeile("7", "1", "M\x84hr_Gr\xFC" "n_1961-02-03_A_B")}));
  // Fest(false) makes the owner text ANSI, so its bytes pass through the loaded table before being
  // stored.
  d.LeseEIGDatei(ordner / "EIG.ASC", Fest(false));
  ASSERT_EQ(d.Eigentuemer().NumItems(), 1);
  EXPECT_EQ(d.NAME(Eig(1)), "Mähr");
  EXPECT_EQ(d.VORNAME(Eig(1)), "Grün");
}

// The address splits at the first comma, or else before a four-digit postcode. In "Hauptplatz 3
// Top 4 1010 Wien" only 1010 starts the second part. A lone "12" stays whole in ADRESSE1.
TEST_F(GDBDaten, CsvOwnerAddressesSplitAtTheCommaOrBeforeThePostcode) {
  struct Fall {
    std::string Adresse;
    bool Filter;
    std::string A1, A2;
  } faelle[] = {
      {"Dorfstraße 45, 3392 Gansbach", false, "Dorfstraße 45", "3392 Gansbach"},
      {"Dorfstraße 45 3392 Gansbach", false, "Dorfstraße 45", "3392 Gansbach"},
      {"Dorfstraße 45, 3392 Gansbach, Österreich", true, "Dorfstraße 45", "3392 Gansbach"},
      {"Dorfstraße 45, 3392 Gansbach, Österreich", false, "Dorfstraße 45", "3392 Gansbach, Österreich"},
      {"Hauptplatz 3 Top 4 1010 Wien Österreich", true, "Hauptplatz 3 Top 4", "1010 Wien"},
      {"Am Anger", false, "Am Anger", ""},
      {"12", false, "12", ""},
      {"", false, "", ""},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Adresse);
    TEIGSatz s;
    LeseEIGZeileCSV(EIGCSV(f.Adresse), f.Filter, s);
    EXPECT_EQ(s.Texte[static_cast<int>(TEigentuemerText::ADRESSE1)], f.A1);
    EXPECT_EQ(s.Texte[static_cast<int>(TEigentuemerText::ADRESSE2)], f.A2);
  }
  // The country word is removed together with the "/", "," or space before it.
  EXPECT_EQ(OhneOesterreich("A/Österreich B,Österreich C Österreich"), "A B C");
}

TEST_F(GDBDaten, CsvOwnerFieldsAndLegalPersons) {
  // The third line is EZ 8 with an empty LNR and a name in doubled quotes, which unquotes to
  // "\"Die\" Firma".
  SchreibeDatei(ordner / "EIG.CSV", Mit({kEIGKopf, EIGCSV("Weg 1, 3390 Melk"),
                                         EIGCSV("Stubenring 1, 1010 Wien", "ja", "Republik Österreich"),
                                         "14168;14168;8;;1;1;\"\";\"\"\"Die\"\" Firma\";\"\";\"\";;\"\";;\"\";;;\"\""}));
  d.LeseEIGDatei(ordner / "EIG.CSV", CSV());
  ASSERT_EQ(d.Eigentuemer().NumItems(), 2) << "the legal person has the key of the first line and is dropped";
  const TGDBEigentuemer& a = Eig(1);
  EXPECT_EQ(a.Schluessel.Text(), "14168000070002");
  EXPECT_EQ(a.ZAEHLER, 1);
  EXPECT_EQ(a.NENNER, 4);
  EXPECT_EQ(d.TITEL_VOR(a), "Mag.");
  EXPECT_EQ(d.NAME(a), "Wimmer");
  EXPECT_EQ(a.IST_JURISTISCH.Text(), "nein");
  EXPECT_EQ(a.REGISTERART.Text(), "GKZ");
  EXPECT_EQ(d.REGISTERCODE(a), "R1");
  EXPECT_EQ(Eig(2).Schluessel.Text(), "14168000080000");  // LNR empty: 0
  EXPECT_EQ(d.NAME(Eig(2)), "\"Die\" Firma");

  // For a legal person the stored name comes from BEZEICHNUNG, not from the empty NAME field.
  TEIGSatz s;
  LeseEIGZeileCSV(EIGCSV("X", "ja", "Republik Österreich"), false, s);
  EXPECT_EQ(s.Texte[static_cast<int>(TEigentuemerText::NAME)], "Republik Österreich");
}

// ---------------------------------------------------------------------------------
// Whole files and folders

TEST_F(GDBDaten, InterleavedSectionsStayTogetherByKey) {
  // a and a2 share key "141681/2" and differ in BA and use; b has key "1416810". The four lines
  // alternate between the two keys.
  TGST a, b;
  b.Haupt = "10";
  b.Unter = "";
  TGST a2 = a;
  a2.BA = "1";
  a2.NU = "02";
  SchreibeDatei(ordner / "GST.ASC", Mit({Zeile2012(b), Zeile2012(a), Zeile2012(b), Zeile2012(a2)}));
  d.LeseGSTDatei(ordner / "GST.ASC", Fest());
  // Sorted by key; among equal keys a new section goes where the search lands.
  EXPECT_EQ(Schluessel(), (std::vector<std::string>{"141681/2", "141681/2", "1416810", "1416810"}));
  // a2 was read last yet sits first among its key: the later section of a key went in ahead of the
  // earlier one.
  EXPECT_EQ(d.Abschnitte().Item(1).Benuetzungsart.Text(), "1");
  std::int32_t anfang = 0, ende = 0;
  // SucheIDBereich gives the first and last index of equal keys, here 1 and 2.
  ASSERT_TRUE(d.Abschnitte().SucheIDBereich("141681/2", anfang, ende));
  EXPECT_EQ(ende - anfang, 1);
  // Reading a 2012-layout line switched the catalogue away from the older one set in SetUp.
  EXPECT_TRUE(CodeTabellen().Katalog2012());

  // One positive and one negative link; resetting returns both, and the untouched ones, to -1.
  d.Abschnitte().Ref(1).Polygon = 7;
  d.Abschnitte().Ref(3).Polygon = -2;
  d.PolygoneZuruecksetzen();
  for (std::int32_t k = 1; k <= 4; ++k) EXPECT_EQ(d.Abschnitte().Item(k).Polygon, -1);
  d.FreigebenGDB();
  EXPECT_EQ(d.Abschnitte().NumItems(), 0);
}

// The order of a parcel's sections is the one that inserting them one after the other
// gives, whatever way the file is loaded: for a first file, a file of later keys and a
// file whose keys fall between those already loaded.
TEST_F(GDBDaten, SectionsLandWhereInsertingOneAfterTheOtherPutsThem) {
  // A fixed seed keeps the 6000 lines the same on every run. Flaeche holds the running line
  // number, so each section's position can be traced back to its line.
  std::mt19937 zufall(7);
  TIDArray<TGDBAbschnitt> erwartet(5000);
  int nr = 0;
  // The third file repeats community 14168, so its keys fall between those of the first file; the
  // second file's keys all sort after them.
  for (const std::string kg : {"14168", "14169", "14168"}) {
    std::string text;
    for (int i = 0; i < 2000; ++i, ++nr) {
      TGST g;
      g.KG = kg;
      g.Haupt = std::to_string(1 + zufall() % 150);
      g.Unter = zufall() % 3 ? "" : std::to_string(zufall() % 3);
      g.Flaeche = std::to_string(nr);
      const std::string z = Zeile2012(g);
      text += z + "\r\n";
      TGDBAbschnitt a;
      bool l = false;
      ASSERT_TRUE(LeseGSTZeileFest(z, a, l));
      // The reference is built by inserting each section as it is read, one after the other.
      erwartet.Insert(a.Schluessel.Text(), a);
    }
    const std::string datei = ordner / ("GST" + std::to_string(nr) + ".ASC");
    SchreibeDatei(datei, text);
    d.LeseGSTDatei(datei, Fest());
    // After each file, the order of areas and of keys must equal the reference exactly.
    ASSERT_EQ(d.Abschnitte().NumItems(), erwartet.NumItems());
    for (std::int32_t k = 1; k <= erwartet.NumItems(); ++k) {
      ASSERT_EQ(d.Abschnitte().Item(k).Flaeche, erwartet.Item(k).Flaeche) << "position " << k << " after line " << nr;
      ASSERT_EQ(d.Abschnitte().ID(k), erwartet.ID(k));
    }
  }
}

TEST_F(GDBDaten, OnlyTheOlderLayoutKeepsTheOlderCatalogue) {
  // The older layout leaves the catalogue as SetUp set it; the CSV read after it switches to 2012.
  SchreibeDatei(ordner / "alt.ASC", Mit({ZeileAlt(TGST{}, false)}));
  d.LeseGSTDatei(ordner / "alt.ASC", Fest());
  EXPECT_FALSE(CodeTabellen().Katalog2012());
  SchreibeDatei(ordner / "neu.CSV", Mit({kGSTKopf, "14168;1;;1;01;;0;5;;;;14168;1"}));
  d.LeseGSTDatei(ordner / "neu.CSV", CSV());
  EXPECT_TRUE(CodeTabellen().Katalog2012());
  // The second file adds to the first rather than replacing it.
  EXPECT_EQ(d.Abschnitte().NumItems(), 2);
}

// The sample extracts: both layouts agree with each other and with the generator's
// manifest (one section per land use of a parcel, owners for every folio).
TEST_F(GDBDaten, SampleExtractsMatchTheManifest) {
  const std::string basis = std::string(PARZELLA_TEST_DATA) + "/dkm/basis";
  const std::string manifest = testhilfen::LeseDatei(basis + "/manifest.json");
  // A sample generated with land-register faults would not match the counts below.
  if (manifest.find("\"kind\": \"gdb") != std::string::npos) GTEST_SKIP() << "the sample carries land-register faults";
  // Captures community, parcel number and folio from a parcel record, and the land_use line that
  // follows it. Community plus number gives the expected key.
  static const std::regex parzelle(
      R"re(\{"kg": "(\d+)", "number": "([^"]+)"[^\n]*"ez": (\d+)[^\n]*\n\s*"land_use": ([^\n]*))re");
  static const std::regex symbol(R"re("symbol": "(FIG\d+)")re");
  for (const std::string kg : {"14168", "14169"}) {
    SCOPED_TRACE(kg);
    std::size_t abschnitte = 0;
    std::set<std::string> parzellen;
    std::set<int> folien;
    for (std::sregex_iterator it(manifest.begin(), manifest.end(), parzelle), e; it != e; ++it) {
      if ((*it)[1] != kg) continue;
      parzellen.insert(kg + (*it)[2].str());
      folien.insert(std::stoi((*it)[3]));
      const std::string nutzungen = (*it)[4];
      std::set<std::string> symbole;
      // Each distinct symbol of a parcel is one expected section.
      for (std::sregex_iterator s(nutzungen.begin(), nutzungen.end(), symbol), se; s != se; ++s) symbole.insert((*s)[1]);
      abschnitte += symbole.size();
    }
    ASSERT_GT(abschnitte, 0u);

    std::vector<std::string> eigentuemer[2];
    for (int csv = 0; csv < 2; ++csv) {
      TGDBDaten g;
      // The CSV pass filters the country word, which the check on ADRESSE1 below relies on.
      TGDBOptionen o = csv ? CSV(true) : Fest();
      g.LadeGSTDaten(basis + "/GDB", kg, o);
      g.LadeEIGDaten(basis + "/GDB", kg, o);
      EXPECT_EQ(static_cast<std::size_t>(g.Abschnitte().NumItems()), abschnitte);
      std::set<std::string> schluessel;
      for (std::int32_t k = 1; k <= g.Abschnitte().NumItems(); ++k) schluessel.insert(g.Abschnitte().Item(k).Schluessel.Text());
      EXPECT_EQ(schluessel, parzellen);
      std::set<int> ez;
      for (std::int32_t k = 1; k <= g.Eigentuemer().NumItems(); ++k) {
        const TGDBEigentuemer& e = g.Eigentuemer().Item(k);
        // Characters 5-9 of an owner key are the five-digit EZ.
        ez.insert(std::stoi(e.Schluessel.Text().substr(5, 5)));
        eigentuemer[csv].push_back(e.Schluessel.Text() + "|" + std::string(g.NAME(e)) + "|" + std::string(g.VORNAME(e)) + "|" +
                                   e.GEBURTSDATUM.Text() + "|" + std::to_string(e.ZAEHLER) + "/" + std::to_string(e.NENNER));
        EXPECT_FALSE(g.ADRESSE1(e).empty());
        EXPECT_EQ(g.ADRESSE1(e).find("Österreich"), std::string_view::npos);
      }
      EXPECT_EQ(ez, folien);
    }
    // Both layouts must give the same owners, in the same order, with the same names, dates and
    // shares.
    EXPECT_EQ(eigentuemer[0], eigentuemer[1]);
  }
}

TEST_F(GDBDaten, TheExampleExtractsLoadWhole) {
  const std::string gdb = std::string(PARZELLA_SOURCE_DIR) + "/examples/dunkelsteinerwald/GDB";
  for (int csv = 0; csv < 2; ++csv) {
    TGDBDaten g;
    TGDBOptionen o = csv ? CSV() : Fest();
    g.LadeGSTDaten(gdb, "SHAPE_EXP", o);
    g.LadeEIGDaten(gdb, "SHAPE_EXP", o);
    // Every line of the parcel files is one stored section.
    std::size_t zeilen = 0;
    // Each CSV file's header line is not a section, so it is taken off the count.
    for (const char* kg : {"14168", "14169"})
      zeilen += testhilfen::Zeilen(testhilfen::LeseDatei(gdb + (csv ? "/CSV/GST" : "/ASC/GST") + kg + (csv ? ".CSV" : ".ASC"))).size() -
                (csv ? 1 : 0);
    EXPECT_EQ(static_cast<std::size_t>(g.Abschnitte().NumItems()), zeilen);
    EXPECT_GT(g.Eigentuemer().NumItems(), 100);
  }
}

TEST_F(GDBDaten, DiscoveryFollowsThePatternsAndTheCommunity) {
  const std::string z = Mit({Zeile2012(TGST{})});
  TGST andere;
  andere.KG = "14169";
  SchreibeDatei(ordner / "a/14168/GST.ASC", z);                        // community as folder
  SchreibeDatei(ordner / "b/gst14169.asc", Mit({Zeile2012(andere)}));  // after the file kind, any case
  SchreibeDatei(ordner / "b/X_14168_GSTliste.ASC", z);                 // not "GST"...: not found
  SchreibeDatei(ordner / "c/GST_Liste.TXT", z);                        // only when no ".ASC" exists
  d.LadeGSTDaten(ordner.Pfad().string(), "14168", Fest());
  EXPECT_EQ(Schluessel(), (std::vector<std::string>{"141681/2"}));
  d.LadeGSTDaten(ordner.Pfad().string(), "SHAPE_EXP", Fest());
  EXPECT_EQ(d.Abschnitte().NumItems(), 3);
  // Files that exist but belong to another community raise no error and leave the table as it was,
  // unlike an empty folder below.
  d.LadeGSTDaten(ordner.Pfad().string(), "99999", Fest());  // files exist, none of the community
  EXPECT_EQ(d.Abschnitte().NumItems(), 3);

  TempOrdner csv;
  // The CSV files are found by community and file kind within a longer name.
  SchreibeDatei(csv / "x/Daten_14168_Grundstuecke_V2.CSV", Mit({kGSTKopf, "14168;1;;1;01;;0;5;;;;14168;1"}));
  SchreibeDatei(csv / "x/EIGCSV14168.CSV", Mit({kEIGKopf, EIGCSV("A 1")}));
  TGDBDaten c;
  c.LadeGSTDaten(csv.Pfad().string(), "14168", CSV());
  c.LadeEIGDaten(csv.Pfad().string(), "14168", CSV());
  EXPECT_EQ(c.Abschnitte().NumItems(), 1);
  EXPECT_EQ(c.Eigentuemer().NumItems(), 1);

  TempOrdner leer;
  // Returns the message of an EFehler, or a marker text when the call throws nothing.
  auto meldung = [&](auto&& f) {
    try {
      f();
    } catch (const EFehler& e) {
      return std::string(e.what());
    }
    return std::string("keine Ausnahme");
  };
  EXPECT_EQ(meldung([&] { d.LadeGSTDaten(leer.Pfad().string(), "14168", Fest()); }), "Keine GDB-GST-Dateien gefunden!");
  EXPECT_EQ(meldung([&] { d.LadeEIGDaten(leer.Pfad().string(), "14168", CSV()); }),
            "Keine GDB-Eigentümerdaten-Dateien gefunden!");
}

// EZ "x1" is not an integer. The message joins the file and line number, the damaged line and a
// line naming the community, separated by "\r".
TEST_F(GDBDaten, AFailingFileStopsTheLoadAndKeepsWhatWasRead) {
  TGST kaputt;
  kaputt.Haupt = "9";
  kaputt.EZ = "x1";
  SchreibeDatei(ordner / "1/GST14168.ASC", Mit({Zeile2012(TGST{}), Zeile2012(kaputt), Zeile2012(TGST{})}));
  SchreibeDatei(ordner / "2/GST14168.ASC", Mit({Zeile2012(TGST{})}));
  try {
    d.LadeGSTDaten(ordner.Pfad().string(), "14168", Fest());
    FAIL() << "no error";
  } catch (const EEingabeFehler& e) {
    EXPECT_EQ(std::string(e.what()), (ordner / "1/GST14168.ASC") + ", Zeile 2: EZ: 'x1' ist kein gültiger Integerwert" +
                                         "\rfehlerhafte Zeile\r" + Zeile2012(kaputt) + "\rKeine GDB-GST-Dateien für KG: 14168");
  }
  EXPECT_EQ(d.Abschnitte().NumItems(), 1) << "the line before stays, the second file is not read";

  // The second line's numerator "eins" is not a number.
  SchreibeDatei(ordner / "e/EIG14168.ASC", Mit({EIGZeile("1", "1", "A_B_C_D_E"), EIGZeile("2", "1", "Geheim_Name_x_y_z", "eins")}));
  try {
    d.LadeEIGDaten(ordner / "e", "14168", Fest());
    FAIL() << "no error";
  } catch (const EEingabeFehler& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("EIG14168.ASC, Zeile 2: ZAEHLER: 'eins'"), std::string::npos) << m;
    EXPECT_NE(m.find("\rKeine GDB-Eigentümerdaten-Dateien für KG: 14168"), std::string::npos) << m;
  }
  // The owner before the damaged line is not stored: that line may have continued it.
  EXPECT_EQ(d.Eigentuemer().NumItems(), 0);
}

// Damaged files: each one either loads exactly what it holds or fails naming the file
// and the line; no column is ever read from its neighbour.
TEST_F(GDBDaten, DamagedFilesFailNamingFileAndLineOrLoadCorrectly) {
  const std::string g1 = Zeile2012(TGST{});
  TGST g2def;
  g2def.Haupt = "2";
  g2def.EZ = "12345";
  // EZ 12345 fills the whole folio column, so cutting at 70 leaves the folio incomplete.
  const std::string g2 = Zeile2012(g2def);
  const std::string e1 = EIGZeile("1", "1", "Wögerer_Jürgen_1961-02-03_Weg 1_3390 Melk");
  const std::string bom = "\xEF\xBB\xBF";
  const std::string eigGanz = EIGCSV("Weg 1, 3390 Melk");
  // Dropping the last five characters removes the address's closing quote.
  const std::string eigCut = eigGanz.substr(0, eigGanz.size() - 5);
  enum Art { GSTFest, GSTCSV, EIGFest, EIGFestAnsi, EIGCSVArt };
  struct Fall {
    const char* Name;
    Art A;
    std::string Inhalt;
    std::string Fehler;  // empty: loads
    std::int32_t Saetze = 0;
  } faelle[] = {
      {"fixed parcel file cut inside the folio", GSTFest, g1 + "\r\n" + g2.substr(0, 70), "Zeile 2: Zeile zu kurz"},
      {"CSV parcel file cut inside a line", GSTCSV, Mit({kGSTKopf, "14168;1;;1;01;;0;5;;;;14168;1"}) + "14168;2;;1;01;;0;5",
       "Zeile 3: zu wenige Felder (8, erwartet 13)"},
      {"CSV owner file cut inside the address", EIGCSVArt, Mit({kEIGKopf}) + eigCut,
       "Zeile 2: Feld 16: Anführungszeichen nicht geschlossen"},
      {"owner file cut before its text", EIGFest, e1.substr(0, 40), "Zeile 1: Zeile zu kurz"},
      {"short fixed parcel line", GSTFest, Mit({g1, "14168     1"}), "Zeile 2: Zeile zu kurz"},
      {"empty parcel file", GSTFest, "", ": die Datei ist leer"},
      {"parcel file of blank lines", GSTFest, "\r\n  \r\n", ": die Datei ist leer"},
      {"CSV parcel file with its header only", GSTCSV, Mit({kGSTKopf}), ": die Datei enthält keine Datensätze"},
      {"owner CSV with a byte-order mark and its header only", EIGCSVArt, bom + kEIGKopf, ": die Datei enthält keine Datensätze"},
      {"invalid UTF-8 in a UTF-8 owner file", EIGFest, EIGZeile("1", "1", "M\xFCller_A_B_C_D"), "Zeile 1: keine gültige UTF-8"},
      {"a ';' inside quotes", EIGCSVArt, Mit({kEIGKopf, EIGCSV("Weg 1; Top 2, 3390 Melk")}), "Feld 16: Anführungszeichen"},
      {"byte-order mark before a fixed parcel file", GSTFest, bom + Mit({g1, g2}), "", 2},
      {"byte-order mark before an owner file set to ANSI", EIGFestAnsi, bom + Mit({e1}), "", 1},
      {"byte-order mark before a CSV header", GSTCSV, bom + Mit({kGSTKopf, "14168;1;;1;01;;0;5;;;;14168;1"}), "", 1},
      {"mixed line ends", GSTFest, g1 + "\n" + g2 + "\r" + g1 + "\r\n" + g2 + "\n\r", "", 4},
      {"no line end at the end", GSTFest, g1 + "\r\n" + g2, "", 2},
      {"a fixed line longer than its layout", GSTFest, Mit({g1 + "   999 trailing"}), "", 1},
      {"a CSV line with more fields", GSTCSV, Mit({kGSTKopf, "14168;1;;1;01;;0;5;;;;14168;1;x;y"}), "", 1},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Name);
    const bool gst = f.A == GSTFest || f.A == GSTCSV;
    const bool csv = f.A == GSTCSV || f.A == EIGCSVArt;
    const std::string datei = ordner / (std::string(gst ? "GST" : "EIG") + (csv ? ".CSV" : ".ASC"));
    SchreibeDatei(datei, f.Inhalt);
    TGDBDaten g;
    // Only the ANSI owner case reads fixed text without UTF-8.
    TGDBOptionen o = csv ? CSV() : Fest(f.A != EIGFestAnsi);
    try {
      if (gst)
        g.LeseGSTDatei(datei, o);
      else
        g.LeseEIGDatei(datei, o);
      EXPECT_TRUE(f.Fehler.empty()) << "no error";
    } catch (const EEingabeFehler& e) {
      const std::string m = e.what();
      EXPECT_FALSE(f.Fehler.empty()) << m;
      // Every message must begin with the file's path.
      EXPECT_EQ(m.rfind(datei, 0), 0u) << m;
      EXPECT_NE(m.find(f.Fehler), std::string::npos) << m;
      // When a line number follows the path and ", ", the damaged line must be quoted as well.
      if (m.find("Zeile ") == datei.size() + 2) {
        EXPECT_NE(m.find("\rfehlerhafte Zeile\r"), std::string::npos) << m;
      }
      continue;
    }
    if (gst) {
      ASSERT_EQ(g.Abschnitte().NumItems(), f.Saetze);
      for (std::int32_t k = 1; k <= g.Abschnitte().NumItems(); ++k) {
        const TGDBAbschnitt& a = g.Abschnitte().Item(k);
        EXPECT_EQ(a.Schluessel.Text().substr(0, 5), "14168");
        // Each stored section must match g1 (EZ 1) or g2 (EZ 12345, key "141682/2"); anything else
        // came from a neighbouring column.
        EXPECT_TRUE(a.EZ == 1 || (a.EZ == 12345 && a.Schluessel.Text() == "141682/2")) << a.Schluessel.Text() << " " << a.EZ;
      }
    } else {
      ASSERT_EQ(g.Eigentuemer().NumItems(), f.Saetze);
      // The owner cases that load hold only e1, so the single owner must be its key and name.
      EXPECT_EQ(g.Eigentuemer().Item(1).Schluessel.Text(), "14168000010001");
      EXPECT_EQ(g.NAME(g.Eigentuemer().Item(1)), "Wögerer");
    }
  }
}
