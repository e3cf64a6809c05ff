#include "run/Batch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "RunFakes.h"
#include "core/Ansi.h"
#include "core/StringDatei.h"

using namespace parzella;
namespace fs = std::filesystem;
using testhilfen::LeseDatei;
using testhilfen::ModellUmgebung;
using testhilfen::SchreibeDatei;
using testhilfen::Zeilen;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct BatchUmgebung : ModellUmgebung {
  TBatch batch{*m};
  // Runs a script (lines joined with CR LF) and returns the log lines between Start and Ende.
  std::vector<std::string> Lauf(const std::string& skript, bool* fehler = nullptr, const std::string& name = "job.txt") {
    SchreibeDatei(ordner / name, skript);
    const bool f = batch.Ausfuehren(ordner / name);
    if (fehler) *fehler = f;
    auto log = Zeilen(AnsiToUtf8(LeseDatei(batch.LogDateiName(ordner / name))));
    EXPECT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().rfind("Start: ", 0), 0u);
    EXPECT_EQ(log.back().rfind("Ende: ", 0), 0u);
    return std::vector<std::string>(log.begin() + 1, log.end() - 1);
  }
  std::string Heute6() const { return batch.Ersetze("DDMMYY"); }
};

}  // namespace

TEST(Batch, UnknownCommandsAreSkippedSilently) {
  BatchUmgebung u;
  bool fehler = true;
  EXPECT_THAT(u.Lauf("MODUS\tDXF_KG\r\nFOO\tbar\r\nRem Kommentar\r\n", &fehler), ElementsAre("MODUS"));
  EXPECT_FALSE(fehler);
  EXPECT_EQ(u.m->Format, TFormat::DXFStiKG);
}

TEST(Batch, FailingCommandsAreLoggedWithTheirLineAndTheScriptGoesOn) {
  BatchUmgebung u;
  bool fehler = false;
  const std::string ort = " (Batch-Datei \"" + (u.ordner / "job.txt") + "\", Zeile ";
  EXPECT_THAT(u.Lauf("GDB_EIG\t/x\r\nmodus\tshape\r\nRem\r\nKGANALYSE\r\n", &fehler),
              ElementsAre("Programmfehler: GDB-Grundstücksdaten sind nicht geladen!" + ort + "1)", "MODUS",
                          AllOf(StartsWith("Programmfehler: Die KG-Analyse"), EndsWith(ort + "4)"))));
  EXPECT_TRUE(fehler);
  EXPECT_EQ(u.m->Format, TFormat::ShapeSti);
}

// Commands that would quietly act on nothing or elsewhere fail at their line instead.
TEST(Batch, CommandsWithoutTheirArgumentOrWithAMissingTargetFail) {
  BatchUmgebung u;
  u.m->E.Param1 = "A";
  std::filesystem::create_directories(u.ordner / "da");
  struct Fall {
    std::string zeile, meldung;
  };
  const std::vector<Fall> faelle = {
      {"PFAD", "Dem Befehl PFAD fehlt das Argument."},
      {"DXFPFAD\t  ", "Dem Befehl DXFPFAD fehlt das Argument."},
      {"MODUS\t", "Dem Befehl MODUS fehlt das Argument."},
      {"PARAM", "Dem Befehl PARAM fehlt das Argument."},
      {"PROTOKOLL\t", "Dem Befehl PROTOKOLL fehlt das Argument."},
      {"SCHREIBE_MAXID", "Dem Befehl SCHREIBE_MAXID fehlt das Argument."},
      {"SHAPEPFAD\t%1/%3", "Der Befehl SHAPEPFAD verwendet %3, aber der Batch-Parameter 3 ist nicht angegeben."},
      {"PARAM\tSDOPSWD\t%2", "Der Befehl PARAM verwendet %2, aber der Batch-Parameter 2 ist nicht angegeben."},
      {"PFAD\t" + (u.ordner / "fehlt"), "Der Ordner \"" + (u.ordner / "fehlt") + "\" wurde nicht gefunden."},
      {"PFAD\t" + (u.ordner / "job.txt"), "Der Ordner \"" + (u.ordner / "job.txt") + "\" wurde nicht gefunden."},
      {"DATEI\t" + (u.ordner / "da"), "Die Datei \"" + (u.ordner / "da") + "\" wurde nicht gefunden."},
      {"PARAM\tMINABSTAND\t0", "MinAbstand = \"0\" liegt außerhalb des gültigen Bereichs"},
      {"PARAM\tSRID_31\t-5", "SRID_31 = \"-5\" liegt außerhalb des gültigen Bereichs"},
      {"MASTERLOAD\t" + (u.ordner / "fehlt/master.txt"), "\"" + (u.ordner / "fehlt/master.txt") + "\""},
      {"MODIFY\t" + (u.ordner / "mod/x.dxf"), "DXF Modify: es ist keine Zeichnung zu bearbeiten"},
  };
  const TEinstellungen vorher = u.m->E;
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.zeile);
    bool fehler = false;
    const auto log = u.Lauf("Rem erste Zeile\r\n" + f.zeile + "\r\n", &fehler, "job.txt");
    EXPECT_TRUE(fehler);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], AllOf(StartsWith("Programmfehler: "), HasSubstr(f.meldung),
                              EndsWith("(Batch-Datei \"" + (u.ordner / "job.txt") + "\", Zeile 2)")));
  }
  EXPECT_EQ(u.m->E.MinAbstand, vorher.MinAbstand);
  EXPECT_EQ(u.m->E.SRID_31, vorher.SRID_31);
  EXPECT_TRUE(u.m->DateiListe.empty());
  EXPECT_FALSE(fs::exists(u.ordner / "mod"));  // Modify without drawings writes nothing
  // Given parameters, an existing folder and a standing TOPO are fine.
  u.m->E.Param3 = "x";
  bool fehler = true;
  EXPECT_THAT(u.Lauf("SHAPEPFAD\t%1/%3\r\nPFAD\t" + (u.ordner / "da") + "\r\n", &fehler),
              ElementsAre("SHAPEPFAD", "PFAD"));
  EXPECT_FALSE(fehler);
  EXPECT_THAT(u.Lauf("BEGINN_KGLISTE\r\n14168\r\nENDE_KGLISTE\r\nTOPO\r\nPARAM\tMINABSTAND\t0,5\r\n", &fehler),
              ElementsAre("BEGINN_KGLISTE", "ENDE_KGLISTE", "TOPO", "PARAM"));
  EXPECT_FALSE(fehler);
  EXPECT_EQ(u.m->E.MinAbstand, 0.5);
  EXPECT_EQ(u.m->ShapeOrdner, "A/x/");
}

