#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/StringDatei.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

// Registry key names are case-insensitive.
bool GleicherName(const std::string& a, const std::string& b) { return Gross(a) == Gross(b); }

std::string Grund(int Fehlernummer) { return std::strerror(Fehlernummer); }

[[noreturn]] void Schreibfehler(const std::string& Datei, int Fehlernummer) {
  throw EDateiFehler("Die Einstellungsdatei \"" + Datei + "\" kann nicht geschrieben werden: " + Grund(Fehlernummer));
}

bool SchreibeAlles(int fd, const std::string& Inhalt, int& Fehlernummer) {
  const char* p = Inhalt.data();
  std::size_t rest = Inhalt.size();
  while (rest > 0) {
    const ssize_t n = ::write(fd, p, rest);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fehlernummer = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    rest -= static_cast<std::size_t>(n);
  }
  return true;
}

// The whole file, or nothing when it does not exist. Any other failure to read it is
// an error: treating an unreadable file as empty would write defaults over the user's
// settings.
std::optional<std::string> LiesDatei(const std::string& Datei) {
  const int fd = ::open(Datei.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw EDateiFehler("Die Einstellungsdatei \"" + Datei + "\" kann nicht gelesen werden: " + Grund(errno));
  }
  std::string inhalt;
  char block[1 << 14];
  while (true) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      throw EDateiFehler("Die Einstellungsdatei \"" + Datei + "\" kann nicht gelesen werden: " + Grund(e));
    }
    if (n == 0) break;
    inhalt.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return inhalt;
}

// Read-only is what the user set with the permission bits; root may write anyway, so
// the bits count as well as what access() says.
bool IstSchreibgeschuetzt(const std::string& Datei) {
  struct stat st {};
  if (::stat(Datei.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(Datei.c_str(), W_OK) != 0;
}

std::string HeuteJJJJMMTT() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&jetzt, &t);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &t);
  return text;
}

}  // namespace

TRegistry::TRegistry(std::string Datei) : datei_(std::move(Datei)) {
  const std::optional<std::string> inhalt = LiesDatei(datei_);
  if (!inhalt) return;
  schreibgeschuetzt_ = IstSchreibgeschuetzt(datei_);

  std::string defekt;  // why the file does not parse; empty when it does
  Abschnitt* aktuell = nullptr;
  std::size_t pos = 0;
  for (int nr = 1; pos < inhalt->size(); ++nr) {
    std::size_t ende = inhalt->find('\n', pos);
    if (ende == std::string::npos) ende = inhalt->size();
    std::string zeile = inhalt->substr(pos, ende - pos);
    pos = ende + 1;
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    if (zeile.find('\0') != std::string::npos) {
      // Binary garbage is no setting; keeping it would carry the damage into the
      // rewritten file.
      if (defekt.empty()) defekt = "Zeile " + std::to_string(nr) + " enthält Binärdaten";
      continue;
    }
    const std::string t = Trim(zeile);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      const std::string name = t.substr(1, t.size() - 2);
      aktuell = Finde(name);
      if (!aktuell) {
        abschnitte_.push_back({name, {}});
        aktuell = &abschnitte_.back();
      }
      continue;
    }
    const std::size_t gleich = zeile.find('=');
    const std::string name = gleich == std::string::npos ? std::string() : Trim(zeile.substr(0, gleich));
    if (!aktuell || name.empty()) {
      if (defekt.empty())
        defekt = "Zeile " + std::to_string(nr) +
                 (aktuell ? " ist weder Abschnitt noch Wert" : " steht vor dem ersten Abschnitt");
      continue;
    }
    // The value is everything after the first "=", blanks included: a registry string
    // is stored as it is.
    bool ersetzt = false;
    for (auto& [n, w] : aktuell->werte)
      if (GleicherName(n, name)) {
        w = zeile.substr(gleich + 1);
        ersetzt = true;
      }
    if (!ersetzt) aktuell->werte.emplace_back(name, zeile.substr(gleich + 1));
  }
  if (!defekt.empty()) BewahreDefekteDatei(*inhalt, defekt);
}

void TRegistry::BewahreDefekteDatei(const std::string& Inhalt, const std::string& GrundText) {
  // Whatever happens next rewrites the file from what could be read; the damaged one
  // stays beside it for the user, never overwriting an earlier copy.
  const std::string basis = datei_ + ".defekt-" + HeuteJJJJMMTT();
  std::string kopie;
  int fehler = 0;
  for (int i = 1; i <= 100 && kopie.empty(); ++i) {
    const std::string name = i == 1 ? basis : basis + "-" + std::to_string(i);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      fehler = errno;
      if (fehler == EEXIST) continue;
      break;
    }
    fehler = 0;
    const bool ok = SchreibeAlles(fd, Inhalt, fehler) && ::fsync(fd) == 0;
    if (!ok && fehler == 0) fehler = errno;
    if (::close(fd) != 0 && ok) fehler = errno;
    if (ok && fehler == 0) {
      kopie = name;
    } else {
      ::unlink(name.c_str());
      break;
    }
  }
  std::string hinweis = "Die Einstellungsdatei \"" + datei_ + "\" ist beschädigt (" + GrundText + ").";
  if (!kopie.empty()) {
    hinweis += " Sie wurde als \"" + kopie + "\" aufbewahrt.";
  } else {
    // Without a copy the damaged file must not be replaced.
    ungesichert_ = true;
    hinweis += " Sie konnte nicht gesichert werden (" + Grund(fehler) + ") und wird daher nicht verändert.";
  }
  hinweis += " Die lesbaren Werte werden verwendet, fehlende mit ihren Vorgaben.";
  hinweise_.push_back(hinweis);
  geaendert_ = true;
}

