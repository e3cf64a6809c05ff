#include "readers/DXFAufnahme.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/Fehler.h"
#include "core/SichereDatei.h"

namespace parzella {

namespace {

// A piece is compressed once it holds this much; a single block larger than that is a
// piece of its own.
constexpr std::size_t kStueckGroesse = std::size_t{1} << 20;
// A fast level below the regular ones: the recording is compressed while the reader
// holds the run's reading turn, on which the next community waits. The pieces only
// wait in a temporary file, so speed counts more than size (drawing text shrinks to
// about 15 % instead of 10 %).
constexpr int kStufe = -3;

// One compression and one decompression context per thread: the workers read in
// turn, the driver plays back.
struct TKontexte {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> C{nullptr, &ZSTD_freeCCtx};
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> D{nullptr, &ZSTD_freeDCtx};
  ZSTD_CCtx* Verdichter() {
    if (!C) C.reset(ZSTD_createCCtx());
    if (!C) throw EFehler("Die Aufnahme der DXF-Elemente kann nicht verdichtet werden (kein Speicher).");
    return C.get();
  }
  ZSTD_DCtx* Entpacker() {
    if (!D) D.reset(ZSTD_createDCtx());
    if (!D) throw EFehler("Die Aufnahme der DXF-Elemente kann nicht entpackt werden (kein Speicher).");
    return D.get();
  }
};

TKontexte& Kontexte() {
  thread_local TKontexte k;
  return k;
}

// TMPDIR, else /tmp.
std::string Zwischenordner() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? std::string(t) : std::string("/tmp");
}

[[noreturn]] void Zwischenfehler(const std::string& Was, int Fehler) {
  throw EDateiFehler("Die Aufnahme der DXF-Elemente kann nicht " + Was + " werden (temporärer Ordner \"" +
                     Zwischenordner() + "\"): " + Systemfehler(Fehler));
}

}  // namespace

TDXFAufnahme::TZwischendatei::TZwischendatei(TZwischendatei&& a) noexcept
    : fd_(std::exchange(a.fd_, -1)), ende_(std::exchange(a.ende_, 0)) {}

TDXFAufnahme::TZwischendatei& TDXFAufnahme::TZwischendatei::operator=(TZwischendatei&& a) noexcept {
  if (this != &a) {
    Schliesse();
    fd_ = std::exchange(a.fd_, -1);
    ende_ = std::exchange(a.ende_, 0);
  }
  return *this;
}

void TDXFAufnahme::TZwischendatei::Schliesse() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ende_ = 0;
}

std::uint64_t TDXFAufnahme::TZwischendatei::Haenge(std::string_view Daten) {
  if (fd_ < 0) {
    const std::string ordner = Zwischenordner();
    // Unnamed where the file system allows it; else named only while it is created
    // (mkostemp never follows a planted link).
    fd_ = ::open(ordner.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      std::string name = ordner + "/parzella-dxf-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ < 0) Zwischenfehler("zwischengespeichert", errno);
      ::unlink(name.c_str());
    }
    ende_ = 0;
  }
  const std::uint64_t anfang = ende_;
  std::size_t geschrieben = 0;
  while (geschrieben < Daten.size()) {
    const ssize_t n = ::pwrite(fd_, Daten.data() + geschrieben, Daten.size() - geschrieben,
                               static_cast<off_t>(anfang + geschrieben));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Zwischenfehler("zwischengespeichert", n < 0 ? errno : ENOSPC);
    geschrieben += static_cast<std::size_t>(n);
  }
  ende_ += Daten.size();
  return anfang;
}

void TDXFAufnahme::TZwischendatei::Lies(std::uint64_t Anfang, std::string& Daten) const {
  if (fd_ < 0) Zwischenfehler("zurückgelesen", EBADF);
  std::size_t gelesen = 0;
  while (gelesen < Daten.size()) {
    const ssize_t n = ::pread(fd_, Daten.data() + gelesen, Daten.size() - gelesen, static_cast<off_t>(Anfang + gelesen));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Zwischenfehler("zurückgelesen", n < 0 ? errno : EIO);
    gelesen += static_cast<std::size_t>(n);
  }
}

void TDXFAufnahme::Text(std::string_view t) {
  const auto n = static_cast<std::uint32_t>(t.size());
  char b[sizeof n];
  std::memcpy(b, &n, sizeof n);
  offen_.append(b, sizeof n);
  offen_.append(t);
}

void TDXFAufnahme::Beendet() {
  if (offen_.size() >= kStueckGroesse) Verdichte();
}

void TDXFAufnahme::Verdichte() {
  if (offen_.empty()) return;
  ZSTD_CCtx* c = Kontexte().Verdichter();
  std::string verdichtet(ZSTD_compressBound(offen_.size()), '\0');
  const std::size_t n = ZSTD_compressCCtx(c, verdichtet.data(), verdichtet.size(), offen_.data(), offen_.size(), kStufe);
  if (ZSTD_isError(n))
    throw EFehler(std::string("Die Aufnahme der DXF-Elemente kann nicht verdichtet werden: ") + ZSTD_getErrorName(n));
  TStueck b;
  b.Laenge = offen_.size();
  b.Verdichtet = n;
  b.Anfang = datei_.Haenge(std::string_view(verdichtet.data(), n));
  stuecke_.push_back(b);
  offen_.clear();
}

void TDXFAufnahme::Leere() {
  offen_.clear();
  stuecke_.clear();
  datei_.Schliesse();
}

void TDXFAufnahme::Abschliessen() {
  Verdichte();
  std::string().swap(offen_);
  stuecke_.shrink_to_fit();
}

void TDXFAufnahme::SchreibeBlock(const std::string& KG, const std::string& Layer, std::string_view Block) {
  Text(KG);
  Text(Layer);
  Text(Block);
  Beendet();
}

void TDXFAufnahme::SpieleAb(TDXFBlockZiel& Ziel) {
  if (!stuecke_.empty()) {
    ZSTD_DCtx* d = Kontexte().Entpacker();
    std::string verdichtet, stueck;
    for (const TStueck& b : stuecke_) {
      verdichtet.resize(b.Verdichtet);
      datei_.Lies(b.Anfang, verdichtet);
      stueck.resize(b.Laenge);
      const std::size_t n = ZSTD_decompressDCtx(d, stueck.data(), stueck.size(), verdichtet.data(), verdichtet.size());
      if (ZSTD_isError(n) || n != b.Laenge)
        throw EFehler(std::string("Die Aufnahme der DXF-Elemente ist beschädigt: ") +
                      (ZSTD_isError(n) ? ZSTD_getErrorName(n) : "falsche Länge"));
      SpieleStueckAb(stueck, Ziel);
    }
  }
  SpieleStueckAb(offen_, Ziel);
  Leere();
}

void TDXFAufnahme::SpieleStueckAb(std::string_view Daten, TDXFBlockZiel& Ziel) {
  std::size_t pos = 0;
  auto text = [&]() {
    std::uint32_t n = 0;
    std::memcpy(&n, Daten.data() + pos, sizeof n);
    pos += sizeof n;
    const std::string_view t = Daten.substr(pos, n);
    pos += n;
    return t;
  };
  // The target takes std::string for the community and the layer: two reused strings
  // spare an allocation per block.
  std::string kg, layer;
  while (pos < Daten.size()) {
    kg.assign(text());
    layer.assign(text());
    Ziel.SchreibeBlock(kg, layer, text());
  }
}

}  // namespace parzella
