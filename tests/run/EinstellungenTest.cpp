#include "run/Einstellungen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestHilfen.h"
#include "core/Fehler.h"
#include "platform/Registry.h"
#include "run/EditBrisk.h"

using namespace parzella;
using testhilfen::TempOrdner;

namespace {
const std::string kAllgemein = "SOFTWARE\\Orvanto\\Parzella\\Allgemein";
const std::string kKoord = "SOFTWARE\\Orvanto\\Koordinatensystem";
}  // namespace

TEST(Einstellungen, FirstStartWritesEveryKeyWithItsDefault) {
  TempOrdner t;
  const std::string datei = t / "cfg/registry.ini";
  {
    TRegistry reg(datei);
    TEinstellungen e;
    LadeEinstellungen(e, reg, "/opt/parzella/");
    EXPECT_EQ(e.TextTab, "/opt/parzella/TEXTKONVERTIERUNG.TAB");
    EXPECT_EQ(e.SDODezTenner, '.');
  }
  TRegistry reg(datei);
  for (const auto& s : EinstellungsSchluessel())
    EXPECT_TRUE(reg.WertExistiert(std::string(kRegistryParzella) + s.Abschnitt, s.Name)) << s.Name;
  EXPECT_EQ(*reg.Lies(kAllgemein, "nurMSDOS"), "True");
  EXPECT_EQ(*reg.Lies(kAllgemein, "PGausKG"), "False");
  EXPECT_EQ(*reg.Lies(kAllgemein, "SnapToleranz"), "0.0005");
  EXPECT_EQ(*reg.Lies("SOFTWARE\\Orvanto\\Parzella\\SDO", "SpatialUpdateMetadataProc"),
            "MDSYS_EXT.Kestrum_MDSYS_Utilities.Update_SDO_Geom_Metadata2");
  EXPECT_EQ(*reg.Lies(kKoord, "VERSION_3"), "TRUE");
  EXPECT_EQ(*reg.Lies(kKoord, "SRID_134"), "31259");
  // The file can hold database passwords: only its owner may read it, whatever the
  // umask; and no temporary file stays behind.
  struct stat st {};
  ASSERT_EQ(::stat(datei.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "cfg"), std::filesystem::directory_iterator()), 1);
}

TEST(Einstellungen, ValueKindsAreReadByTheirRules) {
  TempOrdner t;
  testhilfen::SchreibeDatei(t / "r.ini", "[" + kAllgemein + "]\nnurMSDOS=true\nPGausKG=TRUE\nRandAlsKG=1\n"
                                         "GDBCSV=yes\nKommaExp=5\nDezTrennerImp=,x\nParam1= mit Blank \n");
  TRegistry reg(t / "r.ini");
  TEinstellungen e;
  LadeEinstellungen(e, reg, "/p/");
  EXPECT_TRUE(e.nurMSDOS);
  EXPECT_TRUE(e.PGausKG);
  EXPECT_FALSE(e.RandAlsKG);
  EXPECT_FALSE(e.GDBCSV);
  EXPECT_EQ(e.KommaExp, 5);
  EXPECT_EQ(e.DezTrennerImp, ',');
  EXPECT_EQ(e.Param1, " mit Blank ");
}

TEST(Einstellungen, GermanLocaleWritesAndReadsDecimalCommas) {
  PARZELLA_DEUTSCH(de);
  TempOrdner t;
  {
    TRegistry reg(t / "r.ini");
    TEinstellungen e;
    LadeEinstellungen(e, reg, "/p/");
    EXPECT_EQ(e.SDODezTenner, ',');
  }
  TRegistry reg(t / "r.ini");
  EXPECT_EQ(*reg.Lies(kAllgemein, "SnapToleranz"), "0,0005");
  TEinstellungen e;
  LadeEinstellungen(e, reg, "/p/");
  EXPECT_DOUBLE_EQ(e.SnapToleranz, 0.0005);
}

