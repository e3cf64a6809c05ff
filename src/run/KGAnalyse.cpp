#include "run/KGAnalyse.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "run/HauptModell.h"

namespace parzella {

namespace {

constexpr const char* kSterne = "***************************";

std::int32_t Meridian(const std::string& Text) { return IstInteger(Text) ? StrToInt(Text) : 0; }

// Reads the sheet files of a scan ahead on threads of its own, while the scan takes the
// ones read into the analysis in the order of the list. Reading a file is most of the
// work, taking it in little. At most twice as many files as threads wait read; with one
// thread each file is read when it is asked for.
class TBlattVorleser {
 public:
  TBlattVorleser(const std::vector<std::string>& Dateien, const TBlattLeseArt& Art, std::int32_t Threads)
      : dateien_(Dateien), art_(Art) {
    const std::size_t n = Threads > 1 ? std::min<std::size_t>(static_cast<std::size_t>(Threads), dateien_.size()) : 0;
    fertig_.resize(2 * n);
    // A thread the system refuses is not needed: the others read all files, and with
    // none each file is read when it is asked for.
    try {
      for (std::size_t t = 0; t < n; ++t) threads_.emplace_back([this] { Lies(); });
    } catch (const std::system_error&) {
    }
  }
  ~TBlattVorleser() {
    {
      std::lock_guard<std::mutex> l(sperre_);
      ende_ = true;
    }
    signal_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  TBlattVorleser(const TBlattVorleser&) = delete;
  TBlattVorleser& operator=(const TBlattVorleser&) = delete;

  // File i, read; the files are asked for in order, each once.
  TGelesenesBlatt Hole(std::size_t i) {
    if (threads_.empty()) return TBlattAnalyse::LiesBlatt(dateien_[i], art_);
    std::unique_lock<std::mutex> l(sperre_);
    auto& platz = fertig_[i % fertig_.size()];
    signal_.wait(l, [&] { return platz.has_value(); });
    TGelesenesBlatt b = std::move(*platz);
    platz.reset();
    geholt_ = i + 1;
    l.unlock();
    signal_.notify_all();
    return b;
  }

 private:
  void Lies() {
    while (true) {
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> l(sperre_);
        signal_.wait(l, [&] { return ende_ || naechste_ >= dateien_.size() || naechste_ < geholt_ + fertig_.size(); });
        if (ende_ || naechste_ >= dateien_.size()) return;
        i = naechste_++;
      }
      TGelesenesBlatt b = TBlattAnalyse::LiesBlatt(dateien_[i], art_);
      {
        std::lock_guard<std::mutex> l(sperre_);
        fertig_[i % fertig_.size()] = std::move(b);
      }
      signal_.notify_all();
    }
  }

