#include "readers/DXFPaarLeser.h"

#include <gtest/gtest.h>

#include "TestHilfen.h"
#include "core/Fehler.h"

using namespace parzella;

TEST(DXFPaarLeser, PairsWithCodeLinesAsRead) {
  testhilfen::TempOrdner t;
  testhilfen::SchreibeDatei(t / "a.dxf", "  0\r\nSECTION\r\n  2\r\n ENTITIES \r\n 10\r\n12.5\r\n  1\r\nM\xFChle\r\n  0\r\nEOF\r\n");
  for (bool dos : {true, false}) {
    TDXFPaarLeser l(t / "a.dxf", dos, '.');
    std::vector<std::tuple<int, std::string, std::string>> paare;
    while (l.LesePaar()) paare.emplace_back(l.Code, l.CodeZeile, l.Wert);
    const std::vector<std::tuple<int, std::string, std::string>> erwartet = {
        {0, "  0", "SECTION"}, {2, "  2", "ENTITIES"}, {10, " 10", "12.5"}, {1, "  1", "Mühle"}, {0, "  0", "EOF"}};
    EXPECT_EQ(paare, erwartet);
    EXPECT_EQ(l.Code, -1);
    EXPECT_EQ(l.ZeilenNr(), 10);
  }
  for (const auto& [zeile, code] : std::vector<std::pair<const char*, int>>{
           {"  330", 330}, {"0", 0}, {"1071", 1071}, {"  0000", 0}, {"+5", 5}, {"-1", -1}, {"  12345", 12345}}) {
    std::int32_t c = 99;
    EXPECT_TRUE(LeseGruppencode(zeile, '.', c)) << zeile;
    EXPECT_EQ(c, code) << zeile;
  }
  std::int32_t c = 0;
  EXPECT_FALSE(LeseGruppencode("1.0", '.', c));
  EXPECT_FALSE(LeseGruppencode("10 ", '.', c));
}

// A damaged drawing is an error that names the file and the line, never a silent skip.
TEST(DXFPaarLeser, DamageNamesFileAndLine) {
  using namespace std::string_literals;
  struct Fall {
    std::string text;
    const char* zeile;
    const char* grund;
  };
  const Fall faelle[] = {
      {"  0\r\nSECTION\r\nkaputt\r\n 10\r\n", "Zeile 3:", "'kaputt' ist kein Gruppencode"},
      {"  0\r\nSECTION\r\n 10", "Zeile 3:", "ohne Wert"},             // cut after a code line
      {"\x89PNG\r\n\x1a\n\0\0\0"s, "Zeile 1:", "ist kein Gruppencode"},  // binary
      {"  0\r\nSECTION\r\n -5\r\nx\r\n", "Zeile 3:", "negativ"},
  };
  testhilfen::TempOrdner t;
  for (const auto& f : faelle) {
    testhilfen::SchreibeDatei(t / "a.dxf", f.text);
    TDXFPaarLeser l(t / "a.dxf", false, '.');
    try {
      while (l.LesePaar()) {
      }
      ADD_FAILURE() << f.grund << ": kein Fehler";
    } catch (const EEingabeFehler& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(t / "a.dxf"), std::string::npos) << m;
      EXPECT_NE(m.find(f.zeile), std::string::npos) << m;
      EXPECT_NE(m.find(f.grund), std::string::npos) << m;
    }
  }
}

TEST(DXFPaarLeser, NumbersMustBeFiniteAndCoordinatesPlausible) {
  testhilfen::TempOrdner t;
  testhilfen::SchreibeDatei(t / "a.dxf", " 10\r\n-12,5\r\n 20\r\nabc\r\n 20\r\nnan\r\n 10\r\ninf\r\n 10\r\n1e308\r\n 70\r\n1.5\r\n");
  TDXFPaarLeser l(t / "a.dxf", false, ',');
  ASSERT_TRUE(l.LesePaar());
  EXPECT_EQ(l.Koordinate(), -12.5);
  // "nan" and "inf" may fail as text or as non-finite numbers; either way they are no number.
  for (const char* grund : {"keine Zahl", "Zahl", "Zahl", "außerhalb"}) {
    ASSERT_TRUE(l.LesePaar());
    try {
      l.Koordinate();
      ADD_FAILURE() << l.Wert;
    } catch (const EEingabeFehler& e) {
      EXPECT_NE(std::string(e.what()).find(grund), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Zeile " + std::to_string(l.ZeilenNr())), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(l.Zahl());  // 1e308 is a number, only no coordinate
  ASSERT_TRUE(l.LesePaar());
  EXPECT_THROW(l.Ganzzahl(), EEingabeFehler);
}
