// DXF Modify on small drawings that show each rule: what is copied as read, how the DKM
// blocks' tags are corrected, what the side files list, and that a damaged drawing
// fails alone, naming file and line, without a target that looks complete.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "TestHilfen.h"
#include "core/Fehler.h"
#include "dxftools/DXFModify.h"
#include "dxftools/KGExportDXF.h"
#include "readers/BlattAnalyse.h"

using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kProgramm = PARZELLA_BIN_DIR "/";

// A drawing with its entities given as "code|value" pairs; a header it must skip.
std::string Zeichnung(const std::vector<std::string>& Paare, bool Ende = true) {
  std::string s = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  0\r\nENDSEC\r\n"
                  "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
  for (const auto& p : Paare) {
    const auto t = p.find('|');
    s += p.substr(0, t) + "\r\n" + p.substr(t + 1) + "\r\n";
  }
  if (Ende) s += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  return s;
}

std::size_t Anzahl(const std::string& Text, const std::string& Teil) {
  std::size_t n = 0;
  for (auto p = Text.find(Teil); p != std::string::npos; p = Text.find(Teil, p + 1)) ++n;
  return n;
}

const std::vector<std::string> kBloecke = {
    "  0|TEXT", "  8|SB", " 10|1.0", " 20|2.0", "  1|  Weg  ", "330|1F",
    // A parcel number with main and sub number.
    "  0|INSERT", "  8|GN", " 66|     1", "  2|GN2", " 10|-64053.06", " 20|352284.389",
    "  0|ATTRIB", "  8|GN", "  1|1", "  2|GNR", "  0|ATTRIB", "  8|GN", "  1|2", "  2|UNR", "  0|SEQEND", "  8|GN",
    // The sheet block: its attribute gets a copy that keeps the incoming tag.
    "  0|INSERT", "  8|MB", " 66|     1", "  2|MBNR", " 10|1000.0", " 20|2000.0",
    "  0|ATTRIB", "  8|MB", "  1|20240401", "  2|ALT", "330|2A", "  0|SEQEND", "  8|MB",
    // Already corrected: no second copy.
    "  0|INSERT", "  8|GP", " 66|     1", "  2|FIG020", " 10|5.0", " 20|6.0",
    "  0|ATTRIB", "  8|GP", "  1|17", "  2|PN", "  0|ATTRIB", "  8|ATT1_TAG", "  1|PN", "  2|ATT1_TAG",
    "  0|SEQEND", "  8|GP",
    "  0|INSERT", "  8|NS", "  2|FIG048", " 10|7.5", " 20|8.5",
    "  0|INSERT", "  8|GP", "  2|FIG130", " 10|9.0", " 20|9.0",
    "  0|LINE", "  8|GG", "  2|OBJNR", " 10|0.0", " 20|0.0", " 11|1.0", " 21|1.0"};

