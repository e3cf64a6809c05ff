#include "core/StringDatei.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/FileStreamLine.h"
#include "core/FormatSettings.h"

#ifndef PARZELLA_VERSION
#define PARZELLA_VERSION "0.0.0"
#endif

namespace fs = std::filesystem;

namespace parzella {

// ---------------------------------------------------------------------------------
// Fields and strings

std::string GetFeld(std::string_view Text, char Trenner, int Nr) {
  for (int i = 0; i < Nr && !Text.empty(); ++i) {
    const std::size_t p = Text.find(Trenner);
    Text = p == std::string_view::npos ? std::string_view() : Text.substr(p + 1);
  }
  return std::string(Text.substr(0, Text.find(Trenner)));
}

std::string GetFeldQuote(std::string_view Text, char Trenner, int Nr) {
  std::string f = GetFeld(Text, Trenner, Nr);
  if (f == "\"\"") return {};
  if (f.empty() || f[0] != '"') return f;
  std::string innen = f.substr(1, f.size() >= 2 ? f.size() - 2 : 0);
  return ErsetzeAlle(innen, "\"\"", "\"");
}

std::string FuelleLinks(std::string_view Text, std::string_view Muster) {
  const std::size_t t = Zeichenanzahl(Text);
  const std::size_t m = Zeichenanzahl(Muster);
  if (t >= m) return std::string(Text);
  // The leading m - t characters of Muster.
  std::size_t pos = 0;
  for (std::size_t k = 0; k < m - t; ++k) LeseUtf8(Muster, pos);
  return std::string(Muster.substr(0, pos)) + std::string(Text);
}

std::string ErsetzeAlle(std::string_view Text, std::string_view Alt, std::string_view Neu) {
  if (Alt.empty()) return std::string(Text);
  std::string r;
  r.reserve(Text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t p = Text.find(Alt, pos);
    if (p == std::string_view::npos) break;
    r.append(Text.substr(pos, p - pos));
    r.append(Neu);
    pos = p + Alt.size();
  }
  r.append(Text.substr(pos));
  return r;
}

std::string_view TrimView(std::string_view Text) {
  std::size_t a = 0;
  std::size_t e = Text.size();
  while (a < e && static_cast<unsigned char>(Text[a]) <= ' ') ++a;
  while (e > a && static_cast<unsigned char>(Text[e - 1]) <= ' ') --e;
  return Text.substr(a, e - a);
}

std::string Trim(std::string_view Text) { return std::string(TrimView(Text)); }

// ---------------------------------------------------------------------------------
// Numbers

std::string FloatToStrKomma(double Wert, int Stellen, char Komma) {
  if (std::isnan(Wert)) return "NAN";
  if (std::isinf(Wert)) return Wert < 0 ? "-INF" : "INF";
  Stellen = std::clamp(Stellen, 0, 18);
  const bool negativ = std::signbit(Wert);
  const double betrag = std::fabs(Wert);

  // Every coordinate of a drawing passes through here, so the digits are assembled in
  // fixed buffers on the stack; only the result is a string (short enough to stay in
  // the string itself).
  // Decimal digits of the value: d[0] d[1] ... times 10^(exp - i).
  char buf[96];
  char ziffern[64];
  int anzahl = 0;
  int exp = 0;
  auto zerlege = [&](int Genauigkeit) {
    const auto ende = Genauigkeit < 0
                          ? std::to_chars(buf, buf + sizeof buf - 1, betrag, std::chars_format::scientific).ptr
                          : std::to_chars(buf, buf + sizeof buf - 1, betrag, std::chars_format::scientific,
                                          Genauigkeit).ptr;
    *ende = '\0';
    anzahl = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9' && anzahl < 64) ziffern[anzahl++] = *p;
    exp = betrag == 0.0 ? 0 : std::atoi(p + 1);
  };
  // The shortest digits that read back as the value round to ten digits or fewer as its
  // exact digits do: they lie within a unit of the seventeenth digit of the value, and a
  // rounding boundary between the two would be a shorter such number. Except where they
  // are the boundary itself, a five just past the last kept place: then the exact digits
  // decide which side the value lies on, and a tie rounds away from zero. Sixty digits
  // hold the whole expansion of every double of coordinate size.
  zerlege(-1);
  const int fuenf = std::min(10, exp + 1 + Stellen);
  if (fuenf >= 0 && anzahl == fuenf + 1 && ziffern[fuenf] == '5') zerlege(60);

  if (exp >= 10) {
    // More than 10 digits before the point: exponent notation (never a coordinate).
    std::snprintf(buf, sizeof buf, "%.9E", Wert);
    std::string s = buf;
    const std::size_t punkt = s.find('.');
    if (punkt != std::string::npos) s[punkt] = Komma;
    return s;
  }

  // Keep at most 10 significant digits and no more than Stellen decimals; round half
  // away from zero on the exact digits.
  const int behalten = std::min(10, exp + 1 + Stellen);
  char kept[16];
  int nk = 0;
  if (behalten >= 0) {
    nk = std::min(behalten, anzahl);
    std::memcpy(kept, ziffern, static_cast<std::size_t>(nk));
    const char naechste = behalten < anzahl ? ziffern[behalten] : '0';
    if (naechste >= '5') {
      int i = nk - 1;
      while (i >= 0 && kept[i] == '9') kept[i--] = '0';
      if (i >= 0) {
        ++kept[i];
      } else {
        std::memmove(kept + 1, kept, static_cast<std::size_t>(nk));
        kept[0] = '1';
        ++nk;
        ++exp;
      }
    }
  }
  // Digits at their decimal places: place of digit i is exp - i.
  char ganz[24];
  int ng = 0;
  char bruch[20];
  std::memset(bruch, '0', sizeof bruch);
  for (int i = 0; i < nk; ++i) {
    const int stelle = exp - i;
    if (stelle >= 0) {
      ganz[ng++] = kept[i];
    } else if (-stelle <= Stellen) {
      bruch[-stelle - 1] = kept[i];
    }
  }
  // Integer places that the kept digits do not reach are zeros.
  if (ng > 0 || exp >= 0)
    while (ng < exp + 1) ganz[ng++] = '0';
  int start = 0;
  while (start < ng && ganz[start] == '0') ++start;
  if (start == ng) {
    ganz[0] = '0';
    start = 0;
    ng = 1;
  }
  bool nullwert = ng - start == 1 && ganz[start] == '0';
  for (int i = 0; nullwert && i < Stellen; ++i) nullwert = bruch[i] == '0';

  char aus[48];
  int n = 0;
  if (negativ && !nullwert) aus[n++] = '-';
  std::memcpy(aus + n, ganz + start, static_cast<std::size_t>(ng - start));
  n += ng - start;
  if (Stellen > 0) {
    aus[n++] = Komma;
    std::memcpy(aus + n, bruch, static_cast<std::size_t>(Stellen));
    n += Stellen;
  }
  return std::string(aus, static_cast<std::size_t>(n));
}

namespace {

[[noreturn]] void KeinGleitkommawert(std::string_view Text) {
  throw EKonvertierungsFehler("'" + std::string(Text) + "' ist kein gültiger Gleitkommawert");
}

[[noreturn]] void KeinIntegerwert(std::string_view Text) {
  throw EKonvertierungsFehler("'" + std::string(Text) + "' ist kein gültiger Integerwert");
}

bool LeseReal(std::string_view Text, char Trenner, double& Wert) {
  const std::string t = Trim(Text);
  std::string normiert;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) normiert += t[i++];
  int ziffern = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    normiert += t[i++];
    ++ziffern;
  }
  if (i < t.size() && t[i] == Trenner) {
    normiert += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      normiert += t[i++];
      ++ziffern;
    }
  }
  if (ziffern == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    normiert += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) normiert += t[i++];
    int expZiffern = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      normiert += t[i++];
      ++expZiffern;
    }
    if (expZiffern == 0) return false;
  }
  if (i != t.size()) return false;
  const char* anfang = normiert.data() + (normiert[0] == '+' ? 1 : 0);
  const auto erg = std::from_chars(anfang, normiert.data() + normiert.size(), Wert);
  return erg.ec == std::errc() && erg.ptr == normiert.data() + normiert.size();
}

