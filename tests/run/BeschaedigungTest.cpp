// Damaged deliveries, run as a user runs them: a good run first, then the same run over
// a damaged copy into the same output folder. Whatever the damage, the run must fail
// (exit status not 0, no "(fehlerfrei)" protocol), say which file is damaged, leave the
// drawings of the good run as they were, and end in good time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "TestHilfen.h"

namespace fs = std::filesystem;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::TempOrdner;

namespace {

const std::string kBasis = std::string(PARZELLA_TEST_DATA) + "/dkm/basis";

struct Lauf {
  int status;
  std::string ausgabe;  // standard output and standard error
};

// Runs the script with parameters 1 = a tag for the log name, 2 = delivery folder,
// 3 = output folder, 4 = protocol; a run that takes longer than two minutes counts as
// hung.
Lauf Starte(const TempOrdner& t, const std::string& lieferung, const std::string& protokoll) {
  const std::string cmd = "cd '" + t.Pfad().string() + "' && PARZELLA_REGISTRY='" + (t / "registry.ini") +
                          "' timeout 120 '" PARZELLA_BIN_DIR "/parzella-cli' lauf.txt _x '" + lieferung + "' '" +
                          (t / "aus") + "' '" + protokoll + "' >ausgabe.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, LeseDatei(t / "ausgabe.txt")};
}

std::map<std::string, std::string> Zeichnungen(const fs::path& Ordner) {
  std::map<std::string, std::string> r;
  if (!fs::exists(Ordner)) return r;
  for (const auto& e : fs::directory_iterator(Ordner))
    if (e.path().filename().string() != ".parzella.lock") r[e.path().filename().string()] = LeseDatei(e.path().string());
  return r;
}

std::string Ersetze(std::string Text, const std::string& Alt, const std::string& Neu, int Vorkommen = 1) {
  std::size_t pos = 0;
  for (int i = 0; i < Vorkommen; ++i) {
    pos = Text.find(Alt, i == 0 ? 0 : pos + 1);
    if (pos == std::string::npos) ADD_FAILURE() << "nicht gefunden: " << Alt;
  }
  return Text.replace(pos, Alt.size(), Neu);
}

// The easting of the first boundary vertex.
std::string SetzeKoordinate(const std::string& Text, const std::string& Wert) {
  std::size_t pos = Text.find("\r\nVERTEX\r\n", Text.find("ENTITIES"));
  if (pos != std::string::npos) pos = Text.find("\r\n 10\r\n", pos);
  if (pos == std::string::npos) {
    ADD_FAILURE() << "no vertex";
    return Text;
  }
  pos += 7;
  const std::size_t ende = Text.find("\r\n", pos);
  return Text.substr(0, pos) + Wert + Text.substr(ende);
}

struct Fall {
  const char* name;
  const char* art;    // "KG", "MBL" or "SHP"
  const char* datei;  // the file that is damaged, relative to the delivery
  std::function<std::string(const std::string&)> beschaedige;  // nullptr: the file is removed
};

const char* const kSkriptKG =
    "MODUS\tDXF_KG\r\nPFAD\t%2/KG\r\nKGANALYSE\r\nDXFPFAD\t%3\r\nTOPO\tDXF\r\nPROTOKOLL\t%4\r\n";
const char* const kSkriptMBL = "MODUS\tDXF\r\nPFAD\t%2/MBL\r\nKGANALYSE\r\nDXFPFAD\t%3\r\nTOPO\tDXF\r\nPROTOKOLL\t%4\r\n";
const char* const kSkriptSHP = "MODUS\tSHAPE\r\nPFAD\t%2/SHP\r\nKGANALYSE\r\nDXFPFAD\t%3\r\nTOPO\tDXF\r\nPROTOKOLL\t%4\r\n";

std::string Abschneiden(const std::string& t, double Anteil) {
  return t.substr(0, static_cast<std::size_t>(static_cast<double>(t.size()) * Anteil));
}

}  // namespace

