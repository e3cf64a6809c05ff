/*
 * Implements page access to the database file with a rollback journal, plus helpers for usage maps
 * and data-page rows. TJetSeitenDatei keeps changed pages in geaendert_ and writes them to disk
 * only through Auslagern. Auslagern first calls SichereAlteSeiten, which copies the committed
 * contents of the pages about to be overwritten into the journal and syncs it. Synchronisiere then
 * writes, sizes and syncs the file and deletes the journal, which is the commit point. Opening for
 * writing, or for reading when no writer holds the lock, plays a leftover journal back; a reader
 * that cannot take the lock overlays the journal's pages in memory instead. TJetKarte converts a
 * sorted page list to and from inline or reference rows, and the row helpers pack rows down from
 * the page end while the offset table grows upward.
 */
#include "platform/jet/JetDatei.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace parzella::jet {

namespace {

std::string SystemFehler() { return std::strerror(errno); }

// Journal head layout: these 8 mark bytes, then the committed page count at offset 8, the page
// size at 12, and a CRC-32 of the first 16 bytes at 16.
constexpr char JournalKennung[8] = {'P', 'Z', 'J', 'E', 'T', 'J', 'R', '1'};
constexpr std::size_t JournalKopf = 20;  // mark, pages at the commit, page size, check
// Each record holds a 4-byte page number, the page's old contents and a CRC-32 over both; with
// 4096-byte pages that is 4104 bytes.
constexpr std::size_t JournalSatz = 4 + SeitenGroesse + 4;

// Standard reflected CRC-32 (polynomial 0xEDB88320), computed bit by bit. The term 0u - (crc & 1u)
// is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in without a
// branch. Passing a previous result as crc continues that checksum.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Loops over short writes and retries on EINTR; any other error throws. pwrite leaves the
// descriptor's offset alone, so callers address every write by absolute position.
void SchreibeAlles(int fd, const std::uint8_t* p, std::size_t n, off_t pos, const std::string& pfad) {
  std::size_t fertig = 0;
  while (fertig < n) {
    const ssize_t k = ::pwrite(fd, p + fertig, n - fertig, pos + static_cast<off_t>(fertig));
    if (k < 0) {
      if (errno == EINTR) continue;
      throw EJetFehler("Schreibfehler in \"" + pfad + "\": " + SystemFehler());
    }
    fertig += static_cast<std::size_t>(k);
  }
}

// Reads up to n bytes; fewer at the end of the file.
std::size_t LiesAlles(int fd, std::uint8_t* p, std::size_t n, off_t pos, const std::string& pfad) {
  std::size_t fertig = 0;
  while (fertig < n) {
    const ssize_t k = ::pread(fd, p + fertig, n - fertig, pos + static_cast<off_t>(fertig));
    if (k < 0) {
      if (errno == EINTR) continue;
      throw EJetFehler("Lesefehler in \"" + pfad + "\": " + SystemFehler());
    }
    // At end of file it stops and returns the shorter count instead of failing; callers compare
    // that count against what they asked for.
    if (k == 0) break;
    fertig += static_cast<std::size_t>(k);
  }
  return fertig;
}

// The directory entry of a created or deleted journal must reach the disk too.
void SynchronisiereOrdner(const std::string& pfad) {
  // Examples: "x.mdb" has no slash, so the folder is "."; "/x.mdb" gives "/"; "a/b/x.mdb" gives
  // "a/b".
  const std::size_t p = pfad.find_last_of('/');
  const std::string ordner = p == std::string::npos ? "." : (p == 0 ? "/" : pfad.substr(0, p));
  const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // If the folder cannot be opened, the sync is skipped without an error.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Existiert(const std::string& pfad) {
  struct stat st {};
  return ::stat(pfad.c_str(), &st) == 0;
}

}  // namespace

