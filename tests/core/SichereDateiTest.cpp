#include "core/SichereDatei.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "TestHilfen.h"
#include "core/Fehler.h"

using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

namespace {

std::size_t AnzahlDateien(const TempOrdner& t) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(t.Pfad())) ++n;
  return n;
}

}  // namespace

TEST(SichereDatei, ErsetztErstBeimSchliessen) {
  TempOrdner t;
  const std::string ziel = t / "a.dxf";
  SchreibeDatei(ziel, "alt");
  {
    TSichereDatei d(ziel);
    d.Strom() << "neu " << 42;
    EXPECT_EQ(LeseDatei(ziel), "alt");
    d.Schliesse();
  }
  EXPECT_EQ(LeseDatei(ziel), "neu 42");
  EXPECT_EQ(AnzahlDateien(t), 1u);
}

TEST(SichereDatei, AbbruchLaesstDieAlteDateiStehen) {
  TempOrdner t;
  const std::string ziel = t / "a.dxf";
  SchreibeDatei(ziel, "gut");
  try {
    TSichereDatei d(ziel);
    d.Schreibe(std::string(200000, 'x'));
    throw EFehler("Abbruch mitten im Schreiben");
  } catch (const EFehler&) {
  }
  EXPECT_EQ(LeseDatei(ziel), "gut");
  EXPECT_EQ(AnzahlDateien(t), 1u);
}

TEST(SichereDatei, AnhaengenKopiertDenAltenInhalt) {
  TempOrdner t;
  const std::string ziel = t / "FEHLER.TXT";
  SchreibeDatei(ziel, "Zeile 1\r\n");
  TSichereDatei d(ziel, TSichereDatei::TModus::Anhaengen);
  d.Schreibe("Zeile 2\r\n");
  d.Schliesse();
  EXPECT_EQ(LeseDatei(ziel), "Zeile 1\r\nZeile 2\r\n");
}

TEST(SichereDatei, OrdnerFehltNenntDieDatei) {
  TempOrdner t;
  const std::string ziel = t / "fehlt/a.txt";
  try {
    TSichereDatei d(ziel);
    FAIL() << "kein Fehler";
  } catch (const EDateiFehler& e) {
    EXPECT_NE(std::string(e.what()).find(ziel), std::string::npos) << e.what();
  }
}

// Whole files are read as bytes; a folder or a missing file names itself and the reason
// (a folder once escaped as the stream library's "Is a directory", naming nothing).
TEST(LeseGanzeDatei, InhaltOderFehlerMitDateiUndGrund) {
  TempOrdner t;
  SchreibeDatei(t / "a.bin", std::string("x\0y\r\n", 5));
  EXPECT_EQ(LeseGanzeDatei(t / "a.bin"), std::string("x\0y\r\n", 5));
  for (const std::string& pfad : {std::string(t.Pfad()), std::string(t / "fehlt.txt")}) {
    try {
      LeseGanzeDatei(pfad);
      ADD_FAILURE() << pfad;
    } catch (const EDateiFehler& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + pfad + "\" kann nicht gelesen werden: "), std::string::npos)
          << e.what();
    }
  }
}

// A write that the system refuses (here the file-size limit standing in for a full
// disk) fails at Schliesse with the file and the reason, and leaves the old file.
TEST(SichereDatei, SchreibfehlerNenntDateiUndGrund) {
  TempOrdner t;
  const std::string ziel = t / "gross.dxf";
  SchreibeDatei(ziel, "gut");
  rlimit alt{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &alt), 0);
  auto altSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit neu = alt;
  neu.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &neu), 0);
  std::string meldung;
  try {
    TSichereDatei d(ziel);
    d.Schreibe(std::string(300000, 'x'));
    d.Schliesse();
  } catch (const EDateiFehler& e) {
    meldung = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &alt);
  signal(SIGXFSZ, altSignal);
  EXPECT_NE(meldung.find(ziel), std::string::npos) << meldung;
  EXPECT_NE(meldung.find(Systemfehler(EFBIG)), std::string::npos) << meldung;
  EXPECT_EQ(LeseDatei(ziel), "gut");
  EXPECT_EQ(AnzahlDateien(t), 1u);
}

TEST(OrdnerSperre, ZweiterLaufScheitertSofort) {
  TempOrdner t;
  {
    TOrdnerSperre erste(t.Pfad().string());
    EXPECT_THROW(TOrdnerSperre zweite(t.Pfad().string()), EDateiFehler);
  }
  EXPECT_NO_THROW(TOrdnerSperre wieder(t.Pfad().string()));
}