TEST(Einstellungen, ANonNumericValueStopsStartUpNamingKeyAndValue) {
  TempOrdner t;
  testhilfen::SchreibeDatei(t / "r.ini", "[" + kAllgemein + "]\nMinAbstand=abc\n");
  TRegistry reg(t / "r.ini");
  TEinstellungen e;
  try {
    LadeEinstellungen(e, reg, "/p/");
    FAIL();
  } catch (const EKonvertierungsFehler& f) {
    const std::string m = f.what();
    EXPECT_NE(m.find("MinAbstand"), std::string::npos) << m;
    EXPECT_NE(m.find("\"abc\""), std::string::npos) << m;
  }
  testhilfen::SchreibeDatei(t / "r2.ini", "[" + kAllgemein + "]\nKommaExp=300\n");
  TRegistry reg2(t / "r2.ini");
  EXPECT_THROW(LadeEinstellungen(e, reg2, "/p/"), EKonvertierungsFehler);
}

// Values that would not fail but quietly spoil a run stop the start-up with a message
// that names the key, the value and what is allowed.
TEST(Einstellungen, NumbersOutsideTheirRangeStopStartUp) {
  struct Fall {
    std::string abschnitt, zeile;
    std::string erlaubt;  // empty: the value is accepted
  };
  const std::string sdo = "SOFTWARE\\Orvanto\\Parzella\\SDO";
  const std::vector<Fall> faelle = {
      {kAllgemein, "MinAbstand=0", "größer als 0 und höchstens 10"},
      {kAllgemein, "MinAbstand=0.001", ""},
      {kAllgemein, "SnapToleranz=-0.0005", "0 bis 1"},
      {kAllgemein, "SnapToleranz=0", ""},
      {kAllgemein, "MaxKnickNG=1e9", "0 bis 100"},
      {kAllgemein, "KommaExp=15", ""},
      {kAllgemein, "KommaExp=16", "0 bis 15"},
      {kAllgemein, "KommaExp=-1", "0 bis 15"},
      {kAllgemein, "DefaultImportFormat=5", "0 bis 4"},
      {kAllgemein, "Umbildung=31", ""},
      {kAllgemein, "Umbildung=30", "einer der Werte 0, 28, 31, 34 oder 47"},
      {sdo, "SDOBreite=0", "1 bis 9999"},
      {kKoord, "VERSION_3=TRUE\nSRID_28=0", "1 bis 999999"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.zeile);
    TempOrdner t;
    testhilfen::SchreibeDatei(t / "r.ini", "[" + f.abschnitt + "]\n" + f.zeile + "\n");
    TRegistry reg(t / "r.ini");
    TEinstellungen e;
    if (f.erlaubt.empty()) {
      EXPECT_NO_THROW(LadeEinstellungen(e, reg, "/p/"));
      continue;
    }
    try {
      LadeEinstellungen(e, reg, "/p/");
      ADD_FAILURE() << "accepted";
    } catch (const EKonvertierungsFehler& fehler) {
      const std::string m = fehler.what();
      const std::string wert = f.zeile.substr(f.zeile.rfind('=') + 1);
      const std::string name = f.zeile.substr(f.zeile.rfind('\n') == std::string::npos ? 0 : f.zeile.rfind('\n') + 1);
      EXPECT_NE(m.find(name.substr(0, name.find('=')) + " = \"" + wert + "\""), std::string::npos) << m;
      EXPECT_NE(m.find("(" + f.erlaubt + ")"), std::string::npos) << m;
      EXPECT_NE(m.find(f.abschnitt), std::string::npos) << m;
    }
  }
  // Every numeric setting has its range.
  for (const auto& s : EinstellungsSchluessel())
    if (s.Art == TWertArt::Integer || s.Art == TWertArt::Real) EXPECT_NE(FindeWertebereich(s.Name), nullptr) << s.Name;
  EXPECT_NE(FindeWertebereich("SRID_33N"), nullptr);
}

