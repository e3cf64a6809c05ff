// The command-line front end, run as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "TestHilfen.h"

using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;
using testhilfen::Zeilen;

namespace {

struct Ergebnis {
  int status;
  std::string ausgabe;
  std::string fehler;
};

Ergebnis Starte(const TempOrdner& t, const std::string& argumente, const std::string& env = "",
               const std::string& vorher = "") {
  const std::string cmd = "cd '" + t.Pfad().string() + "' && " + vorher + "PARZELLA_REGISTRY='" + (t / "registry.ini") + "' " + env +
                          " '" PARZELLA_BIN_DIR "/parzella-cli' " + argumente + " >out.txt 2>err.txt";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, LeseDatei(t / "out.txt"), LeseDatei(t / "err.txt")};
}

}  // namespace

TEST(Cli, RunsAScriptPrintingTheProtocol) {
  TempOrdner t;
  SchreibeDatei(t / "tab.TAB", "Rem leer\r\n");
  SchreibeDatei(t / "lauf.txt", "PARAM\tTEXTTAB\t" + (t / "tab.TAB") +
                                    "\r\nMODUS\tDXF_KG\r\nPFAD\t" PARZELLA_TEST_DATA "/dkm/basis/KG\r\nKGANALYSE\r\n"
                                    "DXFPFAD\t%2/aus\r\nTOPO\tDXF\r\nPROTOKOLL\t%2/prot.txt\r\n");
  const Ergebnis e = Starte(t, "lauf.txt X " + t.Pfad().string());
  EXPECT_EQ(e.status, 0) << e.fehler;
  const auto zeilen = Zeilen(e.ausgabe);
  ASSERT_GT(zeilen.size(), 5u);
  EXPECT_EQ(zeilen[0], "analysiere 1 14168.dxf");
  EXPECT_THAT(zeilen, ::testing::Contains("Batch-Modus:"));
  EXPECT_EQ(zeilen[zeilen.size() - 3], "***************************");
  EXPECT_EQ(zeilen[zeilen.size() - 2], "letzte Änderung:");
  // Log named after the script and the first parameter.
  const auto log = Zeilen(LeseDatei(t / "laufX.log"));
  EXPECT_THAT(log, ::testing::Contains("TOPO"));
  EXPECT_TRUE(std::filesystem::exists(t / "prot(fehlerfrei).txt"));
  EXPECT_TRUE(std::filesystem::exists(t / "registry.ini"));
}

TEST(Cli, ExitStatusTellsFailuresAndUsageErrors) {
  TempOrdner t;
  SchreibeDatei(t / "fehler.txt", "GDB_EIG\tx\r\n");
  Ergebnis e = Starte(t, "fehler.txt");
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.fehler.find("GDB-Grundstücksdaten sind nicht geladen!"), std::string::npos);

  e = Starte(t, "gibtsnicht.txt");
  EXPECT_EQ(e.status, 2);
  EXPECT_NE(e.fehler.find("gibtsnicht.txt"), std::string::npos);

  EXPECT_EQ(Starte(t, "").status, 2);
  EXPECT_EQ(Starte(t, "--help").status, 0);
  EXPECT_EQ(Starte(t, "--version").status, 0);

  SchreibeDatei(t / "registry.ini", "[SOFTWARE\\Orvanto\\Parzella\\Allgemein]\nSnapToleranz=viel\n");
  e = Starte(t, "fehler.txt");
  EXPECT_EQ(e.status, 2);
  EXPECT_NE(e.fehler.find("SnapToleranz"), std::string::npos);
  EXPECT_NE(e.fehler.find("viel"), std::string::npos);
}

