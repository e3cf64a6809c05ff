// Stand-ins for the stages, targets and dialogs of a run: they record what the run
// driver asked of them and fail where a test tells them to.
#pragma once

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "TestHilfen.h"
#include "core/Fehler.h"
#include "run/HauptModell.h"
#include "run/KGAnalyse.h"
#include "topology/CodeTabellen.h"
#include "topology/TopologieStufen.h"

namespace testhilfen {

struct FakeStufen : parzella::TStufen {
  std::vector<std::string>* aufrufe;
  parzella::THauptModell* modell = nullptr;
  std::set<std::string> gstFehler, gdbFehler, programmFehler;
  std::vector<std::string> zaehlerStaende;
  int parzellenJeKG = 0;

  explicit FakeStufen(std::vector<std::string>* a) : aufrufe(a) {}
  bool GDBVerfuegbar() const override { return true; }
  std::set<std::string> eingabeFehler;
  void LadeKG(const std::string& kg, parzella::TFormat) override {
    aufrufe->push_back("LadeKG " + kg);
    if (modell) zaehlerStaende.push_back(modell->Zaehlertext);
    if (programmFehler.count(kg)) throw parzella::EFehler("Datei G" + kg + ".DXF ist kaputt");
    if (eingabeFehler.count(kg)) throw parzella::EEingabeFehler(kg + ".dxf, Zeile 7: abgeschnitten");
  }
  void LadeDatei(const std::string& pfad, parzella::TFormat) override { aufrufe->push_back("LadeDatei " + pfad); }
  bool BildeGST(const parzella::TStufenKontext& k) override { return !gstFehler.count(k.Einheit); }
  bool GleicheGDBGrundstueckeAb(const parzella::TStufenKontext& k) override { return !gdbFehler.count(k.Einheit); }
  void FreigebenStruktur() override { aufrufe->push_back("FreigebenStruktur"); }
  void ZaehleEinheit(parzella::THauptModell& m) override { m.IDs.GF_ID += parzellenJeKG; }
};

struct FakeZiel : parzella::TZielSchreiber {
  std::string name;
  std::vector<std::string>* aufrufe;
  FakeZiel(std::string n, std::vector<std::string>* a) : name(std::move(n)), aufrufe(a) {}
  void SchreibeEinheit(const std::string& e) override { aufrufe->push_back(name + " " + e); }
  void SchliesseLauf() override { aufrufe->push_back(name + " Ende"); }
  void Abbruch() override { aufrufe->push_back(name + " Abbruch"); }
};

struct FakeDialoge : parzella::TDialoge {
  std::deque<std::string> dateien;  // answers of the file dialogs, in order
  parzella::TAntwort antwort = parzella::TAntwort::Ja;
  std::vector<std::string> titel, fehler;
  std::optional<std::string> DateiSpeichern(const std::string& t, const std::string&, const std::string&) override {
    titel.push_back(t);
    if (dateien.empty()) return std::nullopt;
    auto d = dateien.front();
    dateien.pop_front();
    return d;
  }
  std::optional<std::string> DateiOeffnen(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> WaehleOrdner(const std::string&) override { return std::nullopt; }
  parzella::TAntwort Frage(const std::string& t) override {
    titel.push_back(t);
    return antwort;
  }
  void Warnung(const std::string& t) override { fehler.push_back(t); }
  void Fehler(const std::string& t) override { fehler.push_back(t); }
};

// A model over a temporary program folder with an empty conversion table.
struct ModellUmgebung {
  TempOrdner ordner;
  FakeDialoge dialoge;
  std::vector<std::string> aufrufe;
  std::unique_ptr<parzella::THauptModell> m;
  FakeStufen* stufen = nullptr;

  ModellUmgebung() {
    SchreibeDatei(ordner / "TEXTKONVERTIERUNG.TAB", "Rem leer\r\n");
    parzella::TEinstellungen e;
    e.TextTab = ordner / "TEXTKONVERTIERUNG.TAB";
    m = std::make_unique<parzella::THauptModell>(ordner.Pfad().string(), e, dialoge);
    auto s = std::make_unique<FakeStufen>(&aufrufe);
    s->modell = m.get();
    stufen = s.get();
    m->SetzeStufen(std::move(s));
  }
  std::vector<std::string> Protokoll() const { return m->Protokoll.Zeilen(); }
};

// The real stages over the build's program folder, with the drawing of one community
// damaged when the run reads it, and one target: what a target keeps when a later
// community of the run cannot be read.
struct KaputteStufen : parzella::TTopologieStufen {
  using parzella::TTopologieStufen::TTopologieStufen;
  std::string kaputt;
  void LadeKG(const std::string& KG, parzella::TFormat Format) override {
    if (KG == kaputt) throw parzella::EEingabeFehler(KG + ".dxf, Zeile 7: abgeschnitten");
    parzella::TTopologieStufen::LadeKG(KG, Format);
  }
};

struct LaufMitKaputterKG {
  FakeDialoge dialoge;
  std::unique_ptr<parzella::THauptModell> m;
  KaputteStufen* stufen = nullptr;

  // LaufMitKaputterKG l(TZiel::X, std::type_identity<TXSchreiber>{}); the settings are
  // their defaults.
  template <class Schreiber>
  LaufMitKaputterKG(parzella::TZiel Ziel, std::type_identity<Schreiber>) {
    parzella::TEinstellungen e;
    for (const auto& k : parzella::EinstellungsSchluessel()) parzella::SetzeEinstellung(e, k, k.Vorgabe);
    e.TextTab = PARZELLA_BIN_DIR "/TEXTKONVERTIERUNG.TAB";
    // The damage sits in these stages' reading; workers would read with their own.
    e.Threads = 1;
    m = std::make_unique<parzella::THauptModell>(PARZELLA_BIN_DIR, e, dialoge);
    auto codes = std::make_unique<parzella::TCodeTabellen>();
    codes->Lade(m->ExePfad);
    m->SetzeCodeTabellen(std::move(codes));
    auto s = std::make_unique<KaputteStufen>(*m);
    auto a = std::make_unique<parzella::TBlattLieferungsAnalyse>();
    s->SetzeBlattAnalyse(&a->Blatt());
    stufen = s.get();
    m->SetzeZiel(Ziel, std::make_unique<Schreiber>(*m, *s));
    m->SetzeStufen(std::move(s));
    m->SetzeAnalyse(std::move(a));
    m->Ziele[static_cast<std::size_t>(Ziel)] = true;
  }
  LaufMitKaputterKG(const LaufMitKaputterKG&) = delete;
  LaufMitKaputterKG& operator=(const LaufMitKaputterKG&) = delete;
};

}  // namespace testhilfen
