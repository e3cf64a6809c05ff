// Durability of the Jet layer: what a process leaves behind when it dies between two
// commits, or while writing early under the journal, and what dropping the changes
// leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "TestHilfen.h"
#include "platform/jet/Ado.h"
#include "platform/jet/JetDatenbank.h"
#include "platform/jet/JetPruefung.h"

using namespace parzella::jet;
using testhilfen::TempOrdner;

namespace {

TJetTabellenDef Flurstuecke() {
  return {"Flur",
          {{"OBJECTID", TJetTyp::Long, 0, true},
           {"NUMMER", TJetTyp::Text, 30},
           {"SHAPE", TJetTyp::LangBinaer}},
          {{"FDO_OBJECTID", {"OBJECTID"}, {}, true}, {"NUMMER", {"NUMMER"}, {}, false, true}}};
}

void Zeilen(TJetTabelle& t, int von, int bis) {
  for (int i = von; i < bis; ++i) {
    std::vector<TJetWert> w(3);
    w[1] = "GST " + std::to_string(i);
    w[2] = TJetWert::Bytes(static_cast<std::size_t>(100 + i % 700), static_cast<std::uint8_t>(i));
    t.FuegeEin(w);
  }
}

std::uint32_t Anzahl(const std::string& datei, bool nurLesen) {
  auto db = TJetDatenbank::Oeffne(datei, nurLesen);
  TJetTabelle& t = db->TabelleOderFehler("Flur");
  std::uint32_t n = 0;
  TJetTabelle::TPosition pos;
  TJetZeilenId id;
  while (t.Naechste(pos, id)) {
    const auto w = t.Lies(id);
    EXPECT_EQ(w[1].Text(), "GST " + std::to_string(w[0].Ganz() - 1));
    ++n;
  }
  EXPECT_EQ(n, t.Zeilen());
  return n;
}

enum class TTod { ImSpeicher, NachAuslagerung };

}  // namespace

// A writer killed in its second batch (before that batch was committed) leaves the
// first batch complete: for a reader, for the index checker and for the next writer.
// Its changes were either all in memory (the file untouched) or partly written early
// under the journal (a reader and the next writer take the journal back).
TEST(JetDauer, AKilledWriterLeavesTheLastCommittedState) {
  for (TTod tod : {TTod::ImSpeicher, TTod::NachAuslagerung}) {
    SCOPED_TRACE(tod == TTod::ImSpeicher ? "im Speicher" : "nach Auslagerung");
    TempOrdner tmp;
    const std::string datei = tmp / "tod.mdb";
    {
      auto db = TJetDatenbank::Erzeuge(datei);
      db->ErzeugeTabelle(Flurstuecke());
      db->Schliesse();
    }
    const pid_t kind = fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
      auto db = TJetDatenbank::Oeffne(datei);
      Zeilen(db->TabelleOderFehler("Flur"), 0, 3000);
      db->Sichere();
      if (tod == TTod::NachAuslagerung) db->SetzeSpeichergrenze(8);
      Zeilen(db->TabelleOderFehler("Flur"), 3000, 6000);
      if (tod == TTod::NachAuslagerung && !std::filesystem::exists(TJetSeitenDatei::JournalPfad(datei))) _exit(4);
      raise(SIGKILL);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Anzahl(datei, true), 3000u);
    const TJetPruefBericht b = PruefeJetDatei(datei);
    EXPECT_TRUE(b.Ok()) << b.Text();
    EXPECT_EQ(Anzahl(datei, false), 3000u);
    EXPECT_FALSE(std::filesystem::exists(TJetSeitenDatei::JournalPfad(datei)));
    // and the file takes further rows
    {
      auto db = TJetDatenbank::Oeffne(datei);
      Zeilen(db->TabelleOderFehler("Flur"), 3000, 3100);
      db->Schliesse();
    }
    EXPECT_EQ(Anzahl(datei, true), 3100u);
    EXPECT_TRUE(PruefeJetDatei(datei).Ok());
  }
}

// Dropping the changes (a community that failed) leaves the file as at the last commit,
// also after early writes; the next writer continues from there.
TEST(JetDauer, DroppedChangesLeaveTheFileAsItWas) {
  TempOrdner tmp;
  const std::string datei = tmp / "verwerfen.mdb";
  {
    auto db = TJetDatenbank::Erzeuge(datei);
    Zeilen(db->ErzeugeTabelle(Flurstuecke()), 0, 500);
    db->Sichere();
    db->SetzeSpeichergrenze(4);
    Zeilen(db->TabelleOderFehler("Flur"), 500, 4000);
    db->Verwerfe();
  }
  EXPECT_FALSE(std::filesystem::exists(TJetSeitenDatei::JournalPfad(datei)));
  EXPECT_EQ(Anzahl(datei, true), 500u);
  EXPECT_TRUE(PruefeJetDatei(datei).Ok()) << PruefeJetDatei(datei).Text();
  TAdoVerbindung v;
  v.Oeffne(datei);
  TAdoTabelle t(v);
  t.TabellenName = "Flur";
  t.Oeffne();
  t.Anhaengen();
  t.FeldNachName("NUMMER").Setze(std::string("GST 500"));
  t.Speichere();
  EXPECT_EQ(t.FeldNachName("OBJECTID").AlsInteger(), 501);
  t.Schliesse();
  v.Schliesse();
  EXPECT_EQ(Anzahl(datei, true), 501u);
}

// A full disk (here: the file size limit of the process) during a commit: the commit
// fails with the file's name, dropping the changes leaves the file as it was, also when
// some pages had already gone into the file under the journal.
TEST(JetDauer, ACommitThatRunsOutOfSpaceLeavesTheFileAsItWas) {
  TempOrdner tmp;
  const std::string datei = tmp / "voll.mdb";
  {
    auto db = TJetDatenbank::Erzeuge(datei);
    Zeilen(db->ErzeugeTabelle(Flurstuecke()), 0, 300);
    db->Schliesse();
  }
  const std::uintmax_t groesse = std::filesystem::file_size(datei);
  const pid_t kind = fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // room for the journal of the pages that change, not for the rows to come
    const rlimit r{static_cast<rlim_t>(groesse + 64 * 4096), static_cast<rlim_t>(groesse + 64 * 4096)};
    setrlimit(RLIMIT_FSIZE, &r);
    // through the database object, dropping by hand; then through the connection,
    // whose closing drops what it could not commit
    auto db = TJetDatenbank::Oeffne(datei);
    Zeilen(db->TabelleOderFehler("Flur"), 300, 3000);
    try {
      db->Sichere();
      _exit(2);
    } catch (const EJetFehler& e) {
      if (std::string(e.what()).find(datei) == std::string::npos) _exit(3);
    }
    db->Verwerfe();
    TAdoVerbindung v;
    v.Oeffne(datei);
    Zeilen(v.Datenbank().TabelleOderFehler("Flur"), 300, 3000);
    try {
      v.Schliesse();
      _exit(4);
    } catch (const EJetFehler&) {
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2, 4: the commit succeeded, 3: the message lacks the file";
  EXPECT_EQ(std::filesystem::file_size(datei), groesse);
  EXPECT_FALSE(std::filesystem::exists(TJetSeitenDatei::JournalPfad(datei)));
  EXPECT_EQ(Anzahl(datei, true), 300u);
  EXPECT_TRUE(PruefeJetDatei(datei).Ok()) << PruefeJetDatei(datei).Text();
}