TJetSeitenDatei::TJetSeitenDatei(const std::string& pfad, TModus modus) : pfad_(pfad), modus_(modus) {
  int flags = modus == TModus::Lesen ? O_RDONLY : O_RDWR;
  // a new file replaces an old one only once this program holds the lock on it
  if (modus == TModus::Neu) flags |= O_CREAT;
  // The file is opened with O_CREAT but without O_TRUNC, so an existing file keeps its contents
  // until the lock below has been taken.
  fd_ = ::open(pfad.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    // Only in Schreiben mode are access and read-only filesystem errors reported as write
    // protection; Neu and Lesen get the general message.
    if (modus == TModus::Schreiben && (errno == EACCES || errno == EROFS))
      throw EJetFehler("Die Datenbank \"" + pfad + "\" ist schreibgeschützt");
    throw EJetFehler("Die Datenbank \"" + pfad + "\" kann nicht geöffnet werden: " + SystemFehler());
  }
  auto schliesse = [&] {
    ::close(fd_);
    fd_ = -1;
  };
  // Writers and creators take a non-blocking exclusive flock, so a second writer fails at once
  // instead of waiting. Readers take no lock here.
  if (modus != TModus::Lesen && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    schliesse();
    throw EJetFehler("Die Datenbank \"" + pfad + "\" wird von einem anderen Programm benutzt");
  }
  if (modus == TModus::Neu && ::ftruncate(fd_, 0) != 0) {
    schliesse();
    throw EJetFehler("Die Datenbank \"" + pfad + "\" kann nicht angelegt werden: " + SystemFehler());
  }
  // Neu removes a stale journal so that it can never be played over the new file. Schreiben
  // restores an unfinished commit before the length is read.
  try {
    if (modus == TModus::Neu) {
      ::unlink(JournalPfad(pfad_).c_str());
    } else if (modus == TModus::Schreiben && Existiert(JournalPfad(pfad_))) {
      // a commit that did not finish: back to the state before it
      SpieleJournalZurueck();
    }
  } catch (...) {
    schliesse();
    throw;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    schliesse();
    throw EJetFehler("Die Datenbank \"" + pfad + "\" kann nicht gelesen werden: " + SystemFehler());
  }
  // The page count comes from the file length; a trailing partial page is rejected by the length
  // check further down.
  seiten_ = static_cast<std::uint32_t>(st.st_size / SeitenGroesse);
  if (modus == TModus::Lesen && Existiert(JournalPfad(pfad_))) {
    // The journal of a commit that did not finish. When no writer holds the file (it was
    // killed), the reader plays the journal back, so that readers that know nothing of
    // it find the last complete state too.
    const int w = ::open(pfad.c_str(), O_RDWR | O_CLOEXEC);
    // A reader repairs the file only if a second, read-write descriptor can take the exclusive
    // lock. If a writer holds the lock, or the file cannot be opened for writing, w is dropped and
    // the journal is overlaid in memory below.
    if (w >= 0 && ::flock(w, LOCK_EX | LOCK_NB) == 0) {
      ::close(fd_);
      // The read-only descriptor is replaced by w for the rest of the object's life; the lock is
      // released once playback is done.
      fd_ = w;
      try {
        SpieleJournalZurueck();
      } catch (...) {
        // not ours to repair (a read-only folder): read through the journal below
      }
      ::flock(fd_, LOCK_UN);
      // Playback may have truncated the file, so its length is read again.
      if (::fstat(fd_, &st) != 0) {
        schliesse();
        throw EJetFehler("Die Datenbank \"" + pfad + "\" kann nicht gelesen werden: " + SystemFehler());
      }
      seiten_ = static_cast<std::uint32_t>(st.st_size / SeitenGroesse);
    } else if (w >= 0) {
      ::close(w);
    }
  }
  if (modus == TModus::Lesen) {
    // A reader that finds the journal of an unfinished commit (the writer is still at
    // it) reads the state of the last commit.
    std::vector<std::pair<std::uint32_t, TSeite>> alt;
    std::uint32_t laenge = 0;
    // Saved old pages go into geaendert_, so Lies returns them instead of the partly overwritten
    // disk pages. The page count becomes the committed one; pages at or beyond it were new in the
    // unfinished commit and are left out.
    if (LiesJournal(alt, laenge)) {
      seiten_ = laenge;
      for (auto& [nr, seite] : alt)
        if (nr < laenge) geaendert_.emplace(nr, seite);
      // Setting st_size makes the page-size check below apply to the committed length rather than
      // to the partly written file.
      st.st_size = static_cast<off_t>(laenge) * SeitenGroesse;
    }
  }
  // Example: a 10000-byte file leaves 10000 % 4096 = 1808 and is rejected.
  if (st.st_size % SeitenGroesse != 0) {
    schliesse();
    throw EJetFehler("Die Datei \"" + pfad + "\" ist keine Jet-Datenbank (Länge ist kein Vielfaches von 4096)");
  }
  seitenBestaetigt_ = seiten_;
}

