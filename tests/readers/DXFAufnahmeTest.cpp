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
  void SchreibeBlock(const std::string& kg, const std::string& l, std::string_view b) override {
    aufrufe.push_back("Block " + kg + "|" + l + "|" + std::string(b));
  }
};

// Encoded entities as a worker's buffer hands them over, several megabytes of them (so
// several compressed pieces), with empty texts, bytes of every value and one block
// larger than a piece.
void Elemente(TDXFBlockZiel& z) {
  std::mt19937 rng(3);
  for (int e = 0; e < 60000; ++e) {
    std::string block = "  0\r\nINSERT\r\n  8\r\nGN\r\n";
    for (int i = 0; i < 4; ++i) block += " 10\r\n" + std::to_string(rng() % 1000000) + "." + std::to_string(rng() % 1000) + "\r\n";
    if (e % 5 == 0) block += std::string(1, static_cast<char>(rng() % 256));
    if (e == 30000) block += std::string(3u << 20, 'x');
    z.SchreibeBlock(e % 13 ? "14168" : "", e % 7 ? "GN" : "", e % 17 ? block : "");
  }
}

}  // namespace

TEST(DXFAufnahme, PlaysBackEveryBlockInOrder) {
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

TEST(DXFAufnahme, TheSwitchFeedsWhatItIsSetTo) {
  Protokoll ziel;
  TDXFWeiche w;
  auto rufe = [&] {
    w.PufferLeeren();
    w.PufferZeile("  0", "TEXT");
    w.TagSetzen(1, 2, "A", "B");
    w.TagErgaenzen("C");
    w.PufferSchreiben("14168", "T");
  };
  rufe();
  w.Setze(&ziel);
  rufe();
  w.Setze(nullptr);
  rufe();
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
