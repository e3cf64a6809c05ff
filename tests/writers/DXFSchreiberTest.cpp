#include "writers/dxf/DXFSchreiber.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "RunFakes.h"
#include "core/Fehler.h"
#include "readers/DXFAufnahme.h"
#include "topology/Flaechenbildung.h"
#include "topology/TopologieStufen.h"

using namespace parzella;
using testhilfen::LeseDatei;
using testhilfen::SchreibeDatei;
using testhilfen::Zeilen;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Schreiber {
  testhilfen::ModellUmgebung u;
  TTopologieStufen stufen{*u.m};
  TDXFSchreiber w{*u.m, stufen};

  explicit Schreiber(bool teilen = false, bool fehlerDat = false) {
    SchreibeDatei(u.ordner / "DKM_Header.DXF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n");
    SchreibeDatei(u.ordner / "DXFLayer.TAB", "Rem Test\r\nNS\t0 1\r\nGG\t1 0\r\n");
    u.m->E.DXFLayerTab = u.ordner / "DXFLayer.TAB";
    u.m->E.DXFTeilen = teilen;
    u.m->E.DXFFehlerDat = fehlerDat;
    u.m->DXFOrdner = u.ordner / "aus/";
    std::filesystem::create_directories(u.ordner / "aus");
    w.Oeffne();
    w.BeginneEinheit("14168", true);
  }
  // An INSERT with one attribute, as the reader buffers it.
  void Insert(const std::string& tag, const std::string& layer = "GP") { Insert(w, tag, layer); }
  static void Insert(TDXFSchreiber& w, const std::string& tag, const std::string& layer = "GP") {
    w.PufferLeeren();
    for (auto [c, v] : std::vector<std::pair<std::string, std::string>>{
             {"  0", "INSERT"}, {"  8", layer}, {"  2", "FIG020"}, {" 66", "1"}, {"330", "1F"}, {"  0", "ATTRIB"},
             {"  8", layer}, {"  1", "17"}, {"  2", tag}, {"  0", "SEQEND"}, {"  8", layer}})
      w.PufferZeile(c, v);
  }
  std::string Datei(int teil = 0) {
    w.BeendeEinheit();
    return LeseDatei(u.ordner / ("aus/14168" + std::string(teil == 0 ? ".DXF" : teil == 1 ? "_1.DXF" : "_2.DXF")));
  }
  // The names in the output folder, hidden ones (temporary files) included.
  std::set<std::string> Ausgabe() const {
    std::set<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(u.ordner / "aus")) namen.insert(e.path().filename());
    return namen;
  }
};

void Linie(TStruktur& s, const char* layer, std::initializer_list<std::pair<double, double>> punkte) {
  bool neu = true;
  for (auto [r, h] : punkte) {
    s.NeuerLinienpunkt(0, neu, layer, r, h);
    neu = false;
  }
}

