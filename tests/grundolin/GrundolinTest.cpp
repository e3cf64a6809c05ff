// Grundolin's commands: the community table, the split, the merges and the owner
// conversions with their edge cases, and what a failing command leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestHilfen.h"
#include "core/Ansi.h"
#include "core/Fehler.h"
#include "grundolin/Grundolin.h"
#include "platform/DbfTabelle.h"
#include "topology/GDBDaten.h"

using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;
namespace fs = std::filesystem;

namespace {

// A fixed-column owner line: community, GB, EZ, LNR, numerator, denominator, text.
std::string Fest(const std::string& GB, const std::string& EZ, const std::string& LNR, const std::string& Text,
                 const std::string& Zaehler = "1", const std::string& Nenner = "2") {
  // r right-aligns s in n columns by padding spaces on the left. A longer s is kept whole because
  // of the min. For example, r("1", 5) gives "    1".
  auto r = [](const std::string& s, std::size_t n) { return std::string(n - std::min(n, s.size()), ' ') + s; };
  // The community comes first, then GB again right-aligned in 5 columns. For example,
  // Fest("12345", "1", "1", "Gut_") starts "1234512345    1   1 " followed by numerator and
  // denominator in 13 columns each.
  return GB + r(GB, 5) + r(EZ, 5) + r(LNR, 4) + " " + r(Zaehler, 13) + r(Nenner, 13) + Text + "\r\n";
}

const std::string kKopf =
    "KG;GB;EZ;LNR;ZAEHLER;NENNER;TITEL_VOR;NAME;VORNAME;TITEL_NACH;GEBURTSDATUM;VERTRETUNG;IST_JURISTISCH;"
    "BEZEICHNUNG;REGISTERART;REGISTERCODE;ADRESSE\r\n";

// KG and GB both take GB. The denominator is fixed at 2, and the row describes a natural person
// born 1960-01-02 with an address that ends in a country.
std::string Csv(const std::string& GB, const std::string& EZ, const std::string& LNR, const std::string& Name,
                const std::string& Zaehler = "1") {
  return GB + ";" + GB + ";" + EZ + ";" + LNR + ";" + Zaehler + ";2;\"\";\"" + Name +
         "\";\"Anna\";\"\";1960-01-02;\"\";nein;\"\";;;\"Hauptstraße 5, 3100 St. Pölten, Österreich\"\r\n";
}

// Reads UTF-16LE: a leading FF FE mark is dropped, byte pairs are combined low byte first, and
// each unit is written out as UTF-8. An odd trailing byte is ignored.
std::vector<std::string> UTF16Zeilen(const std::string& Datei) {
  std::string roh = LeseDatei(Datei);
  if (roh.rfind("\xFF\xFE", 0) == 0) roh.erase(0, 2);
  std::string text;
  for (std::size_t i = 0; i + 1 < roh.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(roh[i]) | (static_cast<unsigned char>(roh[i + 1]) << 8));
    SchreibeUtf8(text, c);
  }
  return testhilfen::Zeilen(text);
}

class GrundolinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table holds a Rem line, a four-digit number, a Remark line, a second 12345 and an empty
    // line. The tests expect only three communities from it.
    SchreibeDatei(prog_ / "KG_VA.tab",
                  "Rem Gemeinden\r\n12345\tDorf A\r\n23456\tDorf B\r\n1234\tMusterdorf\r\nRemark\tnein\r\n"
                  "12345\tDoppelt\r\n\r\n");
    fs::create_directories(aus_.Pfad());
  }
  // Each model reads KG_VA.tab from the program folder prog_.
  TGrundolin Modell() { return TGrundolin(prog_.Pfad().string()); }

  // prog_ holds the community table, ein_ the inputs and aus_ the outputs.
  TempOrdner prog_, ein_, aus_;
};

TEST_F(GrundolinTest, CommunityTablePadsNumbersSkipsRemarksAndKeepsTheFirstOfANumber) {
  TGrundolin g = Modell();
  EXPECT_TRUE(g.KGTabFehler().empty());
  const auto& t = g.FKGTab();
  ASSERT_EQ(t.NumItems(), 3);
  // The four-digit 1234 in the table is found under the padded 01234.
  EXPECT_GT(t.SucheID("01234"), 0);
  EXPECT_EQ(t.Item(t.SucheID("01234")).Name.Text(), "Musterdorf");
  // The first 12345 line (Dorf A) wins over the later Doppelt line.
  EXPECT_EQ(t.Item(t.SucheID("12345")).Name.Text(), "Dorf A");

  TempOrdner leer;
  // A folder without KG_VA.tab gives an empty table and an error text that names the file.
  TGrundolin ohne(leer.Pfad().string());
  EXPECT_NE(ohne.KGTabFehler().find("KG_VA.tab"), std::string::npos) << ohne.KGTabFehler();
  EXPECT_EQ(ohne.FKGTab().NumItems(), 0);
}

