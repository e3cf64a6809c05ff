#include "core/StringDatei.h"

#include <gtest/gtest.h>

#include "TestHilfen.h"
#include "core/Fehler.h"

using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

TEST(GetFeld, EmptyFieldsCountAndNothingIsTrimmed) {
  struct Fall {
    const char* text;
    char trenner;
    int nr;
    const char* erwartet;
  };
  const Fall faelle[] = {
      {"a;b;;d", ';', 0, "a"}, {"a;b;;d", ';', 2, ""},  {"a;b;;d", ';', 3, "d"},
      {"a;b;;d", ';', 4, ""},  {" a ;b", ';', 0, " a "}, {"abc", ';', 0, "abc"},
      {"abc", ';', 1, ""},     {"a;", ';', 1, ""},       {"", ';', 0, ""},
  };
  for (const auto& f : faelle) EXPECT_EQ(GetFeld(f.text, f.trenner, f.nr), f.erwartet) << f.text << " " << f.nr;
}

TEST(GetFeld, QuoteStripsButDoesNotProtectSeparators) {
  EXPECT_EQ(GetFeldQuote("\"x\"\"y\"", ';', 0), "x\"y");
  EXPECT_EQ(GetFeldQuote("\"\"", ';', 0), "");
  EXPECT_EQ(GetFeldQuote("x\"", ';', 0), "x\"");
  EXPECT_EQ(GetFeldQuote("\"a;b\"", ';', 0), "");  // the field is "a, its quotes stripped
}