// Closes the descriptors without committing. Pages still in geaendert_ are lost, and a journal
// left on disk is played back at the next open.
TJetSeitenDatei::~TJetSeitenDatei() {
  if (journal_ >= 0) ::close(journal_);
  if (fd_ >= 0) ::close(fd_);
}

// Reads straight from disk and ignores geaendert_; the journal needs exactly these committed
// contents.
void TJetSeitenDatei::LiesPlatte(std::uint32_t nr, std::uint8_t* ziel) const {
  const std::size_t n = LiesAlles(fd_, ziel, SeitenGroesse, static_cast<off_t>(nr) * SeitenGroesse, pfad_);
  // a page numbered but not yet written
  if (n < SeitenGroesse) std::memset(ziel + n, 0, SeitenGroesse - n);
}

void TJetSeitenDatei::SchreibePlatte(std::uint32_t nr, const std::uint8_t* quelle) {
  SchreibeAlles(fd_, quelle, SeitenGroesse, static_cast<off_t>(nr) * SeitenGroesse, pfad_);
}

// Changed pages in memory take precedence over the disk, so a writer sees its own uncommitted
// writes and a reader sees the journal overlay.
void TJetSeitenDatei::Lies(std::uint32_t nr, std::uint8_t* ziel) const {
  if (nr >= seiten_)
    throw EJetFehler("Seite " + std::to_string(nr) + " liegt hinter dem Ende der Datenbank \"" + pfad_ + "\"");
  const auto it = geaendert_.find(nr);
  if (it != geaendert_.end()) {
    std::memcpy(ziel, it->second.data(), SeitenGroesse);
    return;
  }
  LiesPlatte(nr, ziel);
}

void TJetSeitenDatei::Schreibe(std::uint32_t nr, const std::uint8_t* quelle) {
  if (modus_ == TModus::Lesen) throw EJetFehler("Die Datenbank \"" + pfad_ + "\" ist nur zum Lesen geöffnet");
  if (nr >= seiten_) throw EJetFehler("Seite " + std::to_string(nr) + " wurde nicht angelegt");
  std::memcpy(geaendert_[nr].data(), quelle, SeitenGroesse);
  // Writing only copies the page into memory. Once more than grenze_ distinct pages are held, all
  // of them are flushed early; with the default of 16384, the 16385th changed page triggers the
  // flush.
  if (geaendert_.size() > grenze_) Auslagern();
}

std::uint32_t TJetSeitenDatei::Neu() {
  if (modus_ == TModus::Lesen) throw EJetFehler("Die Datenbank \"" + pfad_ + "\" ist nur zum Lesen geöffnet");
  // Jet 4 files end at 2 GB.
  if (seiten_ >= 0x80000000u / SeitenGroesse) throw EJetFehler("Die Datenbank \"" + pfad_ + "\" ist voll (2 GB)");
  // Only the counter grows; the file gets longer when the page is written or when Synchronisiere
  // sizes it.
  return seiten_++;
}

