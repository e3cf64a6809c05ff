/*
 * Writes shapefile layers and dBASE tables through temporary files that replace their targets only
 * when a layer is finished. TTempDatei buffers appended bytes and tracks the logical size, so its
 * positional writes, reads and truncation flush that buffer first. TShapeEbene keeps a ".shp",
 * ".shx" and ".dbf" in step: the constructor either checks and continues existing files or writes
 * placeholder headers, and Schreibe appends one record to each. MerkeEinheit and Zurueck save and
 * restore sizes, count and box around a unit, and Abschliessen writes the real headers and renames
 * the files. The free functions build the record contents and number texts that Schreibe takes.
 */
#include "writers/shape/ShapeDateien.h"

#include <charconv>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"

namespace parzella {

namespace {

// Marks box entries that are not yet set. Headers also carry this value for the unused Z and M
// ranges.
constexpr double kKeinWert = -1e40;

bool IstAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Shapefile file codes, lengths and record headers are big-endian; the remaining header fields are
// little-endian.
void BE32(std::string& s, std::size_t pos, std::uint32_t v) {
  s[pos] = static_cast<char>(v >> 24);
  s[pos + 1] = static_cast<char>(v >> 16);
  s[pos + 2] = static_cast<char>(v >> 8);
  s[pos + 3] = static_cast<char>(v);
}
void LE32(std::string& s, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[pos + i] = static_cast<char>(v >> (8 * i));
}
void LEDouble(std::string& s, std::size_t pos, double d) { std::memcpy(&s[pos], &d, 8); }
void PutLE32(std::string& s, std::uint32_t v) {
  s.resize(s.size() + 4);
  LE32(s, s.size() - 4, v);
}
void PutDouble(std::string& s, double d) {
  s.resize(s.size() + 8);
  LEDouble(s, s.size() - 8, d);
}
std::uint32_t LiesBE32(const std::string& s, std::size_t pos) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
  return v;
}
// Reads n bytes, lowest byte first. With n 2 it reads the 16-bit dBASE header fields, with n 4 the
// record count.
std::uint32_t LiesLE(const std::string& s, std::size_t pos, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
  return v;
}

// Returns sixteen hex digits from a generator seeded once per process, so temporary names beside
// the same target differ.
std::string Zufall() {
  static std::mt19937_64 z{std::random_device{}()};
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(z()));
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------

TTempDatei::TTempDatei(std::string Ziel, bool Anhaengen) : ziel_(std::move(Ziel)) {
  temp_ = ziel_ + "." + Zufall() + ".tmp";
  // O_EXCL fails rather than reuse an existing file of that name, and O_NOFOLLOW refuses a
  // symbolic link in its place.
  fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int e = errno;
    throw EDateiFehler("Datei \"" + ziel_ + "\" kann nicht erstellt werden: " + Systemfehler(e));
  }
  // When not appending, the temporary file stays empty; the target is only replaced on Uebernimm.
  if (!Anhaengen) return;
  const int alt = ::open(ziel_.c_str(), O_RDONLY | O_CLOEXEC);
  if (alt < 0) {
    // A missing target is not an error: the file starts empty and WarVorhanden stays false.
    if (errno == ENOENT) return;
    const int e = errno;
    Fehler("gelesen", e);
  }
  vorhanden_ = true;
  char puffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(alt, puffer, sizeof puffer);
    if (n < 0) {
      const int e = errno;
      ::close(alt);
      Fehler("gelesen", e);
    }
    if (n == 0) break;
    // The copy goes through Anhaengen so that groesse_ counts the old content and new records land
    // behind it.
    this->Anhaengen(std::string_view(puffer, static_cast<std::size_t>(n)));
  }
  ::close(alt);
}

TTempDatei::~TTempDatei() {
  // A file that was never taken over is deleted, which leaves the target as it was.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void TTempDatei::Fehler(const char* Was, int Nummer) const {
  throw EDateiFehler("Datei \"" + ziel_ + "\" kann nicht " + Was + " werden: " + Systemfehler(Nummer));
}

void TTempDatei::SchreibeRoh(std::uint64_t Position, std::string_view Daten) const {
  std::size_t fertig = 0;
  // pwrite may write less than asked, so the loop continues from where it stopped and retries
  // after EINTR.
  while (fertig < Daten.size()) {
    const ssize_t n = ::pwrite(fd_, Daten.data() + fertig, Daten.size() - fertig,
                               static_cast<off_t>(Position + fertig));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fehler("geschrieben", errno);
    }
    fertig += static_cast<std::size_t>(n);
  }
}