// A failed command anywhere since the last protocol keeps the next one from being
// called fault-free, even when the run itself found no structure fault.
TEST(Batch, AFailedCommandKeepsTheNextProtocolFromBeingFaultFree) {
  BatchUmgebung u;
  const std::string topo = "BEGINN_KGLISTE\r\n14168\r\nENDE_KGLISTE\r\nTOPO\t\r\n";
  bool fehler = false;
  u.Lauf("PFAD\t" + (u.ordner / "fehlt") + "\r\n" + topo + "PROTOKOLL\t" + (u.ordner / "a.txt") + "\r\n" + topo +
             "PROTOKOLL\t" + (u.ordner / "b.txt") + "\r\n",
         &fehler);
  EXPECT_TRUE(fehler);
  EXPECT_TRUE(DateiExistiert(u.ordner / "a.txt"));
  EXPECT_FALSE(DateiExistiert(u.ordner / "a(fehlerfrei).txt"));
  EXPECT_TRUE(DateiExistiert(u.ordner / "b(fehlerfrei).txt"));  // the failure lies before the last protocol

  // A protocol that could not be saved is no protocol: the failure still counts.
  u.Lauf("PROTOKOLL\t" + (u.ordner / "fehlt/c.txt") + "\r\n" + topo + "PROTOKOLL\t" + (u.ordner / "c.txt") + "\r\n");
  EXPECT_TRUE(DateiExistiert(u.ordner / "c.txt"));
}

TEST(Batch, MisspeltCommandsAreReportedButNotLogged) {
  BatchUmgebung u;
  std::vector<std::string> warnungen;
  u.batch.BeobachteWarnung([&](const std::string& w) { warnungen.push_back(w); });
  bool fehler = true;
  EXPECT_THAT(u.Lauf("MODUS\tDXF_KG\r\nDXFPFDA\t/aus\r\nLÖSCHE_KGLIST\tx\r\nREM\tKommentar\r\nRem\tx\r\n"
                     "Kommentar ohne Tab\r\nTOPO DXF\r\nENDE_KGLISTE\t\r\n",
                     &fehler),
              ElementsAre("MODUS"));
  EXPECT_FALSE(fehler);
  const std::string skript = u.ordner / "job.txt";
  EXPECT_THAT(warnungen,
              ElementsAre("Zeile 2 der Batch-Datei \"" + skript + "\": \"DXFPFDA\" ist kein Befehl und wird übersprungen.",
                          "Zeile 3 der Batch-Datei \"" + skript + "\": \"LÖSCHE_KGLIST\" ist kein Befehl und wird übersprungen."));
}