TEST(StringHelfer, FuelleLinksAndErsetzeAlle) {
  EXPECT_EQ(FuelleLinks("12", "00000"), "00012");
  EXPECT_EQ(FuelleLinks("123456", "00000"), "123456");
  EXPECT_EQ(ErsetzeAlle("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(ErsetzeAlle("prot_DDMMYY.txt", "DDMMYY", "131226"), "prot_131226.txt");
  EXPECT_EQ(ErsetzeAlle("abc", "", "x"), "abc");
  EXPECT_EQ(ErsetzeAlle("Abc", "a", "x"), "Abc");
}

TEST(Zahlen, FloatToStrKommaIsTheSameUnderEveryLocale) {
  struct Fall {
    double wert;
    int stellen;
    char komma;
    const char* erwartet;
  };
  const Fall faelle[] = {
      {12.5, 3, '.', "12.500"},        {0.0004, 3, '.', "0.000"},
      {0.0005, 3, '.', "0.001"},       {-0.0004, 3, '.', "0.000"},
      {-12.3456, 2, ',', "-12,35"},    {123456.78951, 3, '.', "123456.790"},
      {2.5, 0, '.', "3"},              {-65432.1234567, 6, '.', "-65432.123460"},
      {1234567.891, 2, '.', "1234567.89"}, {9.9996, 3, '.', "10.000"},
      {0.0, 4, '.', "0.0000"},         {5000000.0, 3, '.', "5000000.000"},
  };
  for (const char* locale : {"C.UTF-8", "de_AT.UTF-8"}) {
    testhilfen::MitLocale l(locale);
    for (const auto& f : faelle)
      EXPECT_EQ(FloatToStrKomma(f.wert, f.stellen, f.komma), f.erwartet) << locale << " " << f.wert;
  }
}

TEST(Zahlen, StrToFloatKommaFollowsTheLocale) {
  EXPECT_DOUBLE_EQ(StrToFloatKomma("12.5", '.'), 12.5);
  EXPECT_THROW(StrToFloatKomma("12,5", '.'), EKonvertierungsFehler);
  EXPECT_THROW(StrToFloatKomma("abc", '.'), EKonvertierungsFehler);
  EXPECT_THROW(StrToFloatKomma("", '.'), EKonvertierungsFehler);
  EXPECT_EQ(StrToIntKomma(" 42", '.'), 42);
  EXPECT_THROW(StrToIntKomma("4.2", '.'), EKonvertierungsFehler);
  EXPECT_THROW(StrToIntKomma("99999999999", '.'), EKonvertierungsFehler);

  PARZELLA_DEUTSCH(de);
  EXPECT_DOUBLE_EQ(StrToFloatKomma("12.5", '.'), 12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("0,001"), 0.001);
  EXPECT_DOUBLE_EQ(StrToFloatKomma("1.234.5", '.'), 1.2345);  // later occurrences vanish
  EXPECT_THROW(StrToFloat("0.001"), EKonvertierungsFehler);
  EXPECT_EQ(FloatToStr(0.0005), "0,0005");
  EXPECT_THROW(StrToIntKomma("4,2", '.'), EKonvertierungsFehler);
}

TEST(Zeichentabelle, LoadsMappingsAndSkipsComments) {
  TempOrdner t;
  SchreibeDatei(t / "tab.TAB", "Rem\t132\t228\r\nREM Kommentar\r\n132\t228\r\n148\t246\r\n150\t300\r\nohne Tab\r\n");
  TZeichentabelle z;
  z.Lade(t / "tab.TAB");
  EXPECT_EQ(z.Eintrag(132), 228);
  EXPECT_EQ(z.Eintrag(148), 246);
  EXPECT_EQ(z.Eintrag(150), 150);
  // A byte 0x84 read from a DOS drawing arrives as U+201E and leaves as "ä".
  EXPECT_EQ(z.KonvertiereText("M\u201Ehle"), "Mähle");

  SchreibeDatei(t / "kaputt.TAB", "1x\t5\r\n");
  EXPECT_THROW(z.Lade(t / "kaputt.TAB"), EKonvertierungsFehler);
  try {
    z.Lade(t / "fehlt.TAB");
    FAIL();
  } catch (const EFehler& e) {
    EXPECT_EQ(std::string(e.what()), t / "fehlt.TAB" + "\rnicht gefunden!");
  }
  EXPECT_EQ(z.Eintrag(132), 132);  // start content after a failed load
}

TEST(Zeichentabelle, DrawingCodes) {
  TZeichentabelle z;
  EXPECT_EQ(z.KonvertiereText("%%d30"), "%%d30");
  EXPECT_EQ(z.KonvertiereText("A%%176B"), "A°B");
  EXPECT_EQ(z.KonvertiereText("%%U unterstrichen"), "%%U unterstrichen");
  // A "%%" without three digits after it is text of the drawing, never an error.
  for (const char* text : {"50%%", "%%", "%%xyz", "%%12", "12%%5a", "%% 12"}) EXPECT_EQ(z.KonvertiereText(text), text);
  EXPECT_EQ(z.KonvertiereText("%%1760"), "°0");
}

TEST(Dateien, SucheDateienWalksBreadthFirstAndMatchesWithoutCase) {
  TempOrdner t;
  for (const char* f : {"b/tief/G1.DXF", "a/G3.dxf", "G2.DXF", "G0.txt", ".versteckt.DXF", "a/14168VGG_V2.shp",
                        "a/14168VGG.shp", "a/x.y.shp"})
    SchreibeDatei(t / f, "");
  std::vector<std::string> liste;
  SucheDateien(t.Pfad().string(), "", "", liste, "DXF");
  std::vector<std::string> namen;
  for (auto& p : liste) namen.push_back(p.substr(t.Pfad().string().size() + 1));
  EXPECT_EQ(namen, (std::vector<std::string>{"G2.DXF", "a/G3.dxf", "b/tief/G1.DXF"}));

  SucheDateien(t.Pfad().string() + "/", "", "vgg_v2", liste, ".SHP");
  ASSERT_EQ(liste.size(), 1u);
  SucheDateien(t.Pfad().string(), "", "VGG", liste, ".shp");
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(DateiName(liste[0]), "14168VGG.shp");
  SucheDateien(t.Pfad().string(), "x", "x", liste, ".shp");  // name up to the first "."
  ASSERT_EQ(liste.size(), 1u);
}

TEST(Dateien, CopyAndAppend) {
  TempOrdner t;
  SchreibeDatei(t / "q/a.TAB", "A");
  SchreibeDatei(t / "q/b.txt", "B");
  std::filesystem::create_directories(t / "z");
  KopiereDateien(t / "q/", t / "z/", "*.tab");
  EXPECT_TRUE(DateiExistiert(t / "z/a.TAB"));
  EXPECT_FALSE(DateiExistiert(t / "z/b.txt"));

  HaengeDateiAn(t / "q/b.txt", t / "neu.bin");
  HaengeDateiAn(t / "q/a.TAB", t / "neu.bin");
  EXPECT_EQ(LeseDatei(t / "neu.bin"), "BA");

  SchreibeDatei(t / "zeilen.txt", "eins\ntwo\r\ndrei");
  HaengeTextdateiAn(t / "zeilen.txt", t / "ziel.txt", true);
  HaengeTextdateiAn(t / "zeilen.txt", t / "ziel.txt", true);
  EXPECT_EQ(LeseDatei(t / "ziel.txt"), "\xEF\xBB\xBF" "eins\r\ntwo\r\ndrei\r\neins\r\ntwo\r\ndrei\r\n");
}

TEST(Dateien, PathHelpers) {
  EXPECT_EQ(ErsetzeErweiterung("/out/prot_131226.txt", "(fehlerfrei).txt"), "/out/prot_131226(fehlerfrei).txt");
  EXPECT_EQ(ErsetzeErweiterung("/out/prot", "(fehlerfrei).txt"), "/out/prot(fehlerfrei).txt");
  EXPECT_EQ(DateiOrdner("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(MitTrenner("/a"), "/a/");
}