// Settings files move between machines: a decimal point or a decimal comma reads the
// same under either locale.
TEST(Einstellungen, RealsReadWithEitherDecimalSeparator) {
  auto lies = [](const std::string& wert) {
    TempOrdner t;
    testhilfen::SchreibeDatei(t / "r.ini", "[" + kAllgemein + "]\nMinAbstand=" + wert + "\n");
    TRegistry reg(t / "r.ini");
    TEinstellungen e;
    LadeEinstellungen(e, reg, "/p/");
    return e.MinAbstand;
  };
  EXPECT_DOUBLE_EQ(lies("0.02"), 0.02);
  EXPECT_DOUBLE_EQ(lies("0,02"), 0.02);
  EXPECT_THROW(lies("0,0,2"), EKonvertierungsFehler);
  PARZELLA_DEUTSCH(de);
  EXPECT_DOUBLE_EQ(lies("0.02"), 0.02);
  EXPECT_DOUBLE_EQ(lies("0,02"), 0.02);
  EXPECT_THROW(lies("1.000,5"), EKonvertierungsFehler);
}

TEST(Einstellungen, ADamagedFileIsKeptAsideAndTheReadableValuesStay) {
  TempOrdner t;
  const std::string datei = t / "registry.ini";
  const std::string inhalt = "[" + kAllgemein + "]\nKommaExp=5\nMinAbst\n";
  testhilfen::SchreibeDatei(datei, inhalt);
  TRegistry reg(datei);
  const auto hinweise = reg.HoleHinweise();
  ASSERT_EQ(hinweise.size(), 1u);
  std::string kopie;
  for (const auto& d : std::filesystem::directory_iterator(t.Pfad()))
    if (d.path().filename().string().rfind("registry.ini.defekt-", 0) == 0) kopie = d.path().string();
  ASSERT_FALSE(kopie.empty());
  EXPECT_EQ(testhilfen::LeseDatei(kopie), inhalt);
  EXPECT_NE(hinweise[0].find("Zeile 3"), std::string::npos) << hinweise[0];
  EXPECT_NE(hinweise[0].find("\"" + kopie + "\""), std::string::npos) << hinweise[0];

  TEinstellungen e;
  LadeEinstellungen(e, reg, "/p/");
  EXPECT_EQ(e.KommaExp, 5);
  EXPECT_EQ(*TRegistry(datei).Lies(kAllgemein, "KommaExp"), "5");  // rewritten clean
  EXPECT_TRUE(TRegistry(datei).HoleHinweise().empty());

  // A second damage on the same day keeps the first copy; binary garbage is not
  // carried into the rewritten file.
  testhilfen::SchreibeDatei(datei, "Müll vor jedem Abschnitt=1\n[" + kAllgemein + "]\nParam1=a" + std::string(1, '\0') + "b\n");
  TRegistry zweite(datei);
  EXPECT_EQ(testhilfen::LeseDatei(kopie), inhalt);
  EXPECT_NE(zweite.HoleHinweise().at(0).find("vor dem ersten Abschnitt"), std::string::npos);
  LadeEinstellungen(e, zweite, "/p/");
  EXPECT_EQ(e.Param1, "");
  TRegistry dritte(datei);
  EXPECT_EQ(dritte.HoleHinweise(), std::vector<std::string>{});
  EXPECT_FALSE(dritte.Geaendert());
}