TEST(Batch, ParamSetsSettingsInTheLocaleFormat) {
  BatchUmgebung u;
  const auto log = u.Lauf("PARAM\tSDOPSWD\tgeheim123\r\nPARAM\tkommaexp\t2\r\nPARAM\tMACKNICKL\t1\r\nPARAM\tSDOKENNUNG\t\r\nPARAM\tnurmsdos\tfalse\r\n"
         "PARAM\tSDOPROJEKT\t" + std::string(300, 'p') + "\r\nPARAM\tUNBEKANNT\t1\r\nPARAM\tGST_ID\t500\r\n");
  EXPECT_EQ(u.m->E.KommaExp, 2);
  EXPECT_EQ(u.m->E.MaxKnickL, 1.0);
  EXPECT_EQ(u.m->E.SDOKennung, 'N');  // an empty character value changes nothing
  EXPECT_FALSE(u.m->E.nurMSDOS);
  EXPECT_EQ(u.m->E.SDOProjekt.size(), 255u);
  EXPECT_EQ(u.m->IDs.GF_ID, 500);
  EXPECT_EQ(u.m->E.SDOPswd, "geheim123");
  for (const auto& zeile : log) EXPECT_EQ(zeile, "PARAM");  // values, passwords above all, stay out of the log

  PARZELLA_DEUTSCH(de);
  u.Lauf("PARAM\tsnaptoleranz\t0,001\r\n");
  EXPECT_DOUBLE_EQ(u.m->E.SnapToleranz, 0.001);
}

TEST(Batch, CommunityListPadsAndStopsAtAnEmptyField) {
  BatchUmgebung u;
  u.m->E.Stichtagsdaten = false;  // keep the protocol to the units
  EXPECT_THAT(u.Lauf("BEGINN_KGLISTE\r\n  123 , 4711 ,, 999\r\n14168\r\nende_kgliste\r\nTOPO\t\r\n"),
              ElementsAre("BEGINN_KGLISTE", "ende_kgliste", "TOPO"));
  const auto p = u.m->Protokoll.Zeilen();
  std::vector<std::string> einheiten;
  for (std::size_t i = 0; i + 1 < p.size(); ++i)
    if (p[i] == "bearbeite KG:") einheiten.push_back(p[i + 1]);
  EXPECT_THAT(einheiten, ElementsAre("00123", "04711", "14168"));
  EXPECT_EQ(p.front(), "Batch-Modus:");
}

TEST(Batch, ScriptEndingInsideACommunityListEndsTheList) {
  BatchUmgebung u;
  bool fehler = true;
  EXPECT_THAT(u.Lauf("BEGINN_KGLISTE\r\n14168\r\n", &fehler), ElementsAre("BEGINN_KGLISTE"));
  EXPECT_FALSE(fehler);
}

TEST(Batch, TopoTicksTheNamedTargets) {
  BatchUmgebung u;
  u.m->Ziele.fill(true);
  u.Lauf("TOPO\tdxf,shape\r\n");
  const auto& z = u.m->Ziele;
  EXPECT_TRUE(z[static_cast<std::size_t>(TZiel::DXF)]);
  EXPECT_TRUE(z[static_cast<std::size_t>(TZiel::Shape)]);
  for (TZiel t : {TZiel::FM0, TZiel::Spatial, TZiel::SQLServer, TZiel::GeoPackage})
    EXPECT_FALSE(z[static_cast<std::size_t>(t)]);
  EXPECT_TRUE(z[static_cast<std::size_t>(TZiel::GDB)]);  // left as it is
}

// The personal geodatabase: ESRIGDBDATEI names the file (".mdb" appended without an
// extension) that the next run replaces by the template; TOPO ticks the target when its
// argument says "ESRI" and leaves it as it is otherwise.
TEST(Batch, EsriGdbFileAndTopoEsri) {
  BatchUmgebung u;
  const auto gdb = static_cast<std::size_t>(TZiel::GDB);
  u.m->Ziele.fill(false);
  u.Lauf("ESRIGDBDATEI\t" + (u.ordner / "neu/DKM") + "\r\nTOPO\tdxf\r\n");
  EXPECT_EQ(u.m->GDBDatei, u.ordner / "neu/DKM.mdb");
  EXPECT_TRUE(u.m->GDBVorlageKopieren);
  EXPECT_TRUE(fs::is_directory(u.ordner / "neu"));
  EXPECT_FALSE(u.m->Ziele[gdb]);
  u.Lauf("ESRIGDBDATEI\t" + (u.ordner / "x.accdb") + "\r\nTOPO\tDXF,esri\r\n");
  EXPECT_EQ(u.m->GDBDatei, u.ordner / "x.accdb");
  EXPECT_TRUE(u.m->Ziele[gdb]);
  u.Lauf("TOPO\tSHAPE\r\n");
  EXPECT_TRUE(u.m->Ziele[gdb]);
}