bool LeseInt(std::string_view Text, std::int32_t& Wert) {
  std::size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  std::string_view t = Text.substr(i);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto erg = std::from_chars(t.data(), t.data() + t.size(), Wert);
  return erg.ec == std::errc() && erg.ptr == t.data() + t.size();
}

// Komma as the decimal character: its first occurrence becomes the locale's separator
// and later occurrences vanish.
std::string BereiteVor(std::string_view Text, char Komma) {
  const char dez = FormatSettings().DecimalSeparator;
  std::string t(Text);
  if (Komma == dez) return t;
  const std::size_t p = t.find(Komma);
  if (p == std::string::npos) return t;
  t[p] = dez;
  std::string r = t.substr(0, p + 1);
  for (std::size_t i = p + 1; i < t.size(); ++i)
    if (t[i] != Komma) r += t[i];
  return r;
}

}  // namespace

double StrToFloat(std::string_view Text) {
  double w = 0;
  if (!LeseReal(Text, FormatSettings().DecimalSeparator, w)) KeinGleitkommawert(Text);
  return w;
}

std::int32_t StrToInt(std::string_view Text) {
  std::int32_t w = 0;
  if (!LeseInt(Text, w)) KeinIntegerwert(Text);
  return w;
}

bool IstInteger(std::string_view Text) {
  std::int32_t w = 0;
  return LeseInt(Text, w);
}