  const std::vector<std::string>& dateien_;
  const TBlattLeseArt art_;
  std::mutex sperre_;
  std::condition_variable signal_;
  // The files read and waiting: file i in place i modulo the size. Files are read only
  // this far ahead of the ones taken, so no two waiting files share a place.
  std::vector<std::optional<TGelesenesBlatt>> fertig_;
  std::size_t naechste_ = 0;  // the next file a thread reads
  std::size_t geholt_ = 0;    // the files taken so far
  bool ende_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

void TBlattLieferungsAnalyse::ScanneDateien(THauptModell& M, bool Blaetter) {
  const TEinstellungen& E = M.E;
  M.KGListe.clear();
  blatt_.InitAnalyse(E.DezTrennerImp, E.KGFehlerIgnorieren, E.Stichtagsdaten, E.SnapToleranz, E.MinAbstand);
  M.DatumMax = 0;
  TBlattVorleser vorleser(M.DateiListe, blatt_.LeseArt(E.nurMSDOS), M.AnzahlThreads());
  for (std::size_t i = 0; i < M.DateiListe.size(); ++i) {
    M.Protokolliere("analysiere " + std::to_string(i + 1) + " " + M.DateiEintraege[i]);
    bool mbnr = false, vollstaendig = false;
    const std::string& datei = M.DateiListe[i];
    // Every error of the analysis names the file it is about.
    try {
      blatt_.UebernimmBlatt(vorleser.Hole(i), E.nurMSDOS, mbnr, vollstaendig);
    } catch (const EEingabeFehler&) {
      throw;
    } catch (const EAltesFormat& e) {
      throw EAltesFormat(datei + ": " + e.what());
    } catch (const EKonvertierungsFehler& e) {
      throw EEingabeFehler(datei + ": " + e.what());
    }
    // Community drawings carry no sheet header.
    if (!mbnr && Blaetter) throw EEingabeFehler(datei + ": MBNR-Block nicht gefunden!");
    if (!mbnr) continue;
    if (!vollstaendig) M.Protokolliere("unvollständig geprüftes Blatt");
    if (blatt_.LetztesBlattDatum() > M.DatumMax) M.DatumMax = blatt_.LetztesBlattDatum();
    if (M.MeridianDaten == 0) M.MeridianDaten = Meridian(blatt_.LetzterBlattMeridian());
  }
  M.Protokolliere(kSterne);
  M.Protokolliere("letzte Änderung:");
  M.Protokolliere(DatumZuText(M.DatumMax));
}

void TBlattLieferungsAnalyse::AnalysiereBlaetter(THauptModell& M, bool BereinigeKG) {
  M.MeridianDaten = 0;
  ScanneDateien(M, true);
  if (M.E.RandAlsKG) {
    M.Protokolliere("Außenrand ermitteln...");
    blatt_.AussenrandErmitteln();
  }
  M.Protokolliere("bilde PG...");
  if (blatt_.BildeBlattPG()) M.Protokolliere("fehlerhafte PG gefunden!");
  M.Protokolliere("bilde KG...");
  if (blatt_.BildeBlattKG()) M.Protokolliere("unvollständige KG gefunden!");
  M.Protokolliere("analysiere KG...");
  if (blatt_.AnalysiereKG()) {
    M.Protokolliere("KG ohne eindeutige ID!");
    const bool bereinigen =
        BereinigeKG || M.Dialoge.Frage("Strukturmangel:\rKatastralgemeinde ohne eindeutige Nummer gefunden!\r"
                                       "Soll ein Bereinigungsversuch unternommen werden?") == TAntwort::Ja;
    if (bereinigen) {
      M.Protokolliere("Starte Bereinigungsversuch...");
      std::int32_t anzahl = 0;
      const bool gescheitert = blatt_.BereinigeKGPolygone(anzahl);
      M.Protokolliere(std::to_string(anzahl) + " KGN-Blöcke berichtigt");
      M.Protokolliere(gescheitert ? "Bereinigung gescheitert" : "Bereinigung war erfolgreich");
    }
  }
  blatt_.KGOhneNummer();
  M.Protokolliere("KG-Nummern-Blöcke (KGNR)");
  M.Protokolliere("ohne gültige KG:");
  for (std::int32_t i = 1; i <= blatt_.AnzahlLabelOhneKG(); ++i) M.Protokolliere(blatt_.LabelOhneKG(i));
  M.Protokolliere();
  M.Protokolliere("gefundene KG:");
  M.Protokolliere("verschneide mit Blatträndern...");
  if (blatt_.VerschneideMitBlattraendern()) M.Protokolliere("Strukturfehler aufgetreten");
  if (blatt_.SucheLoecher()) {
    M.Protokolliere("Mappenblattdateien haben Löcher!");
    M.Protokolliere("Es fehlen die Dateien:");
    for (std::int32_t i = 1; i <= blatt_.AnzahlFehlendeDateien(); ++i) M.Protokolliere(blatt_.FehlendeDatei(i));
  }
  M.ZeigeKGListe(true);
  // Files that no community needs leave the list (in one pass: a whole province's
  // folder may lose most of its sheets here).
  std::size_t bleibt = 0;
  for (std::size_t i = 0; i < M.DateiListe.size(); ++i)
    if (blatt_.DateiEnthaeltAuswahl(M.DateiEintraege[i])) {
      if (bleibt != i) {
        M.DateiListe[bleibt] = std::move(M.DateiListe[i]);
        M.DateiEintraege[bleibt] = std::move(M.DateiEintraege[i]);
      }
      ++bleibt;
    }
  M.DateiListe.resize(bleibt);
  M.DateiEintraege.resize(bleibt);
  M.Protokolliere("Analyse beendet!");
  M.Protokolliere();
}

void TBlattLieferungsAnalyse::AnalysiereKGDateien(THauptModell& M) {
  ScanneDateien(M, false);
  bool pgFehler = false;
  if (!M.E.PGausKG) {
    M.Protokolliere("bilde PG...");
    pgFehler = blatt_.BildeBlattPG();
  }
  M.Protokolliere("bilde KG...");
  const bool kgFehler = blatt_.BildeBlattKG();
  M.Protokolliere("analysiere KG...");
  blatt_.AnalysiereKG();
  blatt_.KGOhneNummer();
  for (std::int32_t i = 1; i <= blatt_.AnzahlLabelOhneKG(); ++i) {
    M.Protokolliere("KG-Nummern-Blöcke (KGNR)");
    M.Protokolliere("ohne gültige KG:");
    M.Protokolliere(blatt_.LabelOhneKG(i));
  }
  M.Protokolliere();
  M.Protokolliere("gefundene KG:");
  M.ZeigeKGListe(true);
  M.Protokolliere("Analyse beendet!");
  if (pgFehler) M.Protokolliere("fehlerhafte PG gefunden!");
  if (kgFehler) M.Protokolliere("fehlerhafte KG gefunden!");
  M.Protokolliere();
}

std::vector<std::string> TBlattLieferungsAnalyse::KGNummern(TFormat Format) {
  if (Format != TFormat::DXFStiMBL && Format != TFormat::DXFStiKG) return {};
  return blatt_.KGNummern();
}

}  // namespace parzella