void TTempDatei::Leere() const {
  if (puffer_.empty()) return;
  // Cleared first: a failing write is not repeated by the next call.
  std::string daten;
  daten.swap(puffer_);
  // The buffered bytes are the file's last ones. With groesse_ 70000 and 4464 buffered bytes, they
  // go to position 65536.
  SchreibeRoh(groesse_ - daten.size(), daten);
  daten.clear();
  // The emptied string is swapped back so the buffer keeps its allocation.
  puffer_.swap(daten);
}

void TTempDatei::SchreibeAn(std::uint64_t Position, std::string_view Daten) {
  // Flushing first keeps the buffered bytes from being written later over data placed at Position.
  Leere();
  SchreibeRoh(Position, Daten);
  // Writing past the end grows the logical size; rewriting a header inside the file leaves the
  // size unchanged.
  if (Position + Daten.size() > groesse_) groesse_ = Position + Daten.size();
}

// Records are appended one by one; they go to the file in pieces of 64 KB.
void TTempDatei::Anhaengen(std::string_view Daten) {
  puffer_.append(Daten);
  groesse_ += Daten.size();
  if (puffer_.size() >= (64u << 10)) Leere();
}

std::string TTempDatei::Lies(std::uint64_t Position, std::size_t Laenge) const {
  // Appended bytes still in the buffer are visible to the read only after this flush. A read past
  // the end returns fewer bytes, and the callers check the size.
  Leere();
  std::string s(Laenge, '\0');
  const ssize_t n = ::pread(fd_, s.data(), Laenge, static_cast<off_t>(Position));
  if (n < 0) Fehler("gelesen", errno);
  s.resize(static_cast<std::size_t>(n));
  return s;
}

void TTempDatei::Kuerze(std::uint64_t Groesse) {
  Leere();
  // Flushing first makes the file match groesse_ before both are cut to Groesse.
  if (::ftruncate(fd_, static_cast<off_t>(Groesse)) != 0) Fehler("geschrieben", errno);
  groesse_ = Groesse;
}