// Saves, in the journal, the committed contents of every changed page that the file
// held at the last commit and that is not saved yet; the journal is on the disk when
// this returns, before any of these pages is overwritten.
void TJetSeitenDatei::SichereAlteSeiten() {
  // Only pages that existed at the last commit need a saved copy, because Verwerfe and playback
  // undo newer pages by truncating. A page already in imJournal_ keeps its first saved copy, which
  // is the committed one.
  std::vector<std::uint32_t> neu;
  for (const auto& [nr, seite] : geaendert_)
    if (nr < seitenBestaetigt_ && !imJournal_.count(nr)) neu.push_back(nr);
  if (neu.empty()) return;
  // Sorting puts the journal records, and the disk reads for them, in page order.
  std::sort(neu.begin(), neu.end());
  const std::string jpfad = JournalPfad(pfad_);
  off_t pos = 0;
  // The first save of a commit creates or empties the journal and writes its head. Later saves
  // append after the records already written.
  if (journal_ < 0) {
    journal_ = ::open(jpfad.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (journal_ < 0)
      throw EJetFehler("Das Journal \"" + jpfad + "\" kann nicht angelegt werden: " + SystemFehler());
    std::uint8_t kopf[JournalKopf]{};
    std::memcpy(kopf, JournalKennung, 8);
    // The head records the committed page count, so that playback can truncate back to it.
    Schreibe32(kopf + 8, seitenBestaetigt_);
    Schreibe32(kopf + 12, SeitenGroesse);
    Schreibe32(kopf + 16, Crc32(kopf, 16));
    SchreibeAlles(journal_, kopf, JournalKopf, 0, jpfad);
    pos = JournalKopf;
  } else {
    // Every saved page takes one fixed-size record, so the next offset follows from the count.
    // Example: 3 saved pages put the next record at 20 + 3·4104 = 12332.
    pos = static_cast<off_t>(JournalKopf + imJournal_.size() * JournalSatz);
  }
  std::vector<std::uint8_t> satz(JournalSatz);
  for (std::uint32_t nr : neu) {
    Schreibe32(satz.data(), nr);
    // LiesPlatte, not Lies: the journal must hold the disk contents, not the pending change.
    LiesPlatte(nr, satz.data() + 4);
    Schreibe32(satz.data() + 4 + SeitenGroesse, Crc32(satz.data(), 4 + SeitenGroesse));
    SchreibeAlles(journal_, satz.data(), satz.size(), pos, jpfad);
    pos += static_cast<off_t>(satz.size());
    imJournal_.insert(nr);
  }
  // The journal must be durable before Auslagern overwrites any saved page; otherwise a crash
  // could leave a page overwritten with no copy to restore.
  if (::fdatasync(journal_) != 0) throw EJetFehler("Schreibfehler in \"" + jpfad + "\": " + SystemFehler());
  SynchronisiereOrdner(pfad_);
}

// The order is journal first, then the pages in ascending order, then memory is cleared.
// platteGeaendert_ is set before the first write, so Verwerfe knows the file may differ even when
// no journal exists because only new pages were written.
void TJetSeitenDatei::Auslagern() {
  SichereAlteSeiten();
  std::vector<std::uint32_t> nr;
  nr.reserve(geaendert_.size());
  for (const auto& [n, seite] : geaendert_) nr.push_back(n);
  std::sort(nr.begin(), nr.end());
  platteGeaendert_ = true;
  for (std::uint32_t n : nr) SchreibePlatte(n, geaendert_[n].data());
  geaendert_.clear();
}

// With loeschen false only the handle is closed and the journal file stays on disk.
void TJetSeitenDatei::SchliesseJournal(bool loeschen) {
  if (journal_ >= 0) {
    ::close(journal_);
    journal_ = -1;
  }
  if (loeschen && Existiert(JournalPfad(pfad_))) {
    if (::unlink(JournalPfad(pfad_).c_str()) != 0)
      throw EJetFehler("Das Journal \"" + JournalPfad(pfad_) + "\" kann nicht gelöscht werden: " + SystemFehler());
    SynchronisiereOrdner(pfad_);
  }
  // imJournal_ is cleared in every case, so the next save starts a fresh journal with a new head.
  imJournal_.clear();
}

void TJetSeitenDatei::Synchronisiere() {
  if (modus_ == TModus::Lesen) return;
  Auslagern();
  const off_t laenge = static_cast<off_t>(seiten_) * SeitenGroesse;
  struct stat st {};
  // Sets the length to exactly seiten_ pages, which appends zeros for pages numbered by Neu but
  // never written. If fstat fails, the resize is skipped.
  if (::fstat(fd_, &st) == 0 && st.st_size != laenge && ::ftruncate(fd_, laenge) != 0)
    throw EJetFehler("Schreibfehler in \"" + pfad_ + "\": " + SystemFehler());
  if (::fdatasync(fd_) != 0) throw EJetFehler("Schreibfehler in \"" + pfad_ + "\": " + SystemFehler());
  // the commit point: without the journal the new state is the one a reader sees
  SchliesseJournal(true);
  platteGeaendert_ = false;
  // From here on, the pages at this count are the ones SichereAlteSeiten must protect.
  seitenBestaetigt_ = seiten_;
}

void TJetSeitenDatei::Verwerfe() {
  if (modus_ == TModus::Lesen) return;
  // Pending pages are dropped first, so none of them reaches the disk.
  geaendert_.clear();
  if (journal_ >= 0 || Existiert(JournalPfad(pfad_))) {
    // The handle is closed before playback; SpieleJournalZurueck reads the journal through its own
    // descriptor and then deletes it.
    if (journal_ >= 0) {
      ::close(journal_);
      journal_ = -1;
    }
    SpieleJournalZurueck();
  } else if (platteGeaendert_) {
    // only pages beyond the committed end were written early
    if (::ftruncate(fd_, static_cast<off_t>(seitenBestaetigt_) * SeitenGroesse) != 0 || ::fdatasync(fd_) != 0)
      throw EJetFehler("Schreibfehler in \"" + pfad_ + "\": " + SystemFehler());
  }
  imJournal_.clear();
  platteGeaendert_ = false;
  // The page count returns to its committed value, so pages numbered since the last commit are
  // free to be numbered again.
  seiten_ = seitenBestaetigt_;
}

bool TJetSeitenDatei::LiesJournal(std::vector<std::pair<std::uint32_t, TSeite>>& seiten, std::uint32_t& laenge) const {
  const std::string jpfad = JournalPfad(pfad_);
  const int fd = ::open(jpfad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint8_t kopf[JournalKopf];
  bool gueltig = false;
  try {
    // The head is valid only if it was read in full, carries the mark, matches the page size and
    // passes its checksum.
    gueltig = LiesAlles(fd, kopf, JournalKopf, 0, jpfad) == JournalKopf && std::memcmp(kopf, JournalKennung, 8) == 0 &&
              Lies32(kopf + 12) == SeitenGroesse && Lies32(kopf + 16) == Crc32(kopf, 16);
    if (gueltig) {
      laenge = Lies32(kopf + 8);
      std::vector<std::uint8_t> satz(JournalSatz);
      off_t pos = JournalKopf;
      // records end at the first one that was not completely written: its page was not
      // overwritten yet
      while (LiesAlles(fd, satz.data(), satz.size(), pos, jpfad) == satz.size() &&
             Lies32(satz.data() + 4 + SeitenGroesse) == Crc32(satz.data(), 4 + SeitenGroesse)) {
        TSeite s;
        std::memcpy(s.data(), satz.data() + 4, SeitenGroesse);
        seiten.emplace_back(Lies32(satz.data()), s);
        pos += static_cast<off_t>(satz.size());
      }
    }
  } catch (...) {
    ::close(fd);
    // The journal descriptor is closed on a read error too, before the error is passed on.
    throw;
  }
  ::close(fd);
  // Returns whether the head was valid; laenge and seiten are filled only in that case.
  return gueltig;
}

void TJetSeitenDatei::SpieleJournalZurueck() {
  std::vector<std::pair<std::uint32_t, TSeite>> alt;
  std::uint32_t laenge = 0;
  // A journal without a complete head was being created: the file was not touched yet.
  if (LiesJournal(alt, laenge)) {
    // Old pages are written back in journal order. The file is then cut back to its committed
    // length, which removes the pages the failed commit appended.
    for (const auto& [nr, seite] : alt) SchreibePlatte(nr, seite.data());
    if (::ftruncate(fd_, static_cast<off_t>(laenge) * SeitenGroesse) != 0 || ::fdatasync(fd_) != 0)
      throw EJetFehler("Die Datenbank \"" + pfad_ + "\" kann nicht wiederhergestellt werden: " + SystemFehler());
  }
  // The journal is deleted even when its head was invalid, because the file had not been touched
  // yet.
  SchliesseJournal(true);
}

// --- usage maps -------------------------------------------------------------------

namespace {

// Bit b of byte i stands for page start + i*8 + b, and the output comes out ascending. Example:
// byte 2 = 0x05 with start 512 yields pages 528 and 530.
void BitsAus(const std::uint8_t* bits, std::uint32_t bytes, std::uint32_t start, std::vector<std::uint32_t>& ziel) {
  for (std::uint32_t i = 0; i < bytes; ++i) {
    if (bits[i] == 0) continue;
    for (int b = 0; b < 8; ++b)
      if (bits[i] & (1u << b)) ziel.push_back(start + i * 8 + b);
  }
}

}  // namespace

// Inline rows hold the type byte, a 4-byte start page and bitmap bytes. Reference rows hold the
// type byte and 4-byte page numbers; map page k has its bitmap after a 4-byte head and covers
// KarteSeitenJeVerweis pages from k times that count. Zero references are skipped.
std::vector<std::uint32_t> KartenSeiten(const TJetSeitenDatei& datei, const std::uint8_t* zeile, std::uint32_t laenge,
                                        bool* verweis) {
  std::vector<std::uint32_t> r;
  if (laenge < 1) throw EJetFehler("Leere Nutzungskarte");
  if (verweis) *verweis = zeile[0] == KarteVerweis;
  if (zeile[0] == KarteInline) {
    if (laenge < 5) throw EJetFehler("Zu kurze Nutzungskarte");
    BitsAus(zeile + 5, laenge - 5, Lies32(zeile + 1), r);
  } else if (zeile[0] == KarteVerweis) {
    TSeite s;
    // (laenge - 1) / 4 references fit in the row; a 69-byte row holds 17.
    for (std::uint32_t k = 0; k < (laenge - 1) / 4; ++k) {
      const std::uint32_t nr = Lies32(zeile + 1 + 4 * k);
      if (nr == 0) continue;
      // Reading through Lies means that map pages written but not yet committed are seen too.
      datei.Lies(nr, s.data());
      if (s[0] != SeiteNutzung)
        throw EJetFehler("Seite " + std::to_string(nr) + " sollte eine Nutzungskarte sein");
      BitsAus(s.data() + 4, SeitenGroesse - 4, k * KarteSeitenJeVerweis, r);
    }
  } else {
    throw EJetFehler("Unbekannte Art der Nutzungskarte: " + std::to_string(zeile[0]));
  }
  return r;
}

// verweisSeiten_ remembers the existing map pages, so that Baue rewrites them in place instead of
// allocating new ones.
void TJetKarte::Lade(const TJetSeitenDatei& datei, const std::uint8_t* zeile, std::uint32_t laenge) {
  seiten_ = KartenSeiten(datei, zeile, laenge, &verweis_);
  verweisSeiten_.fill(0);
  if (verweis_)
    for (std::uint32_t k = 0; k < KarteVerweise && 1 + 4 * k + 4 <= laenge; ++k)
      verweisSeiten_[k] = Lies32(zeile + 1 + 4 * k);
  geaendert_ = false;
}

// seiten_ stays sorted and free of duplicates. Appending a larger page is the fast path; otherwise
// a binary search inserts the page, or returns without marking a change if it is already there.
void TJetKarte::Fuege(std::uint32_t s) {
  if (seiten_.empty() || seiten_.back() < s) {
    seiten_.push_back(s);
  } else {
    auto it = std::lower_bound(seiten_.begin(), seiten_.end(), s);
    if (it != seiten_.end() && *it == s) return;
    seiten_.insert(it, s);
  }
  geaendert_ = true;
}

// A page not in the map is ignored without marking a change.
void TJetKarte::Entferne(std::uint32_t s) {
  auto it = std::lower_bound(seiten_.begin(), seiten_.end(), s);
  if (it != seiten_.end() && *it == s) {
    seiten_.erase(it);
    geaendert_ = true;
  }
}

bool TJetKarte::Enthaelt(std::uint32_t s) const { return std::binary_search(seiten_.begin(), seiten_.end(), s); }

void TJetKarte::Baue(TJetSeitenDatei& datei, std::uint8_t* zeile) {
  std::memset(zeile, 0, KarteZeilenGroesse);
  if (!verweis_) {
    // The inline start is the smallest page rounded down to a multiple of 8. Example: pages 13 and
    // 40 give start 8, and since 40 - 8 = 32 is below KarteInlineSeiten, bits 5 and 32 are set.
    const std::uint32_t start = seiten_.empty() ? 0 : (seiten_.front() & ~7u);
    if (seiten_.empty() || seiten_.back() - start < KarteInlineSeiten) {
      zeile[0] = KarteInline;
      Schreibe32(zeile + 1, start);
      for (std::uint32_t s : seiten_) zeile[5 + (s - start) / 8] |= static_cast<std::uint8_t>(1u << ((s - start) % 8));
      geaendert_ = false;
      return;
    }
    // Once a map has become a reference map it stays one, even if it later shrinks; only Lade
    // resets verweis_.
    verweis_ = true;
  }
  zeile[0] = KarteVerweis;
  std::size_t i = 0;
  TSeite s;
  for (std::uint32_t k = 0; k < KarteVerweise; ++k) {
    const std::uint32_t von = k * KarteSeitenJeVerweis, bis = von + KarteSeitenJeVerweis;
    const std::size_t erster = i;
    while (i < seiten_.size() && seiten_[i] < bis) ++i;
    // A map page is allocated only for a range that holds pages. An existing map page is still
    // rewritten when its range is empty, so that it shows no pages.
    if (i > erster && verweisSeiten_[k] == 0) verweisSeiten_[k] = datei.Neu();
    if (verweisSeiten_[k] != 0) {
      s.fill(0);
      s[0] = SeiteNutzung;
      s[1] = 0x01;
      for (std::size_t j = erster; j < i; ++j) {
        const std::uint32_t b = seiten_[j] - von;
        s[4 + b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
      }
      datei.Schreibe(verweisSeiten_[k], s.data());
    }
    Schreibe32(zeile + 1 + 4 * k, verweisSeiten_[k]);
  }
  // Pages at or beyond KarteVerweise · KarteSeitenJeVerweis cannot be recorded. geaendert_ then
  // stays set, although map pages were already written.
  if (i < seiten_.size()) throw EJetFehler("Die Nutzungskarte reicht nicht für Seite " + std::to_string(seiten_[i]));
  geaendert_ = false;
}

// --- data pages -----------------------------------------------------------------------

std::uint32_t ZeilenAnzahl(const std::uint8_t* s) { return Lies16(s + DatenZeilenOffset); }

// Rows are stored backward from the page end: row 0 ends at the page end, and each later row ends
// where the previous one starts. Example: with row 0 at 4000 and row 1 at 3900, the bounds are
// 4000–4096 and 3900–4000.
void ZeilenGrenzen(const std::uint8_t* s, std::uint32_t nr, std::uint32_t& anfang, std::uint32_t& ende,
                   std::uint16_t* flags) {
  const std::uint16_t roh = Lies16(s + DatenZeilenTabelle + 2 * nr);
  anfang = roh & ZeileOffsetMaske;
  ende = nr == 0 ? SeitenGroesse : (Lies16(s + DatenZeilenTabelle + 2 * (nr - 1)) & ZeileOffsetMaske);
  if (flags) *flags = roh & 0xE000;
  // A start below the offset table, or an end before the start, means the page is damaged.
  if (anfang > ende || ende > SeitenGroesse || anfang < DatenZeilenTabelle)
    throw EJetFehler("Zeile " + std::to_string(nr) + " einer Datenseite ist beschädigt");
}

void NeueDatenSeite(std::uint8_t* s, std::uint32_t besitzer) {
  std::memset(s, 0, SeitenGroesse);
  s[0] = SeiteDaten;
  s[1] = 0x01;
  Schreibe16(s + DatenFreiOffset, DatenAnfangsFrei);
  Schreibe32(s + DatenTabelleOffset, besitzer);
}

// A new row needs its own bytes plus 2 bytes for its offset-table entry.
bool ZeilePasst(const std::uint8_t* s, std::uint32_t laenge) {
  return Lies16(s + DatenFreiOffset) >= laenge + 2 && ZeilenAnzahl(s) < MaxZeilenJeSeite;
}

// Example: on an empty page, a 69-byte row ends at 4096 and starts at 4027, and the free count
// drops by 71.
int NeueZeile(std::uint8_t* s, const std::uint8_t* daten, std::uint32_t laenge, std::uint16_t flags) {
  if (!ZeilePasst(s, laenge)) return -1;
  const std::uint32_t n = ZeilenAnzahl(s);
  const std::uint32_t ende = n == 0 ? SeitenGroesse : (Lies16(s + DatenZeilenTabelle + 2 * (n - 1)) & ZeileOffsetMaske);
  const std::uint32_t anfang = ende - laenge;
  std::memcpy(s + anfang, daten, laenge);
  // The flags are ORed into the high bits of the stored offset; ZeilenGrenzen masks them off
  // again.
  Schreibe16(s + DatenZeilenTabelle + 2 * n, anfang | flags);
  Schreibe16(s + DatenZeilenOffset, n + 1);
  Schreibe16(s + DatenFreiOffset, Lies16(s + DatenFreiOffset) - laenge - 2);
  return static_cast<int>(n);
}

}  // namespace parzella::jet