TEST(Beschaedigung, DamagedDeliveriesFailLoudlyAndKeepEarlierOutput) {
  const std::vector<Fall> faelle = {
      {"KG cut at 10%", "KG", "KG/14168.dxf", [](const std::string& t) { return Abschneiden(t, 0.10); }},
      {"KG cut at 50%", "KG", "KG/14168.dxf", [](const std::string& t) { return Abschneiden(t, 0.50); }},
      {"KG cut mid-line", "KG", "KG/14168.dxf", [](const std::string& t) { return t.substr(0, t.find("\r\n", t.size() / 3) - 2); }},
      {"KG cut before EOF", "KG", "KG/14168.dxf", [](const std::string& t) { return t.substr(0, t.rfind("EOF")); }},
      {"KG bad group code", "KG", "KG/14168.dxf", [](const std::string& t) { return Ersetze(t, "\r\n 20\r\n", "\r\n2O\r\n", 50); }},
      {"KG coordinate abc", "KG", "KG/14168.dxf", [](const std::string& t) { return SetzeKoordinate(t, "abc"); }},
      {"KG coordinate nan", "KG", "KG/14168.dxf", [](const std::string& t) { return SetzeKoordinate(t, "nan"); }},
      {"KG coordinate inf", "KG", "KG/14168.dxf", [](const std::string& t) { return SetzeKoordinate(t, "inf"); }},
      {"KG coordinate 1e308", "KG", "KG/14168.dxf", [](const std::string& t) { return SetzeKoordinate(t, "1e308"); }},
      {"KG empty", "KG", "KG/14168.dxf", [](const std::string&) { return std::string(); }},
      {"KG binary", "KG", "KG/14168.dxf",
       [](const std::string&) {
         std::string b;
         for (int i = 0; i < 4096; ++i) b += static_cast<char>((i * 7919) & 0xFF);
         return b;
       }},
      {"sheet cut at 50%", "MBL", "MBL/G6936614.DXF", [](const std::string& t) { return Abschneiden(t, 0.50); }},
      {"sheet bad group code", "MBL", "MBL/G6936614.DXF",
       [](const std::string& t) { return Ersetze(t, "\r\n 20\r\n", "\r\nx\r\n", 30); }},
      {"sheet coordinate 1e308", "MBL", "MBL/G6936614.DXF", [](const std::string& t) { return SetzeKoordinate(t, "1e308"); }},
      {"shapefile cut", "SHP", "SHP/14168NSL_V2.shp", [](const std::string& t) { return Abschneiden(t, 0.6); }},
      {"dBASE table missing", "SHP", "SHP/14168GNR_V2.dbf", nullptr},
      {"dBASE table cut", "SHP", "SHP/14168NSY_V2.dbf", [](const std::string& t) { return Abschneiden(t, 0.3); }},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner t;
    const std::string art = f.art;
    fs::create_directories(t / ("lieferung/" + art));
    fs::copy(kBasis + "/" + art, t / ("lieferung/" + art), fs::copy_options::recursive);
    SchreibeDatei(t / "lauf.txt", art == "KG" ? kSkriptKG : art == "MBL" ? kSkriptMBL : kSkriptSHP);

    // The good run: its drawings are what a failed run must leave alone.
    const Lauf gut = Starte(t, t / "lieferung", t / "gut.txt");
    const auto vorher = Zeichnungen(t / "aus");
    if (gut.status != 0 || !fs::exists(t / "gut(fehlerfrei).txt") || vorher.empty()) {
      ADD_FAILURE() << "the good run failed: " << gut.ausgabe;
      continue;
    }

    const std::string ziel = t / ("lieferung/" + std::string(f.datei));
    if (f.beschaedige)
      SchreibeDatei(ziel, f.beschaedige(LeseDatei(ziel)));
    else
      fs::remove(ziel);
    const Lauf schlecht = Starte(t, t / "lieferung", t / "schlecht.txt");

    EXPECT_NE(schlecht.status, 0) << schlecht.ausgabe;
    EXPECT_NE(schlecht.status, 124) << "hung: " << schlecht.ausgabe;
    EXPECT_FALSE(fs::exists(t / "schlecht(fehlerfrei).txt"));
    // The error on standard error names the damaged file.
    const std::size_t fehler = schlecht.ausgabe.find("parzella-cli:");
    EXPECT_TRUE(fehler != std::string::npos &&
                schlecht.ausgabe.find(fs::path(f.datei).filename().string(), fehler) != std::string::npos)
        << schlecht.ausgabe;
    // Files of communities that were written anew are whole; the damaged community's
    // files are those of the good run; no temporary file is left.
    const auto nachher = Zeichnungen(t / "aus");
    for (const auto& [name, inhalt] : vorher) {
      EXPECT_TRUE(nachher.count(name) && nachher.at(name) == inhalt) << name << " changed or removed";
    }
    for (const auto& [name, inhalt] : nachher) EXPECT_TRUE(vorher.count(name)) << "new file " << name;
  }
}