bool IstZahl(std::string_view Text) {
  double w = 0;
  return LeseReal(Text, FormatSettings().DecimalSeparator, w);
}

double StrToFloatKomma(std::string_view Text, char Komma) {
  // The common case without a copy: a sign, digits and at most one decimal character.
  if (!Text.empty() && Text.size() < 64) {
    char puffer[64];
    std::size_t n = 0, i = 0;
    if (Text[0] == '-') puffer[n++] = '-';
    if (Text[0] == '-' || Text[0] == '+') i = 1;
    bool einfach = true, dezimal = false, ziffern = false;
    for (; i < Text.size() && einfach; ++i) {
      const char c = Text[i];
      if (c >= '0' && c <= '9') {
        puffer[n++] = c;
        ziffern = true;
      } else if (c == Komma && !dezimal) {
        puffer[n++] = '.';
        dezimal = true;
      } else {
        einfach = false;
      }
    }
    double w = 0;
    if (einfach && ziffern) {
      const auto erg = std::from_chars(puffer, puffer + n, w);
      if (erg.ec == std::errc() && erg.ptr == puffer + n) return w;
    }
  }
  const std::string t = BereiteVor(Text, Komma);
  double w = 0;
  if (!LeseReal(t, FormatSettings().DecimalSeparator, w)) KeinGleitkommawert(Text);
  return w;
}

std::int32_t StrToIntKomma(std::string_view Text, char Komma) {
  const std::string t = BereiteVor(Text, Komma);
  std::int32_t w = 0;
  if (!LeseInt(t, w)) KeinIntegerwert(Text);
  return w;
}

std::string FloatToStr(double Wert) {
  char buf[64];
  const auto erg = std::to_chars(buf, buf + sizeof buf, Wert, std::chars_format::fixed);
  std::string s(buf, erg.ptr);
  const std::size_t p = s.find('.');
  if (p != std::string::npos) s[p] = FormatSettings().DecimalSeparator;
  return s;
}

std::string BytesToHex(const std::vector<std::uint8_t>& Bytes) {
  static const char* kZiffern = "0123456789ABCDEF";
  std::string r;
  r.reserve(Bytes.size() * 2);
  for (std::uint8_t b : Bytes) {
    r += kZiffern[b >> 4];
    r += kZiffern[b & 15];
  }
  return r;
}

std::vector<std::uint8_t> RealToBytes(double Wert) {
  std::vector<std::uint8_t> r(8);
  std::memcpy(r.data(), &Wert, 8);
  return r;
}

std::vector<std::uint8_t> IntToBytes(std::int32_t Wert) {
  std::vector<std::uint8_t> r(4);
  std::memcpy(r.data(), &Wert, 4);
  return r;
}

std::vector<std::uint8_t> AddBytes(const std::vector<std::uint8_t>& A,
                                   const std::vector<std::uint8_t>& B) {
  std::vector<std::uint8_t> r(A);
  r.insert(r.end(), B.begin(), B.end());
  return r;
}

// ---------------------------------------------------------------------------------
// Character conversion

void TZeichentabelle::Zuruecksetzen() {
  for (int c = 0; c < 256; ++c) tabelle_[c] = static_cast<std::uint8_t>(c);
}

void TZeichentabelle::Lade(const std::string& Dateiname) {
  Zuruecksetzen();
  if (!DateiExistiert(Dateiname)) throw EFehler(Dateiname + "\rnicht gefunden!");
  TFileStreamLineAll leser(Dateiname);
  std::string zeile;
  std::int64_t nr = 0;
  while (leser.ReadLn(zeile)) {
    ++nr;
    if (zeile.rfind("Rem", 0) == 0 || zeile.rfind("REM", 0) == 0) continue;
    const std::size_t tab = zeile.find('\t');
    if (tab == std::string::npos) continue;
    std::int32_t von = 0, nach = 0;
    try {
      von = StrToIntKomma(zeile.substr(0, tab), '.');
      nach = StrToIntKomma(zeile.substr(tab + 1, 255), '.');
    } catch (const EKonvertierungsFehler& e) {
      throw EKonvertierungsFehler(Dateiname + ", Zeile " + std::to_string(nr) + ": " + e.what());
    }
    if (von >= 1 && von <= 254 && nach >= 1 && nach <= 254)
      tabelle_[von] = static_cast<std::uint8_t>(nach);
  }
}