void TTempDatei::Uebernimm() {
  Leere();
  // fsync runs before close and rename, so the content is written out before the target name
  // points to it.
  if (::fsync(fd_) != 0) Fehler("geschrieben", errno);
  if (::close(fd_) != 0) {
    // fd_ is cleared before throwing, so the destructor does not close the descriptor again; the
    // temporary file is removed here instead.
    fd_ = -1;
    ::unlink(temp_.c_str());
    Fehler("geschrieben", errno);
  }
  fd_ = -1;
  // After a successful rename, fd_ is -1, so the destructor leaves the renamed file alone.
  if (::rename(temp_.c_str(), ziel_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    Fehler("umbenannt", e);
  }
}

// ---------------------------------------------------------------------------------

std::string DbfGanz(std::int64_t Wert) { return std::to_string(Wert); }

// Uses fixed notation with eight decimals, so 2.5 becomes "2.50000000". If to_chars cannot fit the
// text, snprintf writes it instead.
std::string DbfZahl(double Wert) {
  // As printf's "%.8f" writes it (both round correctly), without its locale machinery.
  char b[400];
  const auto r = std::to_chars(b, b + sizeof b, Wert, std::chars_format::fixed, 8);
  if (r.ec != std::errc()) {
    std::snprintf(b, sizeof b, "%.8f", Wert);
    return b;
  }
  return std::string(b, r.ptr);
}

// Shape type 1 followed by X and Y makes 20 bytes, which is a content length of 10 words.
std::string ShapePunkt(double X, double Y) {
  std::string s;
  PutLE32(s, 1);
  PutDouble(s, X);
  PutDouble(s, Y);
  return s;
}

// Shape type 3 with one part: box, part count 1, point count, part start 0, then the points. Box
// receives the bounds; for an empty list it keeps 1e300 and -1e300.
std::string ShapeLinie(const std::vector<std::pair<double, double>>& P, double Box[4]) {
  Box[0] = Box[1] = 1e300;
  Box[2] = Box[3] = -1e300;
  for (const auto& [x, y] : P) {
    Box[0] = std::min(Box[0], x);
    Box[1] = std::min(Box[1], y);
    Box[2] = std::max(Box[2], x);
    Box[3] = std::max(Box[3], y);
  }
  std::string s;
  PutLE32(s, 3);
  for (int i = 0; i < 4; ++i) PutDouble(s, Box[i]);
  PutLE32(s, 1);
  PutLE32(s, static_cast<std::uint32_t>(P.size()));
  PutLE32(s, 0);
  for (const auto& [x, y] : P) {
    PutDouble(s, x);
    PutDouble(s, y);
  }
  return s;
}

std::string ShapeFlaeche(const std::vector<std::vector<std::pair<double, double>>>& Ringe, double Box[4]) {
  Box[0] = Box[1] = 1e300;
  Box[2] = Box[3] = -1e300;
  std::uint32_t punkte = 0;
  for (const auto& r : Ringe) {
    punkte += static_cast<std::uint32_t>(r.size());
    for (const auto& [x, y] : r) {
      Box[0] = std::min(Box[0], x);
      Box[1] = std::min(Box[1], y);
      Box[2] = std::max(Box[2], x);
      Box[3] = std::max(Box[3], y);
    }
  }
  std::string s;
  PutLE32(s, 5);
  for (int i = 0; i < 4; ++i) PutDouble(s, Box[i]);
  PutLE32(s, static_cast<std::uint32_t>(Ringe.size()));
  PutLE32(s, punkte);
  // Each ring's start index into the shared point list. Rings of 5 and 4 points give starts 0 and
  // 5, with 9 points in all.
  std::uint32_t start = 0;
  for (const auto& r : Ringe) {
    PutLE32(s, start);
    start += static_cast<std::uint32_t>(r.size());
  }
  for (const auto& r : Ringe)
    for (const auto& [x, y] : r) {
      PutDouble(s, x);
      PutDouble(s, y);
    }
  return s;
}

// ---------------------------------------------------------------------------------

TShapeEbene::TShapeEbene(std::string Name, int ShapeTyp, std::vector<TDbfFeld> Felder, bool UTF8, bool Ersetzen)
    : name_(std::move(Name)), typ_(ShapeTyp), felder_(std::move(Felder)), utf8_(UTF8) {
  for (double& b : box_) b = kKeinWert;
  // Each record has one leading byte (the blank that Satz writes first) plus every field width.
  satzLaenge_ = 1;
  for (const auto& f : felder_) satzLaenge_ += static_cast<std::uint32_t>(f.Breite);
  // The header is 32 bytes, plus 32 per field descriptor, plus one terminator byte. Three fields
  // give 129.
  kopf_ = 32 + 32 * static_cast<std::uint32_t>(felder_.size()) + 1;
  if (typ_ != 0) {
    shp_ = std::make_unique<TTempDatei>(name_ + ".shp", !Ersetzen);
    shx_ = std::make_unique<TTempDatei>(name_ + ".shx", !Ersetzen);
    // Continuing needs both ".shp" and ".shx"; if either is missing, both are started anew.
    neuShp_ = !shp_->WarVorhanden() || !shx_->WarVorhanden();
    if (!neuShp_) {
      const std::string k = shp_->Lies(0, 100);
      const std::string kx = shx_->Lies(0, 100);
      // Continuing requires file code 9994, this layer's shape type, and a ".shx" of 100 header
      // bytes plus 8 bytes per record.
      if (k.size() < 100 || kx.size() < 100 || LiesBE32(k, 0) != 9994 || LiesLE(k, 32, 4) != static_cast<std::uint32_t>(typ_) ||
          (shx_->Groesse() - 100) % 8 != 0)
        throw EDateiFehler("Datei \"" + name_ + ".shp\" kann nicht fortgesetzt werden: sie ist keine Shape-Datei "
                           "dieser Ebene oder ihr Index \".shx\" passt nicht dazu.");
      for (int i = 0; i < 4; ++i) std::memcpy(&box_[i], &k[36 + 8 * i], 8);
      // The record count comes from the index: a ".shx" of 900 bytes holds 100 records.
      anzahl_ = static_cast<std::int32_t>((shx_->Groesse() - 100) / 8);
    } else {
      // Truncation drops whatever was copied from a file that exists without its partner.
      shp_->Kuerze(0);
      shx_->Kuerze(0);
      std::string kopf(100, '\0');
      // This header is a placeholder with an unset box and ranges; SchreibeKoepfe writes the real
      // one at the end.
      for (int i = 0; i < 8; ++i) LEDouble(kopf, 36 + 8 * i, kKeinWert);
      shp_->Anhaengen(kopf);
      shx_->Anhaengen(kopf);
    }
  }
  dbf_ = std::make_unique<TTempDatei>(name_ + ".dbf", !Ersetzen);
  neuDbf_ = !dbf_->WarVorhanden();
  if (!neuDbf_) {
    const std::string k = dbf_->Lies(0, 32);
    // The stored header and record lengths must equal the ones computed from this layer's fields,
    // or the records would not line up.
    if (k.size() < 32 || LiesLE(k, 8, 2) != kopf_ || LiesLE(k, 10, 2) != satzLaenge_)
      throw EDateiFehler("Datei \"" + name_ + ".dbf\" kann nicht fortgesetzt werden: ihre Felder passen nicht zu "
                         "dieser Ebene.");
    const std::int32_t n = static_cast<std::int32_t>(LiesLE(k, 4, 4));
    // With geometry, the table must hold as many records as the index, so that record numbers stay
    // paired.
    if (typ_ != 0 && n != anzahl_)
      throw EDateiFehler("Datei \"" + name_ + ".dbf\" kann nicht fortgesetzt werden: sie hat " + std::to_string(n) +
                         " Sätze, die Shape-Datei " + std::to_string(anzahl_) + ".");
    anzahl_ = n;
    // The end-of-file mark goes; it is written again behind the new records.
    dbf_->Kuerze(kopf_ + static_cast<std::uint64_t>(n) * satzLaenge_);
  } else {
    std::string kopf(kopf_, '\0');
    // The version byte comes first, then the header length and record length as 16-bit
    // little-endian values at offsets 8 and 10.
    kopf[0] = 0x03;
    kopf[8] = static_cast<char>(kopf_ & 0xFF);
    kopf[9] = static_cast<char>(kopf_ >> 8);
    kopf[10] = static_cast<char>(satzLaenge_ & 0xFF);
    kopf[11] = static_cast<char>(satzLaenge_ >> 8);
    // Offset 29 differs between UTF-8 tables and tables whose text Satz converts to Windows-1252.
    kopf[29] = utf8_ ? 0x00 : 0x03;
    for (std::size_t i = 0; i < felder_.size(); ++i) {
      const auto& f = felder_[i];
      const std::size_t p = 32 + 32 * i;
      // Field names longer than 10 bytes are cut; the rest of the name area stays zero.
      std::memcpy(&kopf[p], f.Name.data(), std::min<std::size_t>(f.Name.size(), 10));
      kopf[p + 11] = f.Typ;
      kopf[p + 16] = static_cast<char>(f.Breite);
      kopf[p + 17] = static_cast<char>(f.Dezimalen);
    }
    // 0x0D ends the field descriptors.
    kopf[kopf_ - 1] = 0x0D;
    dbf_->Anhaengen(kopf);
  }
  // The starting state is saved, so Zurueck before any unit returns to the file as opened.
  MerkeEinheit();
}

TShapeEbene::~TShapeEbene() = default;

// Builds one fixed-width record: a blank, then each field padded to its width. Text is
// left-aligned with trailing blanks and numbers are right-aligned, so an 'N' field of width 5
// holding "12" gives "   12". Missing values count as empty.
std::string TShapeEbene::Satz(const std::vector<std::string>& Werte) const {
  std::string s;
  s.reserve(satzLaenge_);
  s += ' ';
  std::string ansi;
  for (std::size_t i = 0; i < felder_.size(); ++i) {
    const TDbfFeld& f = felder_[i];
    const std::string& w = i < Werte.size() ? Werte[i] : std::string();
    auto ort = [&] {
      return "Datei \"" + name_ + ".dbf\", Satz " + std::to_string(anzahl_ + 1) + ", Feld \"" + f.Name + "\": ";
    };
    const std::string* b = &w;
    // Without UTF-8, non-ASCII text is converted and then converted back. Any difference means a
    // character Windows-1252 lacks, and that is an error rather than a silent change.
    if (f.Typ == 'C' && !utf8_ && !IstAscii(w)) {
      ansi = Utf8ToAnsi(w);
      if (AnsiToUtf8(ansi) != w)
        throw EFehler(ort() + "der Text \"" + w + "\" ist in der Codepage Windows-1252 nicht darstellbar.");
      b = &ansi;
    }
    // The width is checked in bytes after conversion, so a UTF-8 text may fit once converted.
    if (b->size() > static_cast<std::size_t>(f.Breite))
      throw EFehler(ort() + "der Wert \"" + w + "\" ist länger als die Feldbreite " + std::to_string(f.Breite) + ".");
    const std::size_t rest = static_cast<std::size_t>(f.Breite) - b->size();
    if (f.Typ == 'C') {
      s += *b;
      s.append(rest, ' ');
    } else {
      s.append(rest, ' ');
      s += *b;
    }
  }
  return s;
}

void TShapeEbene::Schreibe(std::string_view Inhalt, double XMin, double YMin, double XMax, double YMax,
                           const std::vector<std::string>& Werte) {
  const std::string satz = Satz(Werte);
  if (typ_ != 0) {
    const std::uint64_t versatz = shp_->Groesse();
    // Offsets and lengths are counted in 16-bit words and must stay within a signed 32-bit field.
    if (versatz / 2 + 4 + Inhalt.size() / 2 > 0x7fffffffULL)
      throw EDateiFehler("Datei \"" + name_ + ".shp\" würde größer als 4 GB.");
    std::string kopf(8, '\0');
    // Record numbers start at 1. A point record of 20 bytes has length 10.
    BE32(kopf, 0, static_cast<std::uint32_t>(anzahl_ + 1));
    BE32(kopf, 4, static_cast<std::uint32_t>(Inhalt.size() / 2));
    std::string index(8, '\0');
    // The index entry points at the record header, which starts at the old file size in words.
    BE32(index, 0, static_cast<std::uint32_t>(versatz / 2));
    BE32(index, 4, static_cast<std::uint32_t>(Inhalt.size() / 2));
    shp_->Anhaengen(kopf + std::string(Inhalt));
    shx_->Anhaengen(index);
    const double neu[4] = {XMin, YMin, XMax, YMax};
    for (int i = 0; i < 4; ++i) {
      const bool kleiner = i < 2;
      // The first record replaces the unset marker; later records only widen the box.
      if (box_[i] == kKeinWert || (kleiner ? neu[i] < box_[i] : neu[i] > box_[i])) box_[i] = neu[i];
    }
  }
  dbf_->Anhaengen(satz);
  ++anzahl_;
}

void TShapeEbene::MerkeEinheit() {
  // Saves the sizes, count and box before the unit; Zurueck truncates back to these.
  mShp_ = shp_ ? shp_->Groesse() : 0;
  mShx_ = shx_ ? shx_->Groesse() : 0;
  mDbf_ = dbf_->Groesse();
  mAnzahl_ = anzahl_;
  std::memcpy(mBox_, box_, sizeof box_);
}

void TShapeEbene::Zurueck() {
  if (shp_) shp_->Kuerze(mShp_);
  if (shx_) shx_->Kuerze(mShx_);
  dbf_->Kuerze(mDbf_);
  anzahl_ = mAnzahl_;
  std::memcpy(box_, mBox_, sizeof box_);
}

// Writes both shape headers, each with its own file length in words, plus version 1000, the type
// and the box. Then it writes the dBASE version byte, date and record count. Every other header
// byte stays as the constructor wrote or copied it.
void TShapeEbene::SchreibeKoepfe() {
  if (shp_) {
    for (TTempDatei* d : {shp_.get(), shx_.get()}) {
      std::string k(100, '\0');
      BE32(k, 0, 9994);
      BE32(k, 24, static_cast<std::uint32_t>(d->Groesse() / 2));
      LE32(k, 28, 1000);
      LE32(k, 32, static_cast<std::uint32_t>(typ_));
      for (int i = 0; i < 4; ++i) LEDouble(k, 36 + 8 * i, box_[i]);
      for (int i = 4; i < 8; ++i) LEDouble(k, 36 + 8 * i, kKeinWert);
      d->SchreibeAn(0, k);
    }
  }
  std::string k(8, '\0');
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  k[0] = 0x03;
  // dBASE stores the year as years since 1900 in one byte, and the month counted from 1.
  k[1] = static_cast<char>(tm.tm_year & 0xFF);
  k[2] = static_cast<char>(tm.tm_mon + 1);
  k[3] = static_cast<char>(tm.tm_mday);
  LE32(k, 4, static_cast<std::uint32_t>(anzahl_));
  dbf_->SchreibeAn(0, k);
}

void TShapeEbene::Abschliessen() {
  SchreibeKoepfe();
  // The end-of-file mark stays out of the record area a later run continues.
  dbf_->Anhaengen(std::string(1, '\x1A'));
  // The index and table first: a reader that finds the new ".shp" finds its records.
  if (shx_) shx_->Uebernimm();
  dbf_->Uebernimm();
  if (shp_) shp_->Uebernimm();
}

}  // namespace parzella