TEST(Einstellungen, AReadOnlyFileIsReadButNeverReplaced) {
  TempOrdner t;
  const std::string datei = t / "registry.ini";
  const std::string inhalt = "[" + kAllgemein + "]\nKommaExp=4\nTextTab=/weg.TAB\n";
  testhilfen::SchreibeDatei(datei, inhalt);
  ASSERT_EQ(::chmod(datei.c_str(), 0444), 0);
  TRegistry reg(datei);
  TEinstellungen e;
  LadeEinstellungen(e, reg, "/p/");
  EXPECT_EQ(e.KommaExp, 4);
  EXPECT_EQ(e.MinAbstand, 0.01);
  EXPECT_EQ(testhilfen::LeseDatei(datei), inhalt);
  const auto hinweise = reg.HoleHinweise();
  ASSERT_EQ(hinweise.size(), 1u);
  EXPECT_NE(hinweise[0].find("schreibgeschützt"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(datei.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // Something at the place of the file that cannot be read is not taken for no file.
  std::filesystem::create_directories(t / "ordner.ini");
  EXPECT_THROW(TRegistry(t / "ordner.ini"), EDateiFehler);
}

TEST(Einstellungen, MissingFileSettingIsUsedButRepairedInTheFile) {
  TempOrdner t;
  testhilfen::SchreibeDatei(t / "r.ini", "[" + kAllgemein + "]\nTextTab=/weg/tab.TAB\n");
  TRegistry reg(t / "r.ini");
  TEinstellungen e;
  LadeEinstellungen(e, reg, "/p/");
  EXPECT_EQ(e.TextTab, "/weg/tab.TAB");
  EXPECT_EQ(*TRegistry(t / "r.ini").Lies(kAllgemein, "TextTab"), "/p/TEXTKONVERTIERUNG.TAB");
}

TEST(Einstellungen, MissingVersion3ResetsTheCoordinateKey) {
  TempOrdner t;
  testhilfen::SchreibeDatei(t / "r.ini", "[" + kKoord + "]\nVERSION_3=TRUE\nSRID_28=4711\n");
  {
    TRegistry reg(t / "r.ini");
    TEinstellungen e;
    LadeEinstellungen(e, reg, "/p/");
    EXPECT_EQ(e.SRID_28, 4711);
  }
  testhilfen::SchreibeDatei(t / "r.ini", "[" + kKoord + "]\nSRID_28=4711\n");
  TRegistry reg(t / "r.ini");
  TEinstellungen e;
  LadeEinstellungen(e, reg, "/p/");
  EXPECT_EQ(e.SRID_28, 31254);
}

TEST(EditBrisk, KeyFilterAndChecks) {
  EXPECT_EQ(FilterTaste(TEditKind::edkInteger, U'5'), U'5');
  EXPECT_FALSE(FilterTaste(TEditKind::edkInteger, U'.'));
  EXPECT_EQ(FilterTaste(TEditKind::edkReal, U'.'), U'.');
  EXPECT_FALSE(FilterTaste(TEditKind::edkNoEdit, U'a'));
  EXPECT_EQ(FilterTaste(TEditKind::edkNoEdit, U'\b'), U'\b');
  EXPECT_EQ(FilterTaste(TEditKind::edkUserOracle, U'ä'), U'Ä');
  EXPECT_FALSE(FilterTaste(TEditKind::edkHostOracle, U'a'));
  EXPECT_EQ(FilterTaste(TEditKind::edkHostOracle, U'\\'), U'\\');
  EXPECT_EQ(PruefeEingabe(TEditKind::edkInteger, "12a"), "Ungültiger Integer-Wert!");
  EXPECT_EQ(PruefeEingabe(TEditKind::edkReal, "1.5"), std::nullopt);
  EXPECT_EQ(PruefeEingabe(TEditKind::edkTime, "25:00"), "Ungültiger Zeit-Wert!");
  EXPECT_EQ(PruefeEingabe(TEditKind::edkInteger, ""), std::nullopt);
  PARZELLA_DEUTSCH(de);
  EXPECT_EQ(PruefeEingabe(TEditKind::edkReal, "1.5"), "Ungültige Zahl!");
  EXPECT_EQ(FilterTaste(TEditKind::edkDate, U','), U'-');  // de_AT writes dates as 2026-12-13
  EXPECT_EQ(PruefeEingabe(TEditKind::edkDate, "2026-02-30"), "Ungültiger Datums-Wert!");
  EXPECT_EQ(PruefeEingabe(TEditKind::edkDate, "2026-12-13"), std::nullopt);
}