TEST(GrundolinTabelle, ShippedTableNamesTheCommunitiesOfKgTab) {
  TIDArray<TKGSatz> va;
  LadeKGTab(PARZELLA_SOURCE_DIR "/data/KG_VA.tab", va);
  std::vector<std::pair<std::string, std::string>> kg;
  // Kg.tab is ANSI, so it is converted to UTF-8 before comparing with the table's names. Empty and
  // Rem lines are skipped.
  for (const std::string& z : testhilfen::Zeilen(AnsiToUtf8(LeseDatei(PARZELLA_SOURCE_DIR "/data/Kg.tab")))) {
    if (z.empty() || z.rfind("Rem", 0) == 0) continue;
    // The number is the text before the first tab, and the name runs to the second tab. Without a
    // second tab, npos makes substr take the rest of the line.
    const std::size_t a = z.find('\t'), b = z.find('\t', a + 1);
    kg.emplace_back(z.substr(0, a), z.substr(a + 1, b - a - 1));
  }
  ASSERT_FALSE(kg.empty());
  ASSERT_EQ(va.NumItems(), static_cast<std::int32_t>(kg.size()));
  for (const auto& [nr, name] : kg) {
    const std::int32_t i = va.SucheID(nr);
    ASSERT_GT(i, 0) << nr;
    EXPECT_EQ(va.Item(i).Name.Text(), name);
  }
}

TEST_F(GrundolinTest, SplitGathersACommunitysLinesInInputOrderAndUnknownOnesInFehlerTxt) {
  SchreibeDatei(ein_ / "gdb.txt",
                "12345 eins\r\n12345 zwei\r\n23456 drei\r\n12345 vier\r\n99999 fünf\r\n01234 sechs");
  // A file of an earlier split is continued.
  SchreibeDatei(aus_ / "Dorf B.txt", "23456 alt\r\n");
  TGrundolin g = Modell();
  const TErgebnis r = g.Teile(ein_ / "gdb.txt", aus_.Pfad().string());
  EXPECT_EQ(LeseDatei(aus_ / "Dorf A.txt"), "12345 eins\r\n12345 zwei\r\n12345 vier\r\n");
  EXPECT_EQ(LeseDatei(aus_ / "Dorf B.txt"), "23456 alt\r\n23456 drei\r\n");
  EXPECT_EQ(LeseDatei(aus_ / "Fehler.txt"), "99999 fünf\r\n");
  EXPECT_EQ(LeseDatei(aus_ / "Musterdorf.txt"), "01234 sechs\r\n");
  // All six lines are counted, and the unknown 99999 is the one failing line.
  EXPECT_EQ(r.Zeilen, 6);
  EXPECT_EQ(r.Fehlerzeilen, 1);
  EXPECT_NE(r.Meldung().find("Fehler.txt"), std::string::npos);
  // Nothing but the outputs: no temporary file stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(aus_.Pfad()), fs::directory_iterator()), 4);
}

TEST_F(GrundolinTest, SplitIntoAFolderThatIsNoneFailsAndWritesNothing) {
  SchreibeDatei(ein_ / "gdb.txt", "12345 eins\r\n");
  // A plain file named datei serves as an output path that is not a folder.
  SchreibeDatei(aus_ / "datei", "x");
  TGrundolin g = Modell();
  EXPECT_THROW(g.Teile(ein_ / "gdb.txt", aus_ / "datei"), EDateiFehler);
  EXPECT_THROW(g.Teile(ein_ / "fehlt.txt", aus_.Pfad().string()), EDateiFehler);
  // Only the file datei remains in the output folder after both failures.
  EXPECT_EQ(std::distance(fs::directory_iterator(aus_.Pfad()), fs::directory_iterator()), 1);
}