std::size_t Anzahl(const std::string& Text, const std::string& Teil) {
  std::size_t n = 0;
  for (std::size_t p = Text.find(Teil); p != std::string::npos; p = Text.find(Teil, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(DXFSchreiber, TagCompletionKeepsTheOriginalTagInACopy) {
  for (bool tag : {true, false}) {
    Schreiber s;
    s.u.m->E.DXFTag = tag;
    s.Insert("X");
    s.w.TagErgaenzen("PNUM");
    s.w.PufferSchreiben("14168", "GP");
    const std::string d = s.Datei();
    EXPECT_THAT(d, Not(HasSubstr("330"))) << "group 330 is never written";
    const std::string erstes = tag ? "PNUM" : "X";
    EXPECT_THAT(d, HasSubstr("  0\r\nATTRIB\r\n  8\r\nGP\r\n  1\r\n17\r\n  2\r\n" + erstes + "\r\n"
                             "  0\r\nATTRIB\r\n  8\r\nATT1_TAG\r\n  1\r\nX\r\n  2\r\nATT1_TAG\r\n  0\r\nSEQEND\r\n"));
    EXPECT_THAT(d, HasSubstr("  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
  }
}

TEST(DXFSchreiber, TagSettingCountsTheAttributes) {
  Schreiber s;
  s.Insert("X");
  s.w.TagSetzen(1, -1, "G", "");
  s.w.PufferSchreiben("14168", "GN");
  EXPECT_THAT(s.Datei(), HasSubstr("  1\r\n17\r\n  2\r\nG\r\n"));
}

// An INSERT may carry any number of attributes; the entity is written whole, with the
// copy of its first attribute before SEQEND.
TEST(DXFSchreiber, AnInsertWithManyAttributesIsWrittenWhole) {
  Schreiber s;
  s.w.PufferLeeren();
  for (auto [c, v] : std::vector<std::pair<std::string, std::string>>{
           {"  0", "INSERT"}, {"  8", "GP"}, {"  2", "FIG020"}, {" 66", "1"}})
    s.w.PufferZeile(c, v);
  for (int i = 1; i <= 150; ++i)
    for (auto [c, v] : std::vector<std::pair<std::string, std::string>>{
             {"  0", "ATTRIB"}, {"  8", "GP"}, {"  1", std::to_string(i)}, {"  2", "T" + std::to_string(i)}})
      s.w.PufferZeile(c, v);
  s.w.PufferZeile("  0", "SEQEND");
  s.w.PufferZeile("  8", "GP");
  s.w.TagErgaenzen("PNUM");
  s.w.PufferSchreiben("14168", "GP");
  const std::string d = s.Datei();
  EXPECT_EQ(Anzahl(d, "  0\r\nATTRIB\r\n"), 151u);
  EXPECT_THAT(d, HasSubstr("  1\r\n1\r\n  2\r\nPNUM\r\n"));  // the first attribute takes the tag
  EXPECT_THAT(d, HasSubstr("  1\r\n150\r\n  2\r\nT150\r\n  0\r\nATTRIB\r\n  8\r\nATT1_TAG\r\n  1\r\nT1\r\n"
                           "  2\r\nATT1_TAG\r\n  0\r\nSEQEND\r\n"));
}

// Tags that change the length of their lines, characters beyond ASCII and a value cut
// to 150 characters: the entity comes out the same whether the writer gets it from the
// reader or from a worker's buffer through a recording.
TEST(DXFSchreiber, AnEntityComesOutTheSameDirectlyAndRecorded) {
  std::string lang;
  for (int i = 0; i < 200; ++i) lang += "ä";
  auto element = [&lang](TDXFPuffer& p) {
    p.PufferLeeren();
    for (auto [c, v] : std::vector<std::pair<std::string, std::string>>{
             {"  0", "INSERT"}, {"  8", "GP"}, {"  2", "FIG020"}, {" 66", "1"}, {"330", "1F"},
             {"  0", "ATTRIB"}, {"  8", "GP"}, {"  1", "Grüß"}, {"  2", "X"},
             {"  0", "ATTRIB"}, {"  8", "GP"}, {"  1", lang}, {"  2", "Y"},
             {"  0", "SEQEND"}, {"  8", "GP"}})
      p.PufferZeile(c, v);
    p.TagSetzen(1, 2, "Gänge", "U");
    p.TagErgaenzen("PNUM");
    p.PufferSchreiben("14168", "GP");
  };
  const std::string erwartet = "  0\r\nINSERT\r\n  8\r\nGP\r\n  2\r\nFIG020\r\n 66\r\n1\r\n"
                               "  0\r\nATTRIB\r\n  8\r\nGP\r\n  1\r\nGr\xFC\xDF\r\n  2\r\nPNUM\r\n"
                               "  0\r\nATTRIB\r\n  8\r\nGP\r\n  1\r\n" + std::string(150, '\xE4') + "\r\n  2\r\nU\r\n"
                               "  0\r\nATTRIB\r\n  8\r\nATT1_TAG\r\n  1\r\nG\xE4nge\r\n  2\r\nATT1_TAG\r\n"
                               "  0\r\nSEQEND\r\n  8\r\nGP\r\n";
  Schreiber direkt;
  element(direkt.w);
  EXPECT_THAT(direkt.Datei(), HasSubstr(erwartet));

  Schreiber aufgenommen;
  TDXFAufnahme aufnahme;
  element(*aufgenommen.w.Vorbereiter(aufnahme));
  aufnahme.Abschliessen();
  aufnahme.SpieleAb(aufgenommen.w);
  EXPECT_THAT(aufgenommen.Datei(), HasSubstr(erwartet));
}

TEST(DXFSchreiber, SplitByLayer) {
  Schreiber s(true);
  s.Insert("PNUM", "NS");
  s.w.PufferSchreiben("14168", "NS");
  s.Insert("PNUM", "XX");
  s.w.PufferSchreiben("14168", "XX");
  s.w.BeendeEinheit();
  const std::string eins = LeseDatei(s.u.ordner / "aus/14168_1.DXF");
  const std::string zwei = LeseDatei(s.u.ordner / "aus/14168_2.DXF");
  EXPECT_THAT(eins, Not(HasSubstr("  8\r\nNS\r\n")));
  EXPECT_THAT(eins, HasSubstr("  8\r\nXX\r\n"));
  EXPECT_THAT(zwei, HasSubstr("  8\r\nNS\r\n"));
  EXPECT_THAT(zwei, Not(HasSubstr("  8\r\nXX\r\n")));
}

// A unit that fails after BeginneEinheit leaves the drawings of the previous run as they
// were, byte for byte, also a neighbour's drawing it had added to, takes none of its
// error lines into "FEHLER.TXT", and leaves no temporary file, however the failure
// reaches the writer.
TEST(DXFSchreiber, AFailedUnitLeavesTheEarlierDrawingsAsTheyWere) {
  enum class Ende { Abbruch, NaechsteEinheit, LaufEnde, Zerstoert };
  const char* namen[] = {"Abbruch", "NaechsteEinheit", "LaufEnde", "Zerstoert"};
  for (Ende ende : {Ende::Abbruch, Ende::NaechsteEinheit, Ende::LaufEnde, Ende::Zerstoert}) {
    SCOPED_TRACE(namen[static_cast<int>(ende)]);
    Schreiber s(false, true);
    s.u.m->Format = TFormat::DXFStiMBL;
    // A parcel without number: one error line -120 per unit that writes it.
    auto einheit = [&](TDXFSchreiber& w) {
      s.stufen.ErzeugeStruktur("14168");
      Linie(*s.stufen.Struktur(), "GG", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
      BildeGST(*s.stufen.Struktur(), true, false);
      w.SchreibeEinheit("14168");
    };
    // The good run.
    s.Insert("PNUM");
    s.w.PufferSchreiben("14168", "GP");
    einheit(s.w);
    s.w.BeendeEinheit();
    s.w.BeginneEinheit("14170", false);
    s.w.BeendeEinheit();
    s.w.SchliesseLauf();
    const std::string eigene = LeseDatei(s.u.ordner / "aus/14168.DXF");
    const std::string nachbar = LeseDatei(s.u.ordner / "aus/14170.DXF");
    const std::string fehler = LeseDatei(s.u.ordner / "aus/FEHLER.TXT");
    ASSERT_EQ(Anzahl(fehler, "-120\t"), 1u);
    const std::set<std::string> vorher = s.Ausgabe();

    // The next run: community 14168 fails after its entities, a neighbour's entity and
    // its topology were written.
    auto w = std::make_unique<TDXFSchreiber>(*s.u.m, s.stufen);
    w->Oeffne();
    w->BeginneEinheit("14168", false);
    Schreiber::Insert(*w, "NEU");
    w->PufferSchreiben("14168", "GP");
    w->PufferSchreiben("14170", "GP");
    einheit(*w);
    switch (ende) {
      case Ende::Abbruch:
        w->Abbruch();
        w->SchliesseLauf();
        break;
      case Ende::NaechsteEinheit:
        w->BeginneEinheit("14171", false);
        w->BeendeEinheit();
        w->SchliesseLauf();
        break;
      case Ende::LaufEnde:
        w->SchliesseLauf();
        break;
      case Ende::Zerstoert:
        break;
    }
    w.reset();
    std::set<std::string> nachher = s.Ausgabe();
    if (ende == Ende::NaechsteEinheit) EXPECT_EQ(nachher.erase("14171.DXF"), 1u);
    EXPECT_EQ(nachher, vorher);
    EXPECT_EQ(LeseDatei(s.u.ordner / "aus/14168.DXF"), eigene);
    EXPECT_EQ(LeseDatei(s.u.ordner / "aus/14170.DXF"), nachbar);
    // A completed run rewrites the error list without the failed unit's lines; a run
    // that never completed leaves the earlier list.
    EXPECT_EQ(Anzahl(LeseDatei(s.u.ordner / "aus/FEHLER.TXT"), "-120\t"), ende == Ende::Zerstoert ? 1u : 0u);
  }
}

// Error markers follow their ring for parcels and land-use areas and precede it for the
// community; faulty political-community rings are error lines at the end of the run.
TEST(DXFSchreiber, ErrorMarkersAndPoliticalCommunityFaults) {
  Schreiber s(false, true);
  s.stufen.ErzeugeStruktur("14168");
  s.stufen.ErzeugeLaufStruktur();
  TStruktur& t = *s.stufen.Struktur();
  // An open boundary line inside the square: a faulty ring for every kind of area.
  Linie(t, "PG", {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  Linie(t, "PG", {{50, 0}, {50, 60}});
  ASSERT_TRUE(BildeKG(t, true, false));
  ASSERT_TRUE(BildeGST(t, true, false));
  ASSERT_TRUE(BildeNF(t, true, false));
  TKGStruktur& lauf = *s.stufen.LaufStruktur();
  KopiereKG(t, lauf, 34);
  ASSERT_TRUE(BildePG(lauf, true));
  s.w.SchreibeEinheit("14168");
  const std::string d = s.Datei();
  for (const std::string layer : {"GG_FEHLER", "NG_FEHLER"}) {
    const std::size_t ring = d.find("  0\r\nSEQEND\r\n  8\r\n" + layer + "\r\n");
    const std::size_t symbol = d.find("  0\r\nINSERT\r\n  8\r\n" + layer + "\r\n");
    ASSERT_NE(ring, std::string::npos) << layer;
    ASSERT_NE(symbol, std::string::npos) << layer;
    EXPECT_LT(ring, symbol) << layer;
  }
  const std::size_t kgRing = d.find("  0\r\nPOLYLINE\r\n  8\r\nKG_FEHLER\r\n");
  const std::size_t kgSymbol = d.find("  0\r\nINSERT\r\n  8\r\nKG_FEHLER\r\n");
  ASSERT_NE(kgRing, std::string::npos);
  EXPECT_LT(kgSymbol, kgRing);

  s.w.SchliesseLauf();
  std::set<std::int32_t> nummern;
  for (const std::string& z : Zeilen(LeseDatei(s.u.ordner / "aus/FEHLER.TXT"))) nummern.insert(std::stoi(z));
  std::int32_t pg = 0;
  for (std::int32_t n : nummern) pg += n <= -510 && n >= -512;
  EXPECT_GE(pg, 1) << "no political-community fault line";
  EXPECT_EQ(nummern.count(-610), 0u);
  EXPECT_THAT(d, Not(HasSubstr("PG_FEHLER")));
}