std::string TZeichentabelle::KonvertiereText(std::string_view Text) const {
  std::string t(Text);
  const std::size_t p = t.find("%%");
  // Only "%%" with three digits is a character code; control letters (underline,
  // degree, ...) and a "%%" that ends the text or is followed by anything else, as in
  // "50%%", are the drawing's own text.
  auto ziffer = [&t](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  if (p != std::string::npos && ziffer(p + 2) && ziffer(p + 3) && ziffer(p + 4)) {
    const std::int32_t n = StrToIntKomma(t.substr(p + 2, 3), '.');
    // Codes outside the code page keep their drawing notation.
    if (n >= 1 && n <= 255) {
      std::string rest = t.substr(p + 5);
      std::size_t bytes = 0;
      for (int i = 0; i < 1000 && bytes < rest.size(); ++i) LeseUtf8(rest, bytes);
      std::string neu = t.substr(0, p);
      SchreibeUtf8(neu, AnsiZeichen(static_cast<std::uint8_t>(n)));
      t = neu + rest.substr(0, bytes);
    }
  }
  std::string r;
  r.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    const char32_t z = LeseUtf8(t, i);
    const int code = AnsiCode(z);
    const std::uint8_t neu = code <= 0 ? 0 : tabelle_[code];
    if (neu == 0)
      SchreibeUtf8(r, z);
    else if (neu < 0x80)
      r += static_cast<char>(neu);
    else
      SchreibeUtf8(r, AnsiZeichen(neu));
  }
  return r;
}

TZeichentabelle& Zeichentabelle() {
  static TZeichentabelle tabelle;
  return tabelle;
}

void LadeZeichentabelle(const std::string& Dateiname) { Zeichentabelle().Lade(Dateiname); }

std::string KonvertiereText(std::string_view Text) { return Zeichentabelle().KonvertiereText(Text); }

// ---------------------------------------------------------------------------------
// Files and folders

namespace {

bool BeginntMit(const std::string& Text, const std::string& Anfang) {
  return Text.compare(0, Anfang.size(), Anfang) == 0 && Text.size() >= Anfang.size();
}

bool EndetMit(const std::string& Text, const std::string& Ende) {
  return Text.size() >= Ende.size() && Text.compare(Text.size() - Ende.size(), Ende.size(), Ende) == 0;
}

std::vector<fs::directory_entry> Eintraege(const fs::path& Ordner) {
  std::vector<fs::directory_entry> r;
  std::error_code ec;
  for (fs::directory_iterator it(Ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    if (it->path().filename().string().rfind('.', 0) == 0) continue;  // hidden
    r.push_back(*it);
  }
  std::sort(r.begin(), r.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    const std::string x = Gross(a.path().filename().string());
    const std::string y = Gross(b.path().filename().string());
    return x != y ? x < y : a.path().filename() < b.path().filename();
  });
  return r;
}

}  // namespace

void SucheDateien(const std::string& Ordner, const std::string& Anfang, const std::string& Ende,
                  std::vector<std::string>& Liste, const std::string& Erweiterung) {
  Liste.clear();
  const std::string anfang = Gross(Anfang);
  const std::string ende = Gross(Ende);
  std::string erw = Gross(Erweiterung);
  if (erw.empty() || erw[0] != '.') erw.insert(erw.begin(), '.');
  std::deque<fs::path> warteschlange{fs::path(Ordner)};
  while (!warteschlange.empty()) {
    const fs::path ordner = warteschlange.front();
    warteschlange.pop_front();
    for (const auto& e : Eintraege(ordner)) {
      std::error_code ec;
      if (e.is_directory(ec)) {
        warteschlange.push_back(e.path());
        continue;
      }
      const std::string name = Gross(e.path().filename().string());
      const std::size_t punkt = name.find('.');
      const std::size_t letzterPunkt = name.rfind('.');
      const std::string stamm = name.substr(0, punkt);
      const std::string erweiterung =
          letzterPunkt == std::string::npos ? std::string() : name.substr(letzterPunkt);
      if (BeginntMit(name, anfang) && EndetMit(stamm, ende) && erweiterung == erw)
        Liste.push_back(e.path().string());
    }
  }
}