TEST_F(GrundolinTest, MergeRefusesItsOwnInputAndAFileInTheOtherEncodingLeavingTheEarlierResult) {
  fs::create_directories(ein_.Pfad() / "sub");
  // EIG1.ASC starts with a UTF-8 mark. EIG2.ASC in the subfolder has none, and both are merged, as
  // r.Dateien shows.
  SchreibeDatei(ein_ / "EIG1.ASC", "\xEF\xBB\xBF" + Fest("12345", "1", "1", "Müller_"));
  SchreibeDatei((ein_.Pfad() / "sub" / "EIG2.ASC").string(), Fest("12345", "2", "1", "Huber_"));
  TGrundolin g = Modell();
  const std::string ziel = aus_ / "Eig.txt";
  const TErgebnis r = g.VereinigeEigentuemer(ein_.Pfad().string(), ziel);
  EXPECT_EQ(r.Dateien, 2);
  // One mark at the start, none carried over from the first file.
  EXPECT_EQ(LeseDatei(ziel), "\xEF\xBB\xBF" + Fest("12345", "1", "1", "Müller_") + Fest("12345", "2", "1", "Huber_"));

  SchreibeDatei((ein_.Pfad() / "sub" / "EIG3.ASC").string(), Utf8ToAnsi(Fest("12345", "3", "1", "Öller_")));
  try {
    g.VereinigeEigentuemer(ein_.Pfad().string(), ziel);
    ADD_FAILURE() << "a Windows-1252 file merged as UTF-8";
  } catch (const EEingabeFehler& e) {
    EXPECT_NE(std::string(e.what()).find("EIG3.ASC, Zeile 1"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Eigentümerdaten UTF8 Encoding"), std::string::npos) << e.what();
  }
  // The failed merge leaves the two lines of the earlier result in place.
  EXPECT_EQ(testhilfen::Zeilen(LeseDatei(ziel)).size(), 2u);

  // The target is one of the inputs. This is refused, and the input keeps its bytes.
  EXPECT_THROW(g.VereinigeEigentuemer(ein_.Pfad().string(), ein_ / "EIG1.ASC"), EDateiFehler);
  EXPECT_EQ(LeseDatei(ein_ / "EIG1.ASC"), "\xEF\xBB\xBF" + Fest("12345", "1", "1", "Müller_"));

  try {
    g.VereinigeGST(ein_.Pfad().string(), aus_ / "GST.txt");
    ADD_FAILURE();
  } catch (const EFehler& e) {
    EXPECT_STREQ(e.what(), "Keine GDB-Grundstücks-Dateien gefunden!");
  }
  // Without GST files nothing is created at the target path.
  EXPECT_FALSE(fs::exists(aus_ / "GST.txt"));
}

TEST_F(GrundolinTest, FixedColumnKeysABAGiveTwoTableRowsAndThreeLoaderLines) {
  SchreibeDatei(ein_ / "EIG.ASC", Fest("01234", "567", "1", "Müller_Anna_1960-01-02_Weg 1_3100 Ort") +
                                      Fest("01234", "567", "2", "Huber_") + Fest("01234", "567", "2", "Karl_") +
                                      Fest("01234", "567", "1", "Müller_Anna_1960-01-02_Weg 1_3100 Ort") +
                                      Fest("01234", "568", "", "Gemeinde_", "", ""));
  TGrundolin g = Modell();
  // CSV = false selects the fixed-column reader.
  g.CSV = false;
  const TErgebnis d = g.Konvertiere(TEigZiel::DBase, {ein_ / "EIG.ASC"}, aus_.Pfad().string());
  EXPECT_EQ(d.Eigentuemer, 4);
  EXPECT_EQ(LeseDatei(aus_ / "ez_eigentuemer.cpg"), "UTF-8");
  TDbfTabelle t(aus_ / "ez_eigentuemer.dbf");
  ASSERT_EQ(t.AnzahlSaetze(), 3);  // A, B, and the folio row without line number
  // EZNR joins the five-digit community and the three-digit EZ: 01234 + 567.
  EXPECT_EQ(t.Text(1, "EZNR"), "01234567");
  // The consecutive LNR 2 lines Huber_ and Karl_ give one row, with NAME from the first line and
  // VORNAME from the second.
  EXPECT_EQ(t.Text(2, "NAME"), "Huber");
  EXPECT_EQ(t.Text(2, "VORNAME"), "Karl");
  // The folio line without a line number is stored with LNR 0.
  EXPECT_EQ(t.Ganz(3, "LNR"), 0);
  EXPECT_EQ(TDbfTabelle(aus_ / "ez_eigentuemer_indx.dbf").AnzahlSaetze(), 3);

  g.Konvertiere(TEigZiel::Oracle, {ein_ / "EIG.ASC"}, aus_.Pfad().string());
  g.Konvertiere(TEigZiel::SQLServer, {ein_ / "EIG.ASC"}, aus_.Pfad().string());
  const auto ora = UTF16Zeilen(aus_ / "EZ_EIG.TXT");
  ASSERT_EQ(ora.size(), 3u);
  // Fields are separated by |: ID 1, LNR 0001, numerator 1, denominator 2, then the
  // underscore-separated text split into name, first name, street and place.
  EXPECT_EQ(ora[0].rfind("1|0001|1|2|Müller|Anna|Weg 1|3100 Ort|", 0), 0u) << ora[0];
  // The repeated key A gets its own third line with LNR 0001. The folio row without LNR has no
  // line here.
  EXPECT_EQ(LeseDatei(aus_ / "EZ_EIG_EZ.TXT"), "1|01234|00567|0001|-1\r\n2|01234|00567|0002|-1\r\n3|01234|00567|0001|-1\r\n");
  EXPECT_EQ(UTF16Zeilen(aus_ / "EL_EIG_IMP.TXT").size(), 3u);
  // The SQL Server file carries the default validity from 1901-01-01 to 2999-12-31.
  EXPECT_NE(UTF16Zeilen(aus_ / "EL_EIG_IMP.TXT")[0].find("\t1901-01-01\t2999-12-31\t"), std::string::npos);

  // A second conversion continues the loader files; the IDs start at 1 again.
  g.Konvertiere(TEigZiel::SQLServer, {ein_ / "EIG.ASC"}, aus_.Pfad().string());
  const std::string el = LeseDatei(aus_ / "EL_EIG_EL.TXT");
  EXPECT_EQ(testhilfen::Zeilen(el).size(), 6u);
  // Both runs write the same bytes, so the second run starts at the middle of the file, and its
  // first ID is 1 again.
  EXPECT_EQ(el.substr(el.size() / 2, 2), "1\t");
}

TEST_F(GrundolinTest, CsvLinesThatDoNotConvertAreSkippedAndCounted) {
  // The rows are valid, numerator x, numerator 1/2 and a folio row without LNR. The two bad
  // numerators are skipped.
  SchreibeDatei(ein_ / "EIG.CSV", kKopf + Csv("12345", "1", "1", "Müller") + Csv("12345", "2", "1", "Bad", "x") +
                                      Csv("12345", "3", "1", "Huber", "1/2") + Csv("12345", "4", "", "Folio"));
  TGrundolin g = Modell();
  const TErgebnis r = g.Konvertiere(TEigZiel::Oracle, {ein_ / "EIG.CSV"}, aus_.Pfad().string());
  EXPECT_EQ(r.Uebersprungen, 2);
  EXPECT_EQ(r.Eigentuemer, 2);
  // Two owners are read but one line is written, so the folio row does not reach the Oracle file.
  EXPECT_EQ(r.Geschrieben, 1);
  EXPECT_NE(r.Meldung().find("EIG.CSV, Zeile 3"), std::string::npos) << r.Meldung();
  const auto ora = UTF16Zeilen(aus_ / "EZ_EIG.TXT");
  ASSERT_EQ(ora.size(), 1u);
  // The country filter is on by default.
  EXPECT_NE(ora[0].find("|Hauptstraße 5|3100 St. Pölten|"), std::string::npos) << ora[0];
}

TEST_F(GrundolinTest, ADamagedFixedColumnLineFailsByFileAndLineAndKeepsTheEarlierOutput) {
  SchreibeDatei(ein_ / "gut.ASC", Fest("12345", "1", "1", "Gut_"));
  // The second line's numerator 1x does not convert.
  SchreibeDatei(ein_ / "schlecht.ASC", Fest("12345", "1", "1", "Gut_") + Fest("12345", "2", "1", "X_", "1x"));
  TGrundolin g = Modell();
  g.CSV = false;
  for (TEigZiel z : {TEigZiel::DBase, TEigZiel::Oracle}) g.Konvertiere(z, {ein_ / "gut.ASC"}, aus_.Pfad().string());
  // These bytes are saved so the failing runs can be shown to leave them unchanged.
  const std::string dbf = LeseDatei(aus_ / "ez_eigentuemer.dbf"), ora = LeseDatei(aus_ / "EZ_EIG.TXT");
  for (TEigZiel z : {TEigZiel::DBase, TEigZiel::Oracle}) {
    try {
      g.Konvertiere(z, {ein_ / "gut.ASC", ein_ / "schlecht.ASC"}, aus_.Pfad().string());
      ADD_FAILURE();
    } catch (const EEingabeFehler& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("schlecht.ASC, Zeile 2"), std::string::npos) << m;
      // The message uses \r separators and ends with the damaged line itself, which starts with
      // the community 12345.
      EXPECT_NE(m.find("\rfehlerhafte Zeile\r12345"), std::string::npos) << m;
    }
  }
  EXPECT_EQ(LeseDatei(aus_ / "ez_eigentuemer.dbf"), dbf);
  EXPECT_EQ(LeseDatei(aus_ / "EZ_EIG.TXT"), ora);
  // No .tmp file stays behind after a failed run.
  for (const auto& e : fs::directory_iterator(aus_.Pfad())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(GrundolinTest, FolderCommandsWithoutOwnerFiles) {
  TGrundolin g = Modell();
  try {
    g.KonvertiereOrdner(TEigZiel::Oracle, ein_.Pfad().string(), aus_.Pfad().string());
    ADD_FAILURE();
  } catch (const EFehler& e) {
    EXPECT_STREQ(e.what(), "Keine GDB-Eigentümerdaten-Dateien gefunden!");
  }
  // The loader files exist all the same, the UTF-16 one with its mark only.
  EXPECT_TRUE(fs::exists(aus_ / "LOAD.BAT"));
  // EZ_EIG.TXT holds only the UTF-16LE mark, and EZ_EIG_EZ.TXT is empty.
  EXPECT_EQ(LeseDatei(aus_ / "EZ_EIG.TXT"), "\xFF\xFE");
  EXPECT_EQ(LeseDatei(aus_ / "EZ_EIG_EZ.TXT"), "");
  // The dBASE command writes an empty table.
  const TErgebnis r = g.KonvertiereOrdner(TEigZiel::DBase, ein_.Pfad().string(), aus_.Pfad().string());
  EXPECT_EQ(r.Dateien, 0);
  EXPECT_EQ(TDbfTabelle(aus_ / "ez_eigentuemer.dbf").AnzahlSaetze(), 0);
}

TEST_F(GrundolinTest, AnInvalidDateStopsTheSqlServerCommandBeforeAnyFile) {
  SchreibeDatei(ein_ / "EIG.CSV", kKopf + Csv("12345", "1", "1", "Müller"));
  TGrundolin g = Modell();
  // Month 13 makes the date invalid.
  g.BisDatum = "31.13.2999";
  EXPECT_THROW(g.Konvertiere(TEigZiel::SQLServer, {ein_ / "EIG.CSV"}, aus_.Pfad().string()), EFehler);
  // The SQL Server command checks the date before writing anything, so the output folder stays
  // empty.
  EXPECT_TRUE(fs::is_empty(aus_.Pfad()));
  // Oracle takes the texts as typed.
  EXPECT_NO_THROW(g.Konvertiere(TEigZiel::Oracle, {ein_ / "EIG.CSV"}, aus_.Pfad().string()));
}

TEST_F(GrundolinTest, CommandLineConvertsTheTreeIntoAnAnsiTableOrFailsOnAFolderTakenAsFile) {
  fs::create_directories(ein_.Pfad() / "a");
  SchreibeDatei(ein_ / "EIG1.CSV", kKopf + Csv("12345", "1", "1", "Müller"));
  SchreibeDatei((ein_.Pfad() / "a" / "EIG2.CSV").string(), kKopf + Csv("12345", "2", "1", "Huber"));
  // GST2.CSV is not counted, so only the two EIG files are converted.
  SchreibeDatei((ein_.Pfad() / "a" / "GST2.CSV").string(), "x\r\n");
  TGrundolin g = Modell();
  TErgebnis r;
  // Four arguments are not enough, and the command returns false.
  EXPECT_FALSE(g.Kommandozeile({"TRUE", "EIG", ".CSV", ein_.Pfad().string()}, r));
  // With seven arguments the tree is converted. GDBFormat2012 ends up false, and the table is
  // written in ANSI 1252.
  ASSERT_TRUE(g.Kommandozeile({"TRUE", "EIG", ".CSV", ein_.Pfad().string(), aus_ / "x.dbf", "false", "TRUE"}, r));
  EXPECT_FALSE(g.GDBFormat2012);
  EXPECT_EQ(r.Dateien, 2);
  EXPECT_EQ(LeseDatei(aus_ / "ez_eigentuemer.cpg"), "ANSI 1252");
  TDbfTabelle t(aus_ / "ez_eigentuemer.dbf");
  ASSERT_EQ(t.AnzahlSaetze(), 2);
  EXPECT_EQ(t.Text(1, "NAME"), Utf8ToAnsi("Müller"));
  // With five arguments and lowercase true, the call throws EDateiFehler.
  EXPECT_THROW(g.Kommandozeile({"true", "EIG", ".CSV", ein_.Pfad().string(), aus_ / "x.dbf"}, r), EDateiFehler);
}

}  // namespace
