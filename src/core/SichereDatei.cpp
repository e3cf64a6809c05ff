#include "core/SichereDatei.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/Fehler.h"

namespace parzella {

namespace {

std::string OrdnerVon(const std::string& Datei) {
  const auto p = Datei.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return Datei.substr(0, p);
}

std::string NameVon(const std::string& Datei) {
  const auto p = Datei.rfind('/');
  return p == std::string::npos ? Datei : Datei.substr(p + 1);
}

// The permissions a new file gets from the process's umask.
mode_t DateiRechte() {
  static const mode_t rechte = [] {
    const mode_t maske = ::umask(0);
    ::umask(maske);
    return static_cast<mode_t>(0666 & ~maske);
  }();
  return rechte;
}

bool SchreibeAlles(int fd, const char* Daten, std::size_t Laenge, int& Fehlernummer) {
  while (Laenge > 0) {
    const ssize_t n = ::write(fd, Daten, Laenge);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fehlernummer = errno;
      return false;
    }
    Daten += n;
    Laenge -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string Systemfehler(int Fehlernummer) { return std::strerror(Fehlernummer); }

std::string LeseGanzeDatei(const std::string& Datei) {
  auto fehler = [&](int e) {
    return EDateiFehler("Datei \"" + Datei + "\" kann nicht gelesen werden: " + Systemfehler(e));
  };
  const int fd = ::open(Datei.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fehler(errno);
  struct Schliesser {
    int fd;
    ~Schliesser() { ::close(fd); }
  } schliesser{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fehler(errno);
  if (S_ISDIR(st.st_mode)) throw fehler(EISDIR);
  std::string inhalt;
  if (S_ISREG(st.st_mode)) inhalt.reserve(static_cast<std::size_t>(st.st_size));
  char puffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, puffer, sizeof puffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fehler(errno);
    }
    inhalt.append(puffer, static_cast<std::size_t>(n));
  }
  return inhalt;
}

// A stream buffer over the temporary file that keeps the first error number.
class TSichereDatei::TPuffer : public std::streambuf {
 public:
  explicit TPuffer(int fd) : fd_(fd), daten_(1 << 16) { setp(daten_.data(), daten_.data() + daten_.size()); }

  int Fehlernummer() const { return fehler_; }
  bool Leere() {
    if (fehler_ != 0) return false;
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    if (n > 0 && !SchreibeAlles(fd_, pbase(), n, fehler_)) return false;
    setp(daten_.data(), daten_.data() + daten_.size());
    return true;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Leere()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Leere() ? 0 : -1; }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto frei = epptr() - pptr();
    if (n <= frei) {
      std::memcpy(pptr(), s, static_cast<std::size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (!Leere()) return 0;
    if (n >= static_cast<std::streamsize>(daten_.size()))
      return SchreibeAlles(fd_, s, static_cast<std::size_t>(n), fehler_) ? n : 0;
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }

 private:
  int fd_;
  std::vector<char> daten_;
  int fehler_ = 0;
};

TSichereDatei::TSichereDatei(std::string Ziel, TModus Modus) : ziel_(std::move(Ziel)), strom_(nullptr) {
  // Hidden, in the target's folder (a rename never crosses file systems), unique by
  // mkstemp, which creates it with O_EXCL and so never follows a planted link.
  temp_ = OrdnerVon(ziel_) + "/." + NameVon(ziel_) + ".tmp-XXXXXX";
  std::vector<char> muster(temp_.begin(), temp_.end());
  muster.push_back('\0');
  fd_ = ::mkostemp(muster.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    temp_.clear();
    throw EDateiFehler("Datei \"" + ziel_ + "\" kann nicht erstellt werden: " + Systemfehler(e));
  }
  temp_.assign(muster.data());
  if (::fchmod(fd_, DateiRechte()) != 0) Fehler("erstellt", errno);
  puffer_ = std::make_unique<TPuffer>(fd_);
  strom_.rdbuf(puffer_.get());
  if (Modus == TModus::Anhaengen) {
    const int alt = ::open(ziel_.c_str(), O_RDONLY | O_CLOEXEC);
    if (alt < 0) {
      if (errno != ENOENT) Fehler("gelesen", errno);
      return;
    }
    std::vector<char> block(1 << 16);
    while (true) {
      const ssize_t n = ::read(alt, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int e = errno;
        ::close(alt);
        Fehler("gelesen", e);
      }
      if (n == 0) break;
      strom_.write(block.data(), n);
    }
    ::close(alt);
  }
}

TSichereDatei::~TSichereDatei() { Verwerfen(); }

void TSichereDatei::Fehler(const char* Was, int Fehlernummer) {
  Verwerfen();
  throw EDateiFehler("Datei \"" + ziel_ + "\" kann nicht " + Was + " werden: " + Systemfehler(Fehlernummer));
}

void TSichereDatei::Verwerfen() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  strom_.setstate(std::ios::badbit);
}

void TSichereDatei::Schliesse() {
  if (fd_ < 0) throw EDateiFehler("Datei \"" + ziel_ + "\" kann nicht geschrieben werden: bereits geschlossen");
  strom_.flush();
  if (!puffer_->Leere() || strom_.bad()) {
    const int e = puffer_->Fehlernummer();
    Fehler("geschrieben", e != 0 ? e : EIO);
  }
  if (::fsync(fd_) != 0) Fehler("geschrieben", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fehler("geschrieben", errno);
  if (::rename(temp_.c_str(), ziel_.c_str()) != 0) Fehler("geschrieben", errno);
  temp_.clear();
  // The rename is durable once the folder is synced; a failure here loses nothing.
  const int ordner = ::open(OrdnerVon(ziel_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (ordner >= 0) {
    ::fsync(ordner);
    ::close(ordner);
  }
}

void SchreibeDateiSicher(const std::string& Ziel, std::string_view Inhalt) {
  TSichereDatei d(Ziel);
  d.Schreibe(Inhalt);
  d.Schliesse();
}

TOrdnerSperre::TOrdnerSperre(const std::string& Ordner) {
  const std::string datei = (Ordner.empty() ? std::string(".") : Ordner) + "/.parzella.lock";
  fd_ = ::open(datei.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0)
    throw EDateiFehler("Der Ausgabeordner \"" + Ordner + "\" kann nicht gesperrt werden: " + Systemfehler(errno));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd_);
    fd_ = -1;
    if (e == EWOULDBLOCK)
      throw EDateiFehler("Der Ausgabeordner \"" + Ordner +
                         "\" wird bereits von einem anderen Lauf beschrieben. Warten Sie dessen Ende ab.");
    throw EDateiFehler("Der Ausgabeordner \"" + Ordner + "\" kann nicht gesperrt werden: " + Systemfehler(e));
  }
}

TOrdnerSperre::~TOrdnerSperre() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace parzella