void KopiereDateien(const std::string& Quellordner, const std::string& Zielordner,
                    const std::string& Maske) {
  const bool alle = Maske.empty() || Maske == "*.*" || Maske == "*";
  for (const auto& e : Eintraege(Quellordner)) {
    std::error_code ec;
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string();
    if (!alle && fnmatch(Maske.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    fs::copy_file(e.path(), fs::path(Zielordner) / name, fs::copy_options::overwrite_existing, ec);
    if (ec)
      throw EDateiFehler("Datei \"" + e.path().string() + "\" kann nicht nach \"" + Zielordner +
                         "\" kopiert werden. " + ec.message());
  }
}

void HaengeDateiAn(const std::string& Quelle, const std::string& Ziel) {
  std::ifstream ein(Quelle, std::ios::binary);
  if (!ein) throw EDateiFehler("Datei \"" + Quelle + "\" kann nicht geöffnet werden. " + std::strerror(errno));
  std::ofstream aus(Ziel, std::ios::binary | std::ios::app);
  if (!aus) throw EDateiFehler("Datei \"" + Ziel + "\" kann nicht geöffnet werden. " + std::strerror(errno));
  aus << ein.rdbuf();
  if (!aus) throw EDateiFehler("Datei \"" + Ziel + "\" kann nicht geschrieben werden.");
}

void HaengeTextdateiAn(const std::string& Quelle, const std::string& Ziel, bool UTF8) {
  std::ifstream ein(Quelle, std::ios::binary);
  if (!ein) throw EDateiFehler("Datei \"" + Quelle + "\" kann nicht geöffnet werden. " + std::strerror(errno));
  std::error_code ec;
  const bool leer = !fs::exists(Ziel, ec) || fs::file_size(Ziel, ec) == 0;
  std::ofstream aus(Ziel, std::ios::binary | std::ios::app);
  if (!aus) throw EDateiFehler("Datei \"" + Ziel + "\" kann nicht geöffnet werden. " + std::strerror(errno));
  if (UTF8 && leer) aus << "\xEF\xBB\xBF";
  std::string inhalt((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
  if (UTF8 && inhalt.rfind("\xEF\xBB\xBF", 0) == 0) inhalt.erase(0, 3);
  std::size_t pos = 0;
  while (pos < inhalt.size()) {
    std::size_t e = inhalt.find_first_of("\r\n", pos);
    if (e == std::string::npos) e = inhalt.size();
    aus << inhalt.substr(pos, e - pos) << "\r\n";
    if (e < inhalt.size() && inhalt[e] == '\r' && e + 1 < inhalt.size() && inhalt[e + 1] == '\n') ++e;
    pos = e + 1;
  }
  if (!aus) throw EDateiFehler("Datei \"" + Ziel + "\" kann nicht geschrieben werden.");
}

std::string GetDateiVersion() { return PARZELLA_VERSION; }

std::string ProgrammOrdner() {
  std::error_code ec;
  // /proc/self/exe is the executable itself with every symlink resolved, so a link in
  // ~/bin or /usr/local/bin still leads to the installed tree.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return MitTrenner(fs::current_path().string());
  const fs::path bin = exe.parent_path();
  // A build keeps the tables beside the executables; an install puts them in
  // share/parzella of the same prefix, so a moved prefix keeps working.
  for (const char* tabelle : {"Kg.tab", "Nutzungssymbol.tab", "TEXTKONVERTIERUNG.TAB"})
    if (fs::is_regular_file(bin / tabelle, ec)) return MitTrenner(bin.string());
  const fs::path installiert = (bin.parent_path() / "share" / "parzella").lexically_normal();
  if (fs::is_directory(installiert, ec)) return MitTrenner(installiert.string());
  // Neither: the start-up then names the missing table in the executable's folder.
  return MitTrenner(bin.string());
}

std::string MitTrenner(const std::string& Pfad) {
  if (Pfad.empty() || Pfad.back() == '/') return Pfad;
  return Pfad + "/";
}

std::string DateiName(const std::string& Pfad) {
  const std::size_t p = Pfad.find_last_of('/');
  return p == std::string::npos ? Pfad : Pfad.substr(p + 1);
}

std::string DateiOrdner(const std::string& Pfad) {
  const std::size_t p = Pfad.find_last_of('/');
  return p == std::string::npos ? std::string() : Pfad.substr(0, p + 1);
}

std::string DateiErweiterung(const std::string& Pfad) {
  const std::string name = DateiName(Pfad);
  const std::size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ErsetzeErweiterung(const std::string& Pfad, const std::string& Neu) {
  const std::string erw = DateiErweiterung(Pfad);
  return Pfad.substr(0, Pfad.size() - erw.size()) + Neu;
}

bool DateiExistiert(const std::string& Pfad) {
  std::error_code ec;
  return fs::is_regular_file(Pfad, ec);
}

}  // namespace parzella
