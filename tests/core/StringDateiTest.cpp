#include "core/StringDatei.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

namespace {

// The formatting as it was built from strings digit by digit; the buffer version must
// write every number exactly as this one did, or drawings change.
std::string AlteFormatierung(double Wert, int Stellen, char Komma) {
  if (std::isnan(Wert)) return "NAN";
  if (std::isinf(Wert)) return Wert < 0 ? "-INF" : "INF";
  Stellen = std::clamp(Stellen, 0, 18);
  const bool negativ = std::signbit(Wert);
  const double betrag = std::fabs(Wert);

  // Exact decimal digits of the value: d[0] d[1] ... times 10^(exp - i).
  char buf[96];
  const auto ende = std::to_chars(buf, buf + sizeof buf - 1, betrag, std::chars_format::scientific, 60).ptr;
  *ende = '\0';
  std::string ziffern;
  ziffern.reserve(62);
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') ziffern += *p;
  int exp = std::atoi(p + 1);
  if (betrag == 0.0) exp = 0;

  if (exp >= 10) {
    // More than 10 digits before the point: exponent notation (never a coordinate).
    std::snprintf(buf, sizeof buf, "%.9E", Wert);
    std::string s = buf;
    const std::size_t punkt = s.find('.');
    if (punkt != std::string::npos) s[punkt] = Komma;
    return s;
  }

  // Keep at most 10 significant digits and no more than Stellen decimals; round half
  // away from zero on the exact digits.
  const int behalten = std::min(10, exp + 1 + Stellen);
  std::string kept;
  if (behalten >= 0) {
    kept = ziffern.substr(0, static_cast<std::size_t>(behalten));
    const char naechste = static_cast<std::size_t>(behalten) < ziffern.size() ? ziffern[static_cast<std::size_t>(behalten)] : '0';
    if (naechste >= '5') {
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++kept[static_cast<std::size_t>(i)];
      } else {
        kept.insert(kept.begin(), '1');
        ++exp;
      }
    }
  }
  // Digits at their decimal places: place of digit i is exp - i.
  std::string ganz;
  std::string bruch(static_cast<std::size_t>(Stellen), '0');
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const int stelle = exp - static_cast<int>(i);
    if (stelle >= 0) {
      ganz += kept[i];
    } else if (-stelle <= Stellen) {
      bruch[static_cast<std::size_t>(-stelle - 1)] = kept[i];
    }
  }
  // Integer places that the kept digits do not reach are zeros.
  if (!ganz.empty() || exp >= 0) {
    const int stellenVorKomma = exp + 1;
    while (static_cast<int>(ganz.size()) < stellenVorKomma) ganz += '0';
  }
  ganz.erase(0, std::min(ganz.find_first_not_of('0'), ganz.size()));
  if (ganz.empty()) ganz = "0";
  const bool nullwert = ganz == "0" && bruch.find_first_not_of('0') == std::string::npos;
  std::string r = (negativ && !nullwert) ? "-" : "";
  r += ganz;
  if (Stellen > 0) {
    r += Komma;
    r += bruch;
  }
  return r;
}

}  // namespace

TEST(Zahlen, FloatToStrKommaWritesEveryNumberAsTheStringVersionDid) {
  std::vector<double> werte = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.0625, 12.0625, -12.0625,
                               0.0005, 0.00049999999999999, 0.0015, 1e-7, 5e-7, 4.9999999e-4,
                               9.9995, 9.99949999, 99999.9995, 999999999.5, 9999999999.4,
                               9999999999.5, 1e10, 1.5e12, 123456.7885, 123456.7895, 5.5e-3,
                               -65432.1234567, 299999.9995, 314159.265358979, 1e-320,
                               0.1, 0.2, 0.3, 2.675, 1.005, 1.0049999999999999, 8.5e9};
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> koordinate(-400000.0, 400000.0);
  std::uniform_int_distribution<int> stellen(0, 6);
  for (int i = 0; i < 20000; ++i) {
    const double w = koordinate(rng);
    // Half of them on the grid of a delivery's coordinates, half-way values included.
    werte.push_back(i % 2 ? w : std::round(w * 2000.0) / 2000.0);
  }
  // Powers of ten, which a value may lie just below or above, and exact ties with their
  // neighbours one unit of rounding away, at every magnitude of a drawing.
  for (int e = -7; e <= 10; ++e) {
    const double zehner = std::pow(10.0, e);
    for (double w : {zehner, std::nextafter(zehner, 0.0), std::nextafter(zehner, 1e300)}) werte.push_back(w);
  }
  for (int i = 0; i < 5000; ++i) {
    const double tie = static_cast<double>(rng() % 2000000000) / static_cast<double>(1 << (1 + rng() % 12));
    for (double w : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) werte.push_back(w);
  }
  for (double w : werte)
    for (int s : {0, 1, 2, 3, 4, 6, 9, 18})
      ASSERT_EQ(FloatToStrKomma(w, s, '.'), AlteFormatierung(w, s, '.')) << w << " " << s;
  for (int i = 0; i < 2000; ++i) {
    const double w = koordinate(rng) / std::pow(10.0, stellen(rng));
    ASSERT_EQ(FloatToStrKomma(w, 3, ','), AlteFormatierung(w, 3, ',')) << w;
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
