/*
 * Splits a land-register extract into one file per community, merges delivered files into one, and
 * converts owner files through a TEigWriter. Teile keys each line by its first five bytes, finds
 * the community in the table loaded from KG_VA.tab, and gathers the lines in TSammelDateien, which
 * holds them in memory and in temporary files until Schliesse renames them into place. Vereinige
 * copies lines with CR LF ends and checks each non-ASCII line against the chosen encoding. Fuehre
 * creates the writer and calls BeforeWrite, then feeds every owner of every file through
 * KonvertiereEigentuemerDatei, and finishes with AfterWrite, or with Verwerfen on any exception.
 */
#include "grundolin/Grundolin.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/FileStreamLine.h"
#include "core/SichereDatei.h"
#include "core/StringDatei.h"
#include "writers/Ladetext.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

constexpr std::string_view kBOM = "\xEF\xBB\xBF";
constexpr std::size_t kAnzeigeLaenge = 200;
constexpr std::size_t kOrteMax = 10;

bool IstAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The line as a message shows it: UTF-8, cut after kAnzeigeLaenge bytes.
std::string Anzeige(std::string_view Roh, bool Utf8) {
  // Both branches cut the raw line at kAnzeigeLaenge bytes before converting, so a Windows-1252
  // line shows its first 200 characters, while a cut in UTF-8 can fall inside a character.
  std::string s = Utf8 ? std::string(Roh.substr(0, kAnzeigeLaenge)) : AnsiToUtf8(Roh.substr(0, kAnzeigeLaenge));
  if (Utf8) {
    // No broken character at the cut.
    std::string r;
    for (std::size_t i = 0; i < s.size();) SchreibeUtf8(r, LeseUtf8(s, i));
    s = r;
  }
  if (Roh.size() > kAnzeigeLaenge) s += " …";
  return s;
}

std::string Ort(const std::string& Datei, std::int64_t Zeile) { return Datei + ", Zeile " + std::to_string(Zeile); }

// A line in the other encoding than the one chosen: a clear refusal, never a table of
// garbled names.
void PruefeKodierung(std::string_view Roh, bool Utf8, const std::string& Datei, std::int64_t Nr, const char* Schalter) {
  // Pure ASCII reads the same in both encodings and always passes; a non-ASCII line that is not
  // valid UTF-8 is accepted when Windows-1252 is chosen.
  if (IstAscii(Roh)) return;
  // Each refusal shows the line decoded the other way, the way it was probably written. Without a
  // switch name, the message ends without the hint.
  if (Utf8 && !IstUtf8MitUmlauten(Roh))
    throw EEingabeFehler(Ort(Datei, Nr) +
                         ": die Zeile ist kein gültiges UTF-8, die Datei ist wohl in Windows-1252 (ANSI) "
                         "geschrieben" +
                         (Schalter ? std::string(". Schalten Sie \"") + Schalter + "\" ab." : std::string(".")) +
                         "\rfehlerhafte Zeile\r" + Anzeige(Roh, false));
  if (!Utf8 && IstUtf8MitUmlauten(Roh))
    throw EEingabeFehler(Ort(Datei, Nr) + ": die Zeile ist in UTF-8 geschrieben, erwartet wird Windows-1252 (ANSI)" +
                         (Schalter ? std::string(". Schalten Sie \"") + Schalter + "\" ein." : std::string(".")) +
                         "\rfehlerhafte Zeile\r" + Anzeige(Roh, true));
}

constexpr const char* kUTF8Schalter = "Eigentümerdaten UTF8 Encoding";

// The name of a community as a file name: no folder separators.
std::string AlsDateiname(std::string Name) {
  // Example: "A/B" becomes "A_B"; an empty name becomes "_", "." becomes "_." and ".." becomes
  // "_..", so the result never names the folder itself or its parent.
  for (char& c : Name)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (Name.empty() || Name == "." || Name == "..") Name = "_" + Name;
  return Name;
}

