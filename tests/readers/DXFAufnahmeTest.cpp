#include "readers/DXFAufnahme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/Fehler.h"

using namespace parzella;

namespace {

struct Protokoll : TDXFPuffer {
  std::vector<std::string> aufrufe;
  void PufferLeeren() override { aufrufe.push_back("Leeren"); }
  void PufferZeile(const std::string& c, const std::string& w) override { aufrufe.push_back("Zeile " + c + "|" + w); }
  void TagErgaenzen(const std::string& t) override { aufrufe.push_back("Ergaenzen " + t); }
  void TagSetzen(std::int32_t a, std::int32_t b, const std::string& ta, const std::string& tb) override {
    aufrufe.push_back("Setzen " + std::to_string(a) + " " + std::to_string(b) + " " + ta + "|" + tb);
  }
  void PufferSchreiben(const std::string& kg, const std::string& l) override {
    aufrufe.push_back("Schreiben " + kg + "|" + l);
  }
};

// Entities as the reader copies them, several megabytes of them (so several blocks),
// with empty texts, bytes of every value and one value larger than a block.
void Elemente(TDXFPuffer& z) {
  std::mt19937 rng(3);
  for (int e = 0; e < 60000; ++e) {
    z.PufferLeeren();
    z.PufferZeile("  0", "INSERT");
    z.PufferZeile("  8", e % 7 ? "GN" : "");
    for (int i = 0; i < 4; ++i) z.PufferZeile(" 10", std::to_string(rng() % 1000000) + "." + std::to_string(rng() % 1000));
    if (e % 5 == 0) z.TagSetzen(1, -1, "G", std::string(1, static_cast<char>(rng() % 256)));
    if (e % 11 == 0) z.TagErgaenzen("T" + std::to_string(e));
    if (e == 30000) z.PufferZeile("  1", std::string(3u << 20, 'x'));
    z.PufferSchreiben("14168", "GN");
  }
}

}  // namespace

TEST(DXFAufnahme, PlaysBackEveryCallInOrder) {
  Protokoll direkt;
  Elemente(direkt);
  TDXFAufnahme a;
  EXPECT_TRUE(a.Leer());
  Elemente(a);
  EXPECT_FALSE(a.Leer());
  TDXFAufnahme einheit;
  Elemente(einheit);
  Protokoll gespielt;
  a.SpieleAb(gespielt);
  EXPECT_EQ(gespielt.aufrufe, direkt.aufrufe);
  // Played back, the recording is empty.
  EXPECT_TRUE(a.Leer());
  Protokoll nochmal;
  a.SpieleAb(nochmal);
  EXPECT_TRUE(nochmal.aufrufe.empty());

  // Complete and moved with its unit, it plays the same.
  TDXFAufnahme bewegt = std::move(einheit);
  bewegt.Abschliessen();
  Protokoll p;
  bewegt.SpieleAb(p);
  ASSERT_EQ(p.aufrufe, direkt.aufrufe);

  Elemente(bewegt);
  bewegt.Leere();
  EXPECT_TRUE(bewegt.Leer());
  Protokoll leer;
  bewegt.SpieleAb(leer);
  EXPECT_TRUE(leer.aufrufe.empty());
}

TEST(DXFAufnahme, PassingThroughKeepsNothing) {
  Protokoll ziel;
  TDXFAufnahme a;
  a.Durchreichen(&ziel);
  a.PufferLeeren();
  a.PufferZeile("  0", "TEXT");
  a.TagSetzen(1, 2, "A", "B");
  a.TagErgaenzen("C");
  a.PufferSchreiben("14168", "T");
  EXPECT_TRUE(a.Leer());
  EXPECT_EQ(ziel.aufrufe, (std::vector<std::string>{"Leeren", "Zeile   0|TEXT", "Setzen 1 2 A|B", "Ergaenzen C",
                                                    "Schreiben 14168|T"}));
}

// The compressed blocks wait in the temporary folder: a folder that cannot take them
// stops the recording with an error that names it, instead of losing entities.
TEST(DXFAufnahme, AnUnusableTemporaryFolderIsAnError) {
  const char* alt = std::getenv("TMPDIR");
  const std::optional<std::string> vorher = alt ? std::optional<std::string>(alt) : std::nullopt;
  ::setenv("TMPDIR", "/nonexistent/parzella-aufnahme", 1);
  std::string meldung;
  try {
    TDXFAufnahme a;
    Elemente(a);
  } catch (const EFehler& e) {
    meldung = e.what();
  }
  if (vorher)
    ::setenv("TMPDIR", vorher->c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_NE(meldung.find("/nonexistent/parzella-aufnahme"), std::string::npos) << meldung;
}