// What a window would show in a message box, and lines that look like misspelt
// commands, reach standard error; the log keeps its lines.
TEST(Cli, WarningsGoToStandardError) {
  TempOrdner t;
  SchreibeDatei(t / "registry.ini", "[SOFTWARE\\Orvanto\\Parzella\\Allgemein]\nKommaExp=4\nkaputt\n");
  SchreibeDatei(t / "lauf.txt", "MODUS\tDXF_KG\r\nSHAPEPFDA\t/aus\r\n");
  const Ergebnis e = Starte(t, "lauf.txt");
  EXPECT_EQ(e.status, 0) << e.fehler;
  EXPECT_THAT(e.fehler, ::testing::HasSubstr("parzella-cli: Warnung: Die Einstellungsdatei"));
  EXPECT_THAT(e.fehler, ::testing::HasSubstr("registry.ini.defekt-"));
  EXPECT_THAT(e.fehler, ::testing::HasSubstr("Zeile 2 der Batch-Datei \"lauf.txt\": \"SHAPEPFDA\" ist kein Befehl"));
  const auto log = Zeilen(LeseDatei(t / "lauf.log"));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "MODUS");
}

// A log that cannot be written ends the run with the file and the system's reason, and
// leaves no half file behind.
TEST(Cli, ALogThatCannotBeWrittenFailsTheRun) {
  TempOrdner t;
  SchreibeDatei(t / "lauf.txt", "MODUS\tDXF_KG\r\n");
  ASSERT_EQ(Starte(t, "lauf.txt").status, 0);  // the settings file exists from now on
  std::string skript;
  for (int i = 0; i < 200; ++i) skript += "LÖSCHE_KGLISTE\r\n";
  SchreibeDatei(t / "lauf.txt", skript);
  std::filesystem::remove(t / "lauf.log");
  // Files of at most one kilobyte; the signal that would end the process is ignored,
  // so writes fail with EFBIG as on a full disk.
  const Ergebnis e = Starte(t, "lauf.txt", "LC_ALL=C.UTF-8", "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(e.status, 2) << e.fehler;
  EXPECT_THAT(e.fehler, ::testing::HasSubstr("lauf.log\" kann nicht geschrieben werden: File too large"));
  for (const auto& d : std::filesystem::directory_iterator(t.Pfad()))
    EXPECT_EQ(d.path().filename().string().find("lauf.log"), std::string::npos) << d.path();
}

// `make run` reports what parzella-cli reports: a failed command is no success there.
TEST(Cli, SampleRunPassesTheExitStatusOn) {
  TempOrdner t;
  SchreibeDatei(t / "build/bin/parzella-cli", "#!/bin/sh\nexit $FAKE_STATUS\n");
  std::filesystem::permissions(t / "build/bin/parzella-cli", std::filesystem::perms::owner_all);
  for (int status : {0, 1, 2}) {
    const std::string cmd = "PARZELLA_SAMPLE_OUT='" + (t / "out") + "' FAKE_STATUS=" + std::to_string(status) +
                            " bash '" PARZELLA_SOURCE_DIR "/scripts/run-sample' '" + (t / "build") + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, status);
  }
}

// MASTERLOAD collects the load lines of every load-file target of the script, each
// target's behind a "cd" into its folder; no password goes into it.
TEST(Cli, MasterLoadCollectsTheLoadLinesOfTheScript) {
  TempOrdner t;
  SchreibeDatei(t / "lauf.txt", "MODUS\tDXF_KG\r\nPFAD\t" PARZELLA_TEST_DATA "/dkm/basis/KG\r\nKGANALYSE\r\n"
                                "PARAM\tSQLSERVERUSER\tparzella\r\nPARAM\tSQLSERVERPSWD\tgeheim-4711\r\n"
                                "SQLSERVERPFAD\t%2/sql\r\nTOPO\tSQLSERVER\r\nMASTERLOAD\t%2/master.bat\r\n");
  const Ergebnis e = Starte(t, "lauf.txt X " + t.Pfad().string());
  ASSERT_EQ(e.status, 0) << e.fehler;
  const auto zeilen = Zeilen(LeseDatei(t / "master.bat"));
  ASSERT_GT(zeilen.size(), 3u);
  EXPECT_EQ(zeilen[0], "cd " + (t / "sql/"));
  EXPECT_THAT(zeilen, ::testing::Contains(::testing::HasSubstr(" in GST.txt ")));
  EXPECT_EQ(zeilen.back(), "PAUSE");
  EXPECT_EQ(LeseDatei(t / "master.bat").find("geheim-4711"), std::string::npos);
}