TEST(DXFModify, KopiertObjekteUndBerichtigtDieBloecke) {
  TempOrdner t;
  const std::string ein = t / "14168.dxf";
  SchreibeDatei(ein, Zeichnung(kBloecke));
  std::filesystem::create_directories(t / "aus");
  std::vector<std::string> warnungen;
  TModify m([&](const std::string& w) { warnungen.push_back(w); });
  m.InitModify('.', 3, true, kProgramm, t / "aus", "", true, false, true);
  m.ModifyDatei(ein, false);
  m.BeendeModify();
  ASSERT_EQ(m.Geschrieben().size(), 1u);
  EXPECT_EQ(m.Geschrieben()[0], t / "aus/14168.dxf");
  const std::string aus = LeseDatei(m.Geschrieben()[0]);
  const std::string objekte = aus.substr(aus.find("ENTITIES"));
  EXPECT_EQ(aus.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  9\r\n$EXTMIN\r\n"
                      " 10\r\n999.9\r\n 20\r\n1999.9\r\n 30\r\n0.0\r\n  9\r\n$EXTMAX\r\n 10\r\n1624.9\r\n 20\r\n"
                      "2499.9\r\n",
                      0),
            0u);
  EXPECT_THAT(aus, HasSubstr("  1\r\nWeg\r\n"));
  EXPECT_THAT(aus, HasSubstr("  2\r\nADRNR\r\n"));
  EXPECT_THAT(aus, Not(HasSubstr("330\r\n")));
  EXPECT_THAT(aus, HasSubstr("  1\r\n1\r\n  2\r\nS\r\n  0\r\nATTRIB\r\n  8\r\nGN\r\n  1\r\n2\r\n  2\r\nU\r\n  0\r\nSEQEND"));
  EXPECT_THAT(aus, HasSubstr("  1\r\n20240401\r\n  2\r\nDATUM\r\n  0\r\nATTRIB\r\n  8\r\nATT1_TAG\r\n  1\r\nALT\r\n"
                             "  2\r\nATT1_TAG\r\n  0\r\nSEQEND"));
  EXPECT_THAT(aus, HasSubstr("  1\r\n17\r\n  2\r\nPNUM\r\n"));
  EXPECT_EQ(Anzahl(objekte, "  2\r\nATT1_TAG\r\n"), 2u);
  EXPECT_TRUE(aus.ends_with(" 21\r\n1.0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
  EXPECT_EQ(LeseDatei(t / "aus/GN.TXT"), "-64053.060\t352284.389\tGNR\t1/2\t\r\n");
  EXPECT_THAT(LeseDatei(t / "aus/NS.TXT"), HasSubstr("7.500\t8.500\t"));
  // A point block without its attribute is copied as it came, with a warning that
  // names the file and the line.
  ASSERT_EQ(m.Warnungen().size(), 1u);
  EXPECT_THAT(m.Warnungen()[0], HasSubstr(ein + ", Zeile "));
  EXPECT_THAT(aus, HasSubstr("  2\r\nFIG130\r\n"));
  // No scratch file stays behind.
  for (const auto& e : std::filesystem::directory_iterator(t / "aus"))
    EXPECT_THAT(e.path().filename().string(), Not(HasSubstr("TopoTemp")));
}

struct TDefekt {
  const char* Name;
  std::string Inhalt;
  const char* Meldung;
};

TEST(DXFModify, BeschaedigteZeichnungScheitertAlleinMitDateiUndZeile) {
  const std::string gut = Zeichnung({"  0|LINE", "  8|GG", " 10|0.0", " 20|0.0"});
  std::string abgeschnitten = Zeichnung({"  0|LINE", "  8|GG", " 10|0.0", " 20|0.0"}, false) + " 30\r\n";
  const std::vector<TDefekt> faelle = {
      {"ohne ENTITIES", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", "keinen Abschnitt ENTITIES"},
      {"abgeschnittenes Paar", abgeschnitten, "ohne Wert"},
      {"ohne ENDSEC", Zeichnung({"  0|LINE", "  8|GG"}, false), "endet nicht mit ENDSEC"},
      {"unbekannter Objekttyp", Zeichnung({"  0|L\x01NE", "  8|GG"}), "unbekannter Objekttyp"},
      {"Gruppencode verstümmelt", Zeichnung({"  0|LINE", "x8|GG"}), "kein Gruppencode"},
      {"Block bricht ab", Zeichnung({"  0|INSERT", "  2|GN1", "  0|ATTRIB", "  1|5"}, false), "endet nicht mit ENDSEC"},
  };
  for (const bool zusammen : {false, true}) {
    for (const auto& f : faelle) {
      SCOPED_TRACE(std::string(f.Name) + (zusammen ? " (zusammengefügt)" : ""));
      TempOrdner t;
      SchreibeDatei(t / "A.dxf", gut);
      SchreibeDatei(t / "B.dxf", f.Inhalt);
      std::filesystem::create_directories(t / "aus");
      TModify m;
      m.InitModify('.', 3, true, kProgramm, zusammen ? "" : t / "aus", t / "aus/Alle.dxf", true, false, true);
      m.ModifyDatei(t / "A.dxf", false);
      try {
        m.ModifyDatei(t / "B.dxf", false);
        ADD_FAILURE() << "kein Fehler";
      } catch (const EEingabeFehler& e) {
        EXPECT_THAT(e.what(), HasSubstr(t / "B.dxf" + ", Zeile "));
        EXPECT_THAT(e.what(), HasSubstr(f.Meldung));
      }
      m.BeendeModify();
      EXPECT_EQ(std::filesystem::exists(t / "aus/A.dxf"), !zusammen);
      EXPECT_FALSE(std::filesystem::exists(t / "aus/B.dxf"));
      // Merged, the drawing would lack an input: nothing is written, not even the
      // side files.
      EXPECT_FALSE(std::filesystem::exists(t / "aus/Alle.dxf"));
      EXPECT_FALSE(std::filesystem::exists(t / "aus/GN.TXT"));
      for (const auto& e : std::filesystem::directory_iterator(t / "aus"))
        EXPECT_THAT(e.path().filename().string(), Not(HasSubstr("TopoTemp")));
    }
  }
}

TEST(DXFModify, ZusammenfuegenLiestDieEigeneAusgabeNicht) {
  TempOrdner t;
  const std::string a = Zeichnung({"  0|LINE", "  8|GG", " 10|0.0", " 20|0.0"});
  SchreibeDatei(t / "A.dxf", a);
  SchreibeDatei(t / "Alle.dxf", a);  // the merged drawing of an earlier run
  TModify m;
  m.InitModify('.', 3, false, kProgramm, "", t / "Alle.dxf", true, false, false);
  m.ModifyDatei(t / "A.dxf", false);
  EXPECT_THROW(m.ModifyDatei(t / "Alle.dxf", false), EEingabeFehler);
  m.BeendeModify();
  EXPECT_EQ(LeseDatei(t / "Alle.dxf"), a);  // left as it was
}

TEST(DXFModify, ZweiEingabenInEineZeichnungJedeEinmal) {
  TempOrdner t;
  SchreibeDatei(t / "T1.dxf", Zeichnung({"  0|POINT", "  8|A", " 10|1.0", " 20|1.0"}));
  SchreibeDatei(t / "x/T1.dxf", Zeichnung({"  0|POINT", "  8|B", " 10|2.0", " 20|2.0"}));
  std::filesystem::create_directories(t / "aus");
  TModify m;
  m.InitModify('.', 3, false, kProgramm, t / "aus", "", false, false, false);
  m.ModifyDatei(t / "T1.dxf", false);
  m.ModifyDatei(t / "x/T1.dxf", false);
  m.BeendeModify();
  // A name that is no community has its capital T turned into G.
  ASSERT_EQ(m.Geschrieben(), std::vector<std::string>{t / "aus/G1.dxf"});
  const std::string aus = LeseDatei(t / "aus/G1.dxf");
  EXPECT_EQ(Anzahl(aus, "POINT\r\n"), 2u);
  EXPECT_EQ(Anzahl(aus, "$ACADVER"), 1u);
  EXPECT_EQ(Anzahl(aus, "EOF"), 1u);
  EXPECT_THAT(aus, Not(HasSubstr("$EXTMIN")));
}

TEST(DXFModify, OhneVorlageKeinLauf) {
  TempOrdner t;
  TModify m;
  EXPECT_THROW(m.InitModify('.', 3, false, t.Pfad().string(), t / "aus", "", true, false, false), EDateiFehler);
}

TEST(KGExportDXF, NamenDerNebendateien) {
  const std::vector<std::pair<std::string, std::string>> faelle = {
      {"/a/KGStruktur.DXF", "/a/KGStruktur_F.txt"},
      {"/a/KGStruktur", "/a/KGStruktur_F.txt"},
      // The extension text is replaced wherever it stands.
      {"/a.DXF/KGStruktur.DXF", "/a_F.txt/KGStruktur_F.txt"},
  };
  for (const auto& [ein, aus] : faelle) EXPECT_EQ(KGExportNebendatei(ein, "_F.txt"), aus) << ein;
}

TEST(KGExportDXF, OhneAnalyseKeinExport) {
  TempOrdner t;
  TBlattAnalyse a;
  EXPECT_THROW(ExportiereKGStruktur(a, kProgramm, t / "K.DXF", false, 3), EFehler);
  EXPECT_FALSE(std::filesystem::exists(t / "K.DXF"));
}

}  // namespace