TEST(Batch, ProtocolOfAFaultFreeRunIsMarked) {
  BatchUmgebung u;
  u.Lauf("BEGINN_KGLISTE\r\n14168\r\nENDE_KGLISTE\r\nTOPO\t\r\nPROTOKOLL\t" + (u.ordner / "prot_DDMMYY.txt") + "\r\n");
  const std::string datei = u.ordner / ("prot_" + u.Heute6() + "(fehlerfrei).txt");
  ASSERT_TRUE(DateiExistiert(datei)) << datei;
  EXPECT_EQ(Zeilen(LeseDatei(datei)).front(), "Batch-Modus:");
  EXPECT_TRUE(u.m->Protokoll.Zeilen().empty());

  u.stufen->gstFehler = {"14168"};
  u.Lauf("BEGINN_KGLISTE\r\n14168\r\nENDE_KGLISTE\r\nTOPO\t\r\nPROTOKOLL\t" + (u.ordner / "fehler.txt") + "\r\n");
  EXPECT_TRUE(DateiExistiert(u.ordner / "fehler.txt"));
}

TEST(Batch, LogFileNameAndSubstitution) {
  BatchUmgebung u;
  u.m->E.Param1 = "A";
  u.m->E.Param2 = u.ordner / "jobs.txt.d";
  EXPECT_EQ(u.batch.LogDateiName("/jobs/run.bat"), "/jobs/runA.log");
  EXPECT_EQ(u.batch.LogDateiName("/jobs/run"), "/jobs/runA.log");
  EXPECT_EQ(u.batch.LogDateiName("/jobs.txt.d/run.txt"), "/jobs.txt.d/runA.log");  // only the last extension goes
  EXPECT_EQ(u.batch.LogDateiName("/jobs/run.txt.txt"), "/jobs/run.txtA.log");
  EXPECT_EQ(u.batch.Ersetze("%2/YYYYMMDD/%1"), u.m->E.Param2 + "/" + u.batch.Ersetze("YYYYMMDD") + "/A");
  EXPECT_EQ(u.batch.Ersetze("DDMMYYYY").size(), 8u);
  std::filesystem::create_directories(u.ordner / "jobs.txt.d");
  bool fehler = true;
  u.Lauf("PFAD\t%2\r\n", &fehler, "jobs.txt.d/run.txt");
  EXPECT_FALSE(fehler);
  EXPECT_TRUE(DateiExistiert(u.ordner / "jobs.txt.d/runA.log"));
  // Nothing but the script and its log: the log's temporary file took its name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(u.ordner / "jobs.txt.d"),
                          std::filesystem::directory_iterator()),
            2);

  // A script whose log would be the script itself is refused before anything is written.
  u.m->E.Param1.clear();
  SchreibeDatei(u.ordner / "x.log", "TOPO\r\n");
  EXPECT_THROW(u.batch.Ausfuehren(u.ordner / "x.log"), EBatchFehler);
  EXPECT_EQ(LeseDatei(u.ordner / "x.log"), "TOPO\r\n");
}

TEST(Batch, UmlautCommandsInUtf8AndInTheCodePage) {
  BatchUmgebung u;
  u.m->DoDateiDazu("/d/14168.dxf");
  EXPECT_THAT(u.Lauf("LÖSCHE_DATEILISTE\r\n"), ElementsAre("LÖSCHE_DATEILISTE"));
  EXPECT_TRUE(u.m->DateiListe.empty());
  u.m->DoDateiDazu("/d/14168.dxf");
  EXPECT_THAT(u.Lauf("l\xD6sche_dateiliste\r\n"), ElementsAre("LÖSCHE_DATEILISTE"));
  EXPECT_TRUE(u.m->DateiListe.empty());
  // Saved "UTF-8 with signature": the byte-order mark must not hide the first command.
  u.m->DoDateiDazu("/d/14168.dxf");
  EXPECT_THAT(u.Lauf("\xEF\xBB\xBFLÖSCHE_DATEILISTE\r\nMODUS\tSHAPE\r\n"), ElementsAre("LÖSCHE_DATEILISTE", "MODUS"));
  EXPECT_TRUE(u.m->DateiListe.empty());
}

TEST(Batch, CounterFileCommands) {
  BatchUmgebung u;
  std::filesystem::create_directories(u.ordner / "ids");
  u.Lauf("PARAM\tALLE_ID\t7\r\nSCHREIBE_MAXID\t" + (u.ordner / "ids") + "\r\n");
  EXPECT_EQ(Zeilen(LeseDatei(u.ordner / "ids/MaxID.TAB")).at(7), "GST\t7");
  u.Lauf("LÖSCHE_PRIMÄRSCHLÜSSEL\r\n");
  EXPECT_EQ(u.m->IDs.TF_EIG_ID, 0);
  u.Lauf("LADE_MAXID\t" + (u.ordner / "ids/") + "\r\n");
  EXPECT_EQ(u.m->IDs.TF_EIG_ID, 7);
}