// The output files of a split: every file gathers its lines in memory and goes to a
// temporary file beside its target in large pieces, opened only while a piece is
// written (a register file of all communities needs thousands of files, more than a
// process may hold open). Schliesse renames them all into place; without it, nothing
// of the split stays.
class TSammelDateien {
 public:
  // Schliesse erases each entry once its file is renamed, so the destructor deletes only temporary
  // files not yet in place, either after a failure or when Schliesse was never called.
  ~TSammelDateien() {
    for (auto& [ziel, d] : dateien_) ::unlink(d.temp.c_str());
  }

  void Zeile(const std::string& Ziel, std::string_view Text) {
    TDatei& d = Hole(Ziel);
    d.puffer.append(Text);
    d.puffer += "\r\n";
    gepuffert_ += Text.size() + 2;
    // The 32 MiB limit covers all files together; once it is passed, every buffer is written out.
    if (gepuffert_ > (32u << 20)) Leere();
  }

  // Every buffer is written and each temporary file is synced to disk before the first rename, so
  // a failing write or sync throws while no target has been replaced yet.
  void Schliesse() {
    Leere();
    for (auto& [ziel, d] : dateien_) {
      const int fd = ::open(d.temp.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) Fehler(ziel, "geschrieben", errno);
      if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        Fehler(ziel, "geschrieben", e);
      }
      if (::close(fd) != 0) Fehler(ziel, "geschrieben", errno);
    }
    // A failing rename throws before its entry is erased, so the destructor removes that temporary
    // file and those after it in map order, while targets renamed before it stay.
    for (auto it = dateien_.begin(); it != dateien_.end();) {
      if (::rename(it->second.temp.c_str(), it->first.c_str()) != 0) Fehler(it->first, "umbenannt", errno);
      it = dateien_.erase(it);
    }
  }

  std::size_t Anzahl() const { return dateien_.size(); }

 private:
  struct TDatei {
    std::string temp;
    std::string puffer;
  };

  [[noreturn]] static void Fehler(const std::string& Ziel, const char* Was, int Nummer) {
    throw EDateiFehler("Datei \"" + Ziel + "\" kann nicht " + Was + " werden: " + Systemfehler(Nummer));
  }

  // Loops because write may take fewer bytes than offered, and retries a call interrupted by a
  // signal. On an error it closes fd itself before throwing.
  static void SchreibeAlles(int fd, std::string_view Daten, const std::string& Ziel) {
    while (!Daten.empty()) {
      const ssize_t n = ::write(fd, Daten.data(), Daten.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        const int e = errno;
        ::close(fd);
        Fehler(Ziel, "geschrieben", e);
      }
      Daten.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // The temporary name joins the process id and a counter shared by all instances, so two splits
  // in one process never share a name. O_EXCL and O_NOFOLLOW make the open fail rather than reuse
  // an existing file or follow a link.
  TDatei& Hole(const std::string& Ziel) {
    auto it = dateien_.find(Ziel);
    if (it != dateien_.end()) return it->second;
    static std::atomic<unsigned> zaehler{0};
    TDatei d;
    d.temp = Ziel + "." + std::to_string(::getpid()) + "-" + std::to_string(++zaehler) + ".tmp";
    const int fd = ::open(d.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) Fehler(Ziel, "erstellt", errno);
    // The entry is stored before the old content is copied, so a failed copy still leaves the
    // temporary file for the destructor to remove.
    it = dateien_.emplace(Ziel, std::move(d)).first;
    // A file of an earlier split is continued.
    const int alt = ::open(Ziel.c_str(), O_RDONLY | O_CLOEXEC);
    if (alt >= 0) {
      char puffer[1 << 16];
      for (;;) {
        const ssize_t n = ::read(alt, puffer, sizeof puffer);
        if (n < 0) {
          const int e = errno;
          ::close(alt);
          ::close(fd);
          Fehler(Ziel, "gelesen", e);
        }
        if (n == 0) break;
        SchreibeAlles(fd, std::string_view(puffer, static_cast<std::size_t>(n)), Ziel);
      }
      ::close(alt);
    } else if (errno != ENOENT) {
      const int e = errno;
      ::close(fd);
      Fehler(Ziel, "gelesen", e);
    }
    // The descriptor is closed here, and Leere reopens the file in append mode for each piece, so
    // only one file is open at a time.
    if (::close(fd) != 0) Fehler(Ziel, "geschrieben", errno);
    return it->second;
  }

  void Leere() {
    for (auto& [ziel, d] : dateien_) {
      if (d.puffer.empty()) continue;
      const int fd = ::open(d.temp.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd < 0) Fehler(ziel, "geschrieben", errno);
      SchreibeAlles(fd, d.puffer, ziel);
      if (::close(fd) != 0) Fehler(ziel, "geschrieben", errno);
      d.puffer.clear();
      d.puffer.shrink_to_fit();
    }
    gepuffert_ = 0;
  }

  std::map<std::string, TDatei> dateien_;
  std::size_t gepuffert_ = 0;
};

// Files of a folder tree by the first pattern (beginning or base-name ending, and
// extension) that finds any.
std::vector<std::string> Suche(const std::string& Ordner,
                               std::initializer_list<std::tuple<const char*, const char*, const char*>> Muster) {
  if (!fs::is_directory(Ordner)) throw EDateiFehler("Der Ordner \"" + Ordner + "\" ist nicht vorhanden.");
  std::vector<std::string> liste;
  // Patterns are tried in order, and the first one that finds files ends the search; for owner
  // data, a single "EIG…" ".ASC" file means no ".TXT" file is collected.
  for (const auto& [anfang, ende, erweiterung] : Muster) {
    SucheDateien(Ordner, anfang, ende, liste, erweiterung);
    if (!liste.empty()) break;
  }
  return liste;
}

// When both paths exist, file identity decides, so a link or another spelling of the target is
// caught; otherwise the normalized paths are compared. Errors are not reported.
bool DieselbeDatei(const std::string& A, const std::string& B) {
  std::error_code ec;
  if (fs::exists(A, ec) && fs::exists(B, ec)) return fs::equivalent(A, B, ec);
  return fs::weakly_canonical(A, ec) == fs::weakly_canonical(B, ec);
}

// Appends the lines of the files to Ziel (replaced), each ending with CR LF; a UTF-8
// result begins with the byte-order mark, a source's own mark is not carried over.
TErgebnis Vereinige(const std::vector<std::string>& Dateien, const std::string& Ziel, bool Utf8, const char* Schalter) {
  for (const std::string& d : Dateien)
    if (DieselbeDatei(d, Ziel))
      throw EDateiFehler("Die Ausgabedatei \"" + Ziel + "\" ist zugleich eine der Dateien, die vereinigt werden. "
                         "Wählen Sie eine Ausgabedatei außerhalb des Ordners oder mit einem anderen Namen.");
  TErgebnis r;
  r.Art = TErgebnis::TArt::Vereinigen;
  TSichereDatei aus(Ziel);
  if (Utf8) aus.Schreibe(kBOM);
  for (const std::string& d : Dateien) {
    TFileStreamLineAll leser(d);
    std::string_view z;
    bool ascii = true;
    std::int64_t nr = 0;
    while (leser.ReadLnView(z, ascii)) {
      ++nr;
      // The byte-order mark on a source's first line is removed so it does not end up inside the
      // merged file; when Windows-1252 is chosen, the file is refused instead.
      if (nr == 1 && z.substr(0, 3) == kBOM) {
        if (!Utf8)
          throw EEingabeFehler(d + ": die Datei ist in UTF-8 geschrieben (Byte-Order-Mark), erwartet wird Windows-1252 "
                                   "(ANSI)" +
                               (Schalter ? std::string(". Schalten Sie \"") + Schalter + "\" ein." : std::string(".")));
        z.remove_prefix(3);
      }
      if (!ascii) PruefeKodierung(z, Utf8, d, nr, Schalter);
      aus.Schreibe(z);
      aus.Schreibe("\r\n");
      ++r.Zeilen;
    }
    ++r.Dateien;
  }
  aus.Schliesse();
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------

void LadeKGTab(const std::string& Datei, TIDArray<TKGSatz>& Tab) {
  Tab.Unique = true;
  TFileStreamLineAll leser(Datei);
  std::string z;
  while (leser.ReadLn(z)) {
    if (z.empty() || z.rfind("Rem", 0) == 0 || z.rfind("REM", 0) == 0) continue;
    TKGSatz s;
    // The number is padded on the left against "00000", so it can match the five-byte community
    // prefix that Teile looks up.
    std::string nummer = FuelleLinks(GetFeld(z, '\t', 0), "00000");
    s.Nummer.Setze(nummer);
    s.Name.Setze(GetFeld(z, '\t', 1));
    Tab.Insert(s.Nummer.Text(), s);
  }
}

std::string TErgebnis::Meldung() const {
  std::string m;
  switch (Art) {
    case TArt::Teilen:
      m = "GDB-Daten geteilt: " + std::to_string(Zeilen) + " Zeilen in " + std::to_string(Ausgabedateien) +
          " Dateien.";
      if (Fehlerzeilen > 0)
        m += "\n" + std::to_string(Fehlerzeilen) + " Zeilen unbekannter Katastralgemeinden stehen in \"Fehler.txt\".";
      return m;
    case TArt::Vereinigen:
      return "GDB-Daten vereinigt: " + std::to_string(Dateien) + " Dateien, " + std::to_string(Zeilen) + " Zeilen.";
    case TArt::Konvertieren:
      break;
  }
  m = "Eigentümerdaten konvertiert: " + std::to_string(Dateien) + " Dateien, " + std::to_string(Eigentuemer) +
      " Eigentümer, " + std::to_string(Geschrieben) + " Zeilen geschrieben.";
  if (Uebersprungen > 0) {
    m += "\n" + std::to_string(Uebersprungen) + " Zeilen konnten nicht konvertiert werden und wurden übersprungen";
    // When more lines were skipped than locations kept (at most kOrteMax), the heading says "(die
    // ersten)".
    m += UebersprungenOrte.size() < static_cast<std::size_t>(Uebersprungen) ? " (die ersten):" : ":";
    for (const std::string& o : UebersprungenOrte) m += "\n" + o;
  }
  return m;
}

// A table that fails to load does not stop construction; its message stays in kgtabFehler_, and
// the table keeps whatever rows were read before the failure.
TGrundolin::TGrundolin(std::string Programmordner) : fpfad_(MitTrenner(Programmordner)), fkgtab_(10000) {
  fkgtab_.Unique = true;
  try {
    LadeKGTab(fpfad_ + "KG_VA.tab", fkgtab_);
  } catch (const std::exception& e) {
    kgtabFehler_ = e.what();
  }
}

// The current community is cached: while consecutive lines share their first five bytes no lookup
// runs, and each community's target is looked up only once through the map ziele. Lines are
// written as read, without conversion.
TErgebnis TGrundolin::Teile(const std::string& Datei, const std::string& Ordner) {
  const std::string ordner = MitTrenner(Ordner);
  if (!fs::is_directory(ordner)) throw EDateiFehler("Der Ordner \"" + Ordner + "\" ist nicht vorhanden.");
  TErgebnis r;
  r.Art = TErgebnis::TArt::Teilen;
  TSammelDateien aus;
  TFileStreamLineAll leser(Datei);
  std::map<std::string, std::pair<std::string, bool>> ziele;  // community -> file, unknown
  std::string aktuell;
  const std::pair<std::string, bool>* ziel = nullptr;
  std::string_view z;
  bool ascii = true;
  std::int64_t nr = 0;
  while (leser.ReadLnView(z, ascii)) {
    ++nr;
    if (nr == 1 && z.substr(0, 3) == kBOM) z.remove_prefix(3);
    const std::string_view kg = z.substr(0, 5);
    if (!ziel || kg != aktuell) {
      aktuell.assign(kg);
      auto it = ziele.find(aktuell);
      if (it == ziele.end()) {
        // The map keeps the raw bytes, but the table is searched with a UTF-8 key, so non-ASCII
        // bytes are converted from Windows-1252 first.
        const std::string schluessel = IstAscii(kg) ? aktuell : AnsiToUtf8(kg);
        const std::int32_t i = fkgtab_.SucheID(schluessel);
        // A known community writes to its name made into a file name plus ".txt"; an unknown one
        // goes to "Fehler.txt" and is flagged, so its lines count as error lines.
        std::pair<std::string, bool> p =
            i > 0 ? std::make_pair(ordner + AlsDateiname(fkgtab_.Item(i).Name.Text()) + ".txt", false)
                  : std::make_pair(ordner + "Fehler.txt", true);
        it = ziele.emplace(aktuell, std::move(p)).first;
      }
      // The pointer stays valid, since later inserts into a std::map do not move existing values.
      ziel = &it->second;
    }
    aus.Zeile(ziel->first, z);
    ++r.Zeilen;
    if (ziel->second) ++r.Fehlerzeilen;
  }
  r.Dateien = 1;
  // Read before Schliesse, which empties the file list.
  r.Ausgabedateien = static_cast<std::int64_t>(aus.Anzahl());
  aus.Schliesse();
  return r;
}

// Owner data are merged with the UTF8 setting and its switch hint; the plot files below are always
// read as Windows-1252, so a UTF-8 plot file is refused without a hint.
TErgebnis TGrundolin::VereinigeEigentuemer(const std::string& Ordner, const std::string& Ziel) {
  const auto dateien =
      Suche(Ordner, {{"EIG", "", ".ASC"}, {"EIG", "", ".TXT"}, {"", "Eigentuemer", ".TXT"}});
  if (dateien.empty()) throw EFehler("Keine GDB-Eigentümerdaten-Dateien gefunden!");
  return Vereinige(dateien, Ziel, UTF8, kUTF8Schalter);
}

TErgebnis TGrundolin::VereinigeGST(const std::string& Ordner, const std::string& Ziel) {
  const auto dateien = Suche(Ordner, {{"GST", "", ".ASC"},
                                      {"GST", "", ".TXT"},
                                      {"", "Grundstuecke_V2", ".TXT"},
                                      {"", "Grundstuecke", ".TXT"}});
  if (dateien.empty()) throw EFehler("Keine GDB-Grundstücks-Dateien gefunden!");
  return Vereinige(dateien, Ziel, false, nullptr);
}

std::vector<std::string> TGrundolin::EigentuemerDateien(const std::string& Ordner) const {
  if (CSV) return Suche(Ordner, {{"EIG", "", ".CSV"}});
  return Suche(Ordner, {{"EIG", "", ".ASC"}, {"EIG", "", ".TXT"}, {"", "Eigentuemer", ".TXT"}});
}

std::unique_ptr<TEigWriter> TGrundolin::NeuerWriter(TEigZiel Ziel) {
  switch (Ziel) {
    case TEigZiel::DBase: return std::make_unique<TEigWriterShape>();
    case TEigZiel::Oracle: return std::make_unique<TEigWriterOracle>(fpfad_);
    case TEigZiel::SQLServer: break;
  }
  return std::make_unique<TEigWriterSQL>(fpfad_);
}

TErgebnis TGrundolin::Fuehre(TEigZiel Ziel, bool dBaseUTF8, const std::string& Ausgabeordner,
                             const std::function<std::vector<std::string>()>& Dateien, bool LeerIstFehler) {
  // The previous writer is destroyed first, which drops any of its files that were not finished.
  FEigWriter.reset();
  std::unique_ptr<TEigWriter> w = NeuerWriter(Ziel);
  w->FdBaseUTF8 = dBaseUTF8;
  w->FKennung = Kennung;
  w->FVonDatum = VonDatum;
  w->FBisDatum = BisDatum;
  w->FVonAZ = VonAZ;
  w->FBisAZ = BisAZ;
  w->FProjekt = Projekt;
  // bcp reads dates in the server's order; the ISO form is read alike everywhere.
  if (Ziel == TEigZiel::SQLServer) {
    w->FVonDatum = IsoDatum(VonDatum, "VON_DATUM");
    w->FBisDatum = IsoDatum(BisDatum, "BIS_DATUM");
  }
  TEigWriter& W = *w;
  FEigWriter = std::move(w);
  if (!fs::is_directory(Ausgabeordner))
    throw EDateiFehler("Der Ausgabeordner \"" + Ausgabeordner + "\" ist nicht vorhanden.");
  TErgebnis r;
  W.BeforeWrite(MitTrenner(Ausgabeordner));
  try {
    // The file list is fetched inside the try, so a failing search also discards the files opened
    // by BeforeWrite.
    const std::vector<std::string> dateien = Dateien();
    if (dateien.empty() && LeerIstFehler) {
      // The loader files go into place as they are (empty or as before), as the folder
      // now expects them.
      W.AfterWrite();
      // This throw is caught by the handler below, which calls Verwerfen on a writer that
      // AfterWrite has already finished; Verwerfen then finds nothing left to drop.
      throw EFehler("Keine GDB-Eigentümerdaten-Dateien gefunden!");
    }
    for (const std::string& d : dateien) {
      KonvertiereEigentuemerDatei(d, CSV, UTF8, FilterAustria, W, r);
      ++r.Dateien;
    }
    r.Geschrieben = W.Zeilen();
    W.AfterWrite();
  } catch (...) {
    W.Verwerfen();
    throw;
  }
  return r;
}

TErgebnis TGrundolin::Konvertiere(TEigZiel Ziel, const std::vector<std::string>& Dateien,
                                  const std::string& Ausgabeordner, bool dBaseUTF8) {
  // An empty list is not an error here; the writer still finishes its files, with no new rows.
  return Fuehre(Ziel, dBaseUTF8, Ausgabeordner, [&] { return Dateien; }, false);
}

TErgebnis TGrundolin::KonvertiereOrdner(TEigZiel Ziel, const std::string& Ordner, const std::string& Ausgabeordner,
                                        bool dBaseUTF8) {
  // Only the loader targets treat a folder without owner files as an error.
  return Fuehre(Ziel, dBaseUTF8, Ausgabeordner, [&] { return EigentuemerDateien(Ordner); }, Ziel != TEigZiel::DBase);
}

bool TGrundolin::Kommandozeile(const std::vector<std::string>& A, TErgebnis& Ergebnis) {
  // The two optional flags are set before the checks below, so they change even when the call
  // returns false.
  if (A.size() >= 6) GDBFormat2012 = Gross(A[5]) == "TRUE";
  if (A.size() >= 7) UTF8 = Gross(A[6]) == "TRUE";
  if (A.size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if (A[i].empty()) return false;
  const bool suche = A[0] == "TRUE";
  const std::string ausgabe = DateiOrdner(A[4]);
  // The command line always writes the dBASE table in Windows-1252; when the output path has no
  // folder part, the current folder is used.
  Ergebnis = Fuehre(TEigZiel::DBase, false, ausgabe.empty() ? "./" : ausgabe, [&] {
    if (!suche) return std::vector<std::string>{A[3]};
    if (!fs::is_directory(A[3])) throw EDateiFehler("Der Ordner \"" + A[3] + "\" ist nicht vorhanden.");
    std::vector<std::string> liste;
    SucheDateien(A[3], A[1], "", liste, A[2]);
    return liste;
  }, false);
  return true;
}

// ---------------------------------------------------------------------------------

void KonvertiereEigentuemerDatei(const std::string& Datei, bool CSV, bool UTF8, bool FilterAustria, TEigWriter& W,
                                 TErgebnis& R) {
  std::error_code ec;
  if (fs::is_directory(Datei, ec))
    throw EDateiFehler("\"" + Datei + "\" ist ein Ordner, keine Eigentümerdatei.");
  TFileStreamLineAll leser(Datei);
  std::string_view roh;
  bool ascii = true;
  // A local copy, so a byte-order mark switches only this file to UTF-8 and leaves the setting for
  // other files unchanged.
  bool utf8 = UTF8;
  std::string umgewandelt;
  std::int64_t nr = 0;
  bool kopf = CSV;
  bool inhalt = false;
  std::int64_t saetze = 0;
  TEIGSatz satz;

  // An owner goes to the writer at once; its texts leave the pool again.
  auto schreibe = [&](std::int64_t Zeile) {
    // The pool is cleared after every owner, both on success and on a writer error, so each
    // owner's positions start at 1 and the 2 GB limit applies to one owner's texts.
    try {
      W.Write(W.NimmAuf(satz));
    } catch (const EFehler& e) {
      W.FEigPuffer.clear();
      // The location given is the owner's first line, which for fixed columns can be earlier than
      // the current one.
      throw EDateiFehler(Ort(Datei, Zeile) + ": " + e.what());
    }
    W.FEigPuffer.clear();
    ++R.Eigentuemer;
  };
  // Fixed columns: consecutive lines of one key are one owner.
  TEIGZeileFest zeile;
  std::string text;
  bool offen = false;
  std::int64_t anfang = 0;
  auto schliesse = [&]() {
    if (!offen) return;
    TeileEIGTextFest(text, FilterAustria, satz);
    schreibe(anfang);
    offen = false;
  };

  while (leser.ReadLnView(roh, ascii)) {
    ++nr;
    if (nr == 1 && roh.substr(0, 3) == kBOM) {
      // The mark leaves no doubt; read as Windows-1252 its bytes would shift every column.
      roh.remove_prefix(3);
      utf8 = true;
    }
    // Lines of only spaces or tabs are skipped before anything else, so they count as neither
    // content, header nor record.
    if (roh.find_first_not_of(" \t") == std::string_view::npos) continue;
    inhalt = true;
    if (!ascii) PruefeKodierung(roh, utf8, Datei, nr, kUTF8Schalter);
    if (kopf) {
      kopf = false;
      continue;
    }
    ++saetze;
    std::string_view t = roh;
    if (!utf8 && !ascii && !IstAscii(roh)) {
      umgewandelt = AnsiToUtf8(roh);
      t = umgewandelt;
    }
    // In CSV mode each line is one owner. A line that fails to parse is counted, and its location
    // is kept for the first kOrteMax of them, while the rest of the file goes on.
    if (CSV) {
      bool gut = true;
      try {
        LeseEIGZeileCSV(t, FilterAustria, satz);
      } catch (const EFehler& e) {
        // A line that does not convert is skipped; the message at the end counts it.
        gut = false;
        ++R.Uebersprungen;
        if (R.UebersprungenOrte.size() < kOrteMax) R.UebersprungenOrte.push_back(Ort(Datei, nr) + ": " + e.what());
      }
      if (gut) schreibe(nr);
      continue;
    }
    try {
      // A fixed-column line that fails to parse stops the whole file, and the message shows the
      // raw line in the file's encoding.
      LeseEIGZeileFest(t, !utf8, zeile);
    } catch (const EFehler& e) {
      throw EEingabeFehler(Ort(Datei, nr) + ": " + e.what() + "\rfehlerhafte Zeile\r" + Anzeige(roh, utf8));
    }
    if (offen && zeile.Schluessel == satz.Schluessel) {
      text += zeile.Text;
      continue;
    }
    schliesse();
    satz.Schluessel = zeile.Schluessel;
    satz.ZAEHLER = zeile.ZAEHLER;
    satz.NENNER = zeile.NENNER;
    text = zeile.Text;
    offen = true;
    anfang = nr;
  }
  schliesse();
  // An empty extract, or one that stops after its header, is a cut-off delivery.
  if (!inhalt) throw EEingabeFehler(Datei + ": die Datei ist leer");
  if (saetze == 0) throw EEingabeFehler(Datei + ": die Datei enthält keine Datensätze");
}

}  // namespace parzella