std::vector<std::string> TRegistry::HoleHinweise() {
  std::vector<std::string> h;
  h.swap(hinweise_);
  return h;
}

std::string TRegistry::StandardDatei() {
  if (const char* p = std::getenv("PARZELLA_REGISTRY"); p && *p) return p;
  std::string basis;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    basis = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    basis = std::string(h) + "/.config";
  else
    basis = ".config";
  return basis + "/Orvanto/registry.ini";
}

TRegistry::Abschnitt* TRegistry::Finde(const std::string& Schluessel) {
  for (auto& a : abschnitte_)
    if (GleicherName(a.name, Schluessel)) return &a;
  return nullptr;
}

const TRegistry::Abschnitt* TRegistry::Finde(const std::string& Schluessel) const {
  for (const auto& a : abschnitte_)
    if (GleicherName(a.name, Schluessel)) return &a;
  return nullptr;
}

std::optional<std::string> TRegistry::Lies(const std::string& Schluessel, const std::string& Name) const {
  if (const Abschnitt* a = Finde(Schluessel))
    for (const auto& [n, w] : a->werte)
      if (GleicherName(n, Name)) return w;
  return std::nullopt;
}

bool TRegistry::WertExistiert(const std::string& Schluessel, const std::string& Name) const {
  return Lies(Schluessel, Name).has_value();
}

void TRegistry::Schreibe(const std::string& Schluessel, const std::string& Name, const std::string& Wert) {
  // A line break would end the value in the file; registry strings of this program
  // never hold one.
  std::string wert = Wert;
  for (char& c : wert)
    if (c == '\n' || c == '\r') c = ' ';
  Abschnitt* a = Finde(Schluessel);
  if (!a) {
    abschnitte_.push_back({Schluessel, {}});
    a = &abschnitte_.back();
  }
  for (auto& [n, w] : a->werte)
    if (GleicherName(n, Name)) {
      if (w != wert) geaendert_ = true;
      w = wert;
      return;
    }
  a->werte.emplace_back(Name, wert);
  geaendert_ = true;
}

void TRegistry::LoescheSchluessel(const std::string& Schluessel) {
  for (auto it = abschnitte_.begin(); it != abschnitte_.end(); ++it)
    if (GleicherName(it->name, Schluessel)) {
      abschnitte_.erase(it);
      geaendert_ = true;
      return;
    }
}

void TRegistry::Speichere() {
  if (!geaendert_) return;
  if (ungesichert_) {
    geaendert_ = false;
    return;
  }
  if (schreibgeschuetzt_) {
    hinweise_.push_back("Die Einstellungsdatei \"" + datei_ +
                        "\" ist schreibgeschützt und bleibt unverändert; fehlende oder berichtigte Werte "
                        "gelten nur für diesen Programmlauf.");
    geaendert_ = false;
    return;
  }
  std::string inhalt;
  for (const auto& a : abschnitte_) {
    if (!inhalt.empty()) inhalt += "\n";
    inhalt += "[" + a.name + "]\n";
    for (const auto& [n, w] : a.werte) inhalt += n + "=" + w + "\n";
  }
  const fs::path ziel(datei_);
  const std::string ordner = ziel.has_parent_path() ? ziel.parent_path().string() : std::string(".");
  std::error_code ec;
  fs::create_directories(ordner, ec);

  // The temporary file lies beside the target, so the rename stays on one file system.
  // mkostemp creates it exclusively with mode 0600: a link planted under a guessed name
  // is never followed, and passwords are never readable by others, not even briefly.
  std::string muster = ordner + "/." + ziel.filename().string() + ".tmp-XXXXXX";
  std::vector<char> name(muster.begin(), muster.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) Schreibfehler(datei_, errno);
  const std::string temp(name.data());
  auto aufgeben = [&](int Fehlernummer) {
    ::unlink(temp.c_str());
    Schreibfehler(datei_, Fehlernummer);
  };
  int fehler = 0;
  if (::fchmod(fd, 0600) != 0 || !SchreibeAlles(fd, inhalt, fehler) || ::fsync(fd) != 0) {
    if (fehler == 0) fehler = errno;
    ::close(fd);
    aufgeben(fehler);
  }
  // NFS and full disks may report a lost write only here.
  if (::close(fd) != 0) aufgeben(errno);
  if (::rename(temp.c_str(), datei_.c_str()) != 0) aufgeben(errno);
  const int dir = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  geaendert_ = false;
}

}  // namespace parzella
