#include "topology/GDBDaten.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/FileStreamLine.h"
#include "core/StringDatei.h"
#include "topology/CodeTabellen.h"

namespace parzella {

namespace {

constexpr std::int32_t kWachstum = 5000;
constexpr std::size_t kSchluesselLaenge = 20;
// The offending line is shown in the message; a line of megabytes (a file without line
// ends) would only bury the message.
constexpr std::size_t kAnzeigeLaenge = 1000;

// The fields of the layouts, columns from 1, both ends included.
struct TSpalte {
  int Von;
  int Bis;
};
constexpr TSpalte kKG{1, 5}, kBaupunkt{6, 6}, kHauptnummer{7, 11}, kUnternummer{12, 16}, kGrenzkataster{18, 18},
    kFormat{21, 21};
// Older layout; GB, EZ and BKZ move by two columns with column 62.
constexpr TSpalte kAltBA{30, 30}, kAltNutzung{32, 33}, kAltFI{35, 35}, kAltFlaeche{36, 44}, kAltEMZ{45, 51},
    kAltPruef{62, 62}, kAltBKZ{52, 59}, kAltGB{61, 65}, kAltEZ{67, 71}, kAltBKZ2{52, 61}, kAltGB2{63, 67},
    kAltEZ2{69, 73};
// 2012 layout.
constexpr TSpalte kBA{20, 20}, kNutzung{22, 23}, kFI{25, 25}, kFlaeche{26, 34}, kEMZ{35, 41}, kBKZ{43, 60}, kGB{62, 66},
    kEZ{68, 72};
// Owner layout.
constexpr TSpalte kEigGB{6, 10}, kEigEZ{11, 15}, kEigLNR{16, 19}, kZaehler{21, 33}, kNenner{34, 46}, kEigText{47, 120};

constexpr int kGSTFelderCSV = 13;
constexpr int kEIGFelderCSV = 17;

bool IstAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IstLeer(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

[[noreturn]] void Fehlerhaft(const std::string& Was) { throw EEingabeFehler(Was); }

[[noreturn]] void KeinInteger(std::string_view Text) {
  throw EKonvertierungsFehler("'" + std::string(Text) + "' ist kein gültiger Integerwert");
}

// The columns of a UTF-8 line by character. A line of plain ASCII, the rule in these
// files, is its own index; otherwise the byte offset of every character is noted once.
class TSpalten {
 public:
  explicit TSpalten(std::string_view Zeile) : zeile_(Zeile), ascii_(IstAscii(Zeile)) {
    if (ascii_) {
      laenge_ = Zeile.size();
      return;
    }
    offsets_.clear();
    std::size_t i = 0;
    while (i < Zeile.size()) {
      offsets_.push_back(static_cast<std::uint32_t>(i));
      // Malformed bytes decode to U+FFFD; the character itself is written EF BF BD.
      if (LeseUtf8(Zeile, i) == 0xFFFD && !EchtesErsatzzeichen(Zeile, offsets_.back()))
        Fehlerhaft("keine gültige UTF-8-Zeichenfolge");
    }
    laenge_ = offsets_.size();
    offsets_.push_back(static_cast<std::uint32_t>(Zeile.size()));
  }

  std::size_t Laenge() const { return laenge_; }

  std::string_view operator()(TSpalte S) const {
    const std::size_t von = static_cast<std::size_t>(S.Von - 1);
    if (von >= laenge_) return {};
    const std::size_t bis = std::min(static_cast<std::size_t>(S.Bis), laenge_);
    if (ascii_) return zeile_.substr(von, bis - von);
    return zeile_.substr(offsets_[von], offsets_[bis] - offsets_[von]);
  }
  char Zeichen(int Spalte) const {
    const std::string_view z = (*this)({Spalte, Spalte});
    return z.size() == 1 ? z[0] : (z.empty() ? ' ' : '\x7f');
  }

 private:
  static bool EchtesErsatzzeichen(std::string_view Zeile, std::size_t Pos) {
    return Zeile.substr(Pos, 3) == "\xEF\xBF\xBD";
  }

  std::string_view zeile_;
  bool ascii_;
  std::size_t laenge_ = 0;
  // One buffer per thread: the parsers are free functions and run for every line.
  static thread_local std::vector<std::uint32_t> offsets_;
};

thread_local std::vector<std::uint32_t> TSpalten::offsets_;

// A well-formed UTF-8 text, checked the way TSpalten checks a line.
void PruefeUtf8(std::string_view Text) { TSpalten pruefung(Text); }

template <std::size_t N>
void SetzeFeld(ShortString<N>& Feld, std::string_view Utf8) {
  if (IstAscii(Utf8))
    Feld.SetzeAnsi(Utf8);
  else
    Feld.Setze(Utf8);
}

// The first N characters of a UTF-8 text.
std::string_view Anfang(std::string_view Utf8, std::size_t N) {
  if (Utf8.size() <= N) return Utf8;
  std::size_t i = 0;
  for (std::size_t k = 0; k < N && i < Utf8.size(); ++k) LeseUtf8(Utf8, i);
  return Utf8.substr(0, i);
}

// Whole numbers as StrToIntKomma reads them (leading blanks, a sign, digits); the fast
// path spares every line a copy, anything else goes the common way and fails there.
std::int32_t Ganzzahl32(std::string_view Text) {
  std::string_view t = Text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int32_t w = 0;
  const auto erg = std::from_chars(t.data(), t.data() + t.size(), w);
  if (!t.empty() && erg.ec == std::errc() && erg.ptr == t.data() + t.size()) return w;
  // Leading blanks are allowed there too; without them the message shows the value.
  return StrToIntKomma(TrimView(Text).empty() ? Text : Text.substr(Text.find_first_not_of(' ')), '.');
}

std::int64_t Ganzzahl64(std::string_view Text) {
  std::string_view t = Text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int64_t w = 0;
  const auto erg = std::from_chars(t.data(), t.data() + t.size(), w);
  if (t.empty() || erg.ec != std::errc() || erg.ptr != t.data() + t.size()) KeinInteger(Text);
  return w;
}

// A number field of a section: -1 when empty.
std::int32_t Zahlenfeld(std::string_view Feld, const char* Name) {
  if (IstLeer(Feld)) return -1;
  try {
    return Ganzzahl32(Feld);
  } catch (const EKonvertierungsFehler& e) {
    throw EKonvertierungsFehler(std::string(Name) + ": " + e.what());
  }
}

std::int64_t Anteil(std::string_view Feld, const char* Name, std::string_view Leer) {
  const std::string_view t = TrimView(Feld);
  try {
    return Ganzzahl64(t.empty() ? Leer : t);
  } catch (const EKonvertierungsFehler& e) {
    throw EKonvertierungsFehler(std::string(Name) + ": " + e.what());
  }
}

void PruefeLaenge(const TSpalten& S, int Noetig, const char* Layout) {
  if (S.Laenge() < static_cast<std::size_t>(Noetig))
    Fehlerhaft("Zeile zu kurz für das " + std::string(Layout) + " (" + std::to_string(S.Laenge()) +
               " Zeichen, erwartet mindestens " + std::to_string(Noetig) + ")");
}

// The owner key: GB as delivered, EZ and LNR with leading zeros.
void EIGSchluessel(std::string& Ziel, std::string_view GB, std::string_view EZ, std::string_view LNR) {
  Ziel.assign(GB);
  if (EZ.size() < 5) Ziel.append(5 - EZ.size(), '0');
  Ziel.append(EZ);
  if (LNR.empty()) LNR = "0";
  if (LNR.size() < 4) Ziel.append(4 - LNR.size(), '0');
  Ziel.append(LNR);
}

// The fields of a CSV line split at ";" (GetFeld: empty fields count, no quoting
// recognised) with their quotes removed (GetFeldQuote). A field that opens a quote must
// close it: otherwise the line was cut, or a ";" inside the quotes split the field and
// every later column would be read from its neighbour.
class TCSVFelder {
 public:
  TCSVFelder(std::string_view Zeile, int Mindestens) {
    felder_.clear();
    std::size_t a = 0;
    while (true) {
      const std::size_t p = Zeile.find(';', a);
      felder_.push_back(Zeile.substr(a, p == std::string_view::npos ? std::string_view::npos : p - a));
      if (p == std::string_view::npos) break;
      a = p + 1;
    }
    if (felder_.size() < static_cast<std::size_t>(Mindestens))
      Fehlerhaft("zu wenige Felder (" + std::to_string(felder_.size()) + ", erwartet " + std::to_string(Mindestens) + ")");
    for (std::size_t i = 0; i < felder_.size(); ++i) {
      const std::string_view f = felder_[i];
      if (f.empty() || f[0] != '"') continue;
      if (f.size() < 2 || f.back() != '"')
        Fehlerhaft("Feld " + std::to_string(i) + ": Anführungszeichen nicht geschlossen");
    }
  }

  // Field Nr without its quotes; Puffer holds it when "" had to become ".
  std::string_view operator()(int Nr, std::string& Puffer) const {
    const std::string_view f = felder_[static_cast<std::size_t>(Nr)];
    if (f.empty() || f[0] != '"') return f;
    const std::string_view innen = f.substr(1, f.size() - 2);
    if (innen.find("\"\"") == std::string_view::npos) return innen;
    Puffer = ErsetzeAlle(innen, "\"\"", "\"");
    return Puffer;
  }

 private:
  static thread_local std::vector<std::string_view> felder_;
};

thread_local std::vector<std::string_view> TCSVFelder::felder_;

}  // namespace

// ---------------------------------------------------------------------------------
// Line parsers

bool LeseGSTZeileFest(std::string_view Zeile, TGDBAbschnitt& A, bool& Layout2012) {
  const TSpalten s(Zeile);
  PruefeLaenge(s, kFormat.Bis, "Format der GDB-GST-Datei");
  A = TGDBAbschnitt{};
  // Community, ".", main number, "/" and sub-number.
  char schluessel[64];
  std::size_t n = 0;
  auto haenge = [&](std::string_view t) {
    const std::size_t k = std::min(t.size(), sizeof schluessel - n);
    std::copy_n(t.data(), k, schluessel + n);
    n += k;
  };
  haenge(s(kKG));
  if (s.Zeichen(kBaupunkt.Von) == '.') haenge(".");
  haenge(TrimView(s(kHauptnummer)));
  const std::string_view unter = TrimView(s(kUnternummer));
  if (!unter.empty()) {
    haenge("/");
    haenge(unter);
  }
  SetzeFeld(A.Schluessel, Anfang({schluessel, n}, kSchluesselLaenge));
  if (s.Zeichen(kGrenzkataster.Von) == 'G') A.Grenzkataster.SetzeAnsi("G");

  Layout2012 = s.Zeichen(kFormat.Von) == ' ';
  if (Layout2012) {
    PruefeLaenge(s, kEZ.Bis, "Format 2012 der GDB-GST-Datei");
    SetzeFeld(A.Benuetzungsart, s(kBA));
    char nutzung[16];
    const std::string_view ba = s(kBA), nu = s(kNutzung);
    std::string_view v;
    if (ba.size() + nu.size() <= sizeof nutzung) {
      std::copy_n(ba.data(), ba.size(), nutzung);
      std::copy_n(nu.data(), nu.size(), nutzung + ba.size());
      v = {nutzung, ba.size() + nu.size()};
    }
    SetzeFeld(A.Nutzung, v);
    SetzeFeld(A.Flaechenindikator, s(kFI));
    A.Flaeche = Zahlenfeld(s(kFlaeche), "Fläche");
    A.EMZ = Zahlenfeld(s(kEMZ), "EMZ");
    SetzeFeld(A.BKZ, s(kBKZ));
    A.GB = Zahlenfeld(s(kGB), "GB");
    A.EZ = Zahlenfeld(s(kEZ), "EZ");
  } else {
    const bool verschoben = s.Zeichen(kAltPruef.Von) == ' ';
    PruefeLaenge(s, verschoben ? kAltEZ2.Bis : kAltEZ.Bis, "Format der GDB-GST-Datei");
    SetzeFeld(A.Benuetzungsart, s(kAltBA));
    SetzeFeld(A.Nutzung, s(kAltNutzung));
    SetzeFeld(A.Flaechenindikator, s(kAltFI));
    A.Flaeche = Zahlenfeld(s(kAltFlaeche), "Fläche");
    A.EMZ = Zahlenfeld(s(kAltEMZ), "EMZ");
    SetzeFeld(A.BKZ, s(verschoben ? kAltBKZ2 : kAltBKZ));
    A.GB = Zahlenfeld(s(verschoben ? kAltGB2 : kAltGB), "GB");
    A.EZ = Zahlenfeld(s(verschoben ? kAltEZ2 : kAltEZ), "EZ");
  }
  return A.GB > 0 && A.EZ > 0;
}

bool LeseGSTZeileCSV(std::string_view Zeile, TGDBAbschnitt& A) {
  PruefeUtf8(Zeile);
  const TCSVFelder f(Zeile, kGSTFelderCSV);
  thread_local std::string puffer, schluessel;
  A = TGDBAbschnitt{};
  schluessel.assign(f(0, puffer));
  schluessel.append(f(1, puffer));
  SetzeFeld(A.Schluessel, Anfang(schluessel, kSchluesselLaenge));
  SetzeFeld(A.Grenzkataster, f(2, puffer));
  schluessel.assign(f(3, puffer));
  schluessel.append(f(4, puffer));
  SetzeFeld(A.Benuetzungsart, f(3, puffer));
  SetzeFeld(A.Nutzung, Anfang(schluessel, 3));
  SetzeFeld(A.Flaechenindikator, f(6, puffer));
  A.Flaeche = Zahlenfeld(f(7, puffer), "Fläche");
  A.EMZ = Zahlenfeld(f(8, puffer), "EMZ");
  SetzeFeld(A.BKZ, f(9, puffer));
  SetzeFeld(A.Zusatzcode, f(10, puffer));
  A.GB = Zahlenfeld(f(11, puffer), "GB");
  A.EZ = Zahlenfeld(f(12, puffer), "EZ");
  return A.GB > 0 && A.EZ > 0;
}

void LeseEIGZeileFest(std::string_view Zeile, bool Konvertieren, TEIGZeileFest& Z) {
  const TSpalten s(Zeile);
  PruefeLaenge(s, kNenner.Bis, "Format der GDB-Eigentümerdatei");
  EIGSchluessel(Z.Schluessel, s(kEigGB), TrimView(s(kEigEZ)), TrimView(s(kEigLNR)));
  Z.ZAEHLER = Anteil(s(kZaehler), "ZAEHLER", "0");
  Z.NENNER = Anteil(s(kNenner), "NENNER", "1");
  const std::string_view text = TrimView(s(kEigText));
  if (Konvertieren)
    Z.Text = KonvertiereText(text);
  else
    Z.Text.assign(text);
}

void TeileEIGTextFest(std::string_view Text, bool FilterAustria, TEIGSatz& S) {
  std::string_view teile[5];
  std::string_view rest = Text;
  for (int i = 0; i < 5; ++i) {
    const std::size_t p = rest.find('_');
    teile[i] = rest.substr(0, p);
    rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
  }
  for (auto& t : S.Texte) t.clear();
  S.IST_JURISTISCH.clear();
  S.REGISTERART.clear();
  S.Texte[static_cast<int>(TEigentuemerText::NAME)].assign(teile[0]);
  S.Texte[static_cast<int>(TEigentuemerText::VORNAME)].assign(teile[1]);
  S.GEBURTSDATUM.assign(Anfang(teile[2], 10));
  std::string& a1 = S.Texte[static_cast<int>(TEigentuemerText::ADRESSE1)];
  if (FilterAustria)
    a1 = OhneOesterreich(teile[3]);
  else
    a1.assign(teile[3]);
  S.Texte[static_cast<int>(TEigentuemerText::ADRESSE2)].assign(teile[4]);
}

void TeileAdresse(std::string_view Adresse, bool FilterAustria, std::string& Adresse1, std::string& Adresse2) {
  Adresse1.clear();
  Adresse2.clear();
  if (Adresse.empty()) return;
  auto gefiltert = [&](std::string_view t) { return FilterAustria ? OhneOesterreich(t) : std::string(t); };
  const std::size_t komma = Adresse.find(',');
  if (komma != std::string_view::npos) {
    Adresse1 = Trim(gefiltert(Adresse.substr(0, komma)));
    Adresse2 = Trim(gefiltert(Adresse.substr(komma + 1)));
    return;
  }
  const std::string a = gefiltert(Adresse);
  const std::size_t ziffer = a.find_last_of("0123456789");
  const std::size_t blank = ziffer == std::string::npos || ziffer == 0 ? std::string::npos : a.rfind(' ', ziffer - 1);
  if (blank == std::string::npos) {
    Adresse1 = a;
    return;
  }
  std::string_view vor = std::string_view(a).substr(0, blank);
  if (!vor.empty() && vor.back() == ',') vor.remove_suffix(1);
  Adresse1.assign(vor);
  Adresse2.assign(std::string_view(a).substr(blank + 1));
}

void LeseEIGZeileCSV(std::string_view Zeile, bool FilterAustria, TEIGSatz& S) {
  PruefeUtf8(Zeile);
  const TCSVFelder f(Zeile, kEIGFelderCSV);
  thread_local std::string puffer, gb, ez;
  gb.assign(f(1, puffer));
  ez.assign(f(2, puffer));
  EIGSchluessel(S.Schluessel, gb, ez, f(3, puffer));
  try {
    S.ZAEHLER = Ganzzahl64(f(4, puffer));
  } catch (const EKonvertierungsFehler& e) {
    throw EKonvertierungsFehler(std::string("ZAEHLER: ") + e.what());
  }
  try {
    S.NENNER = Ganzzahl64(f(5, puffer));
  } catch (const EKonvertierungsFehler& e) {
    throw EKonvertierungsFehler(std::string("NENNER: ") + e.what());
  }
  auto text = [&](TEigentuemerText T) -> std::string& { return S.Texte[static_cast<int>(T)]; };
  text(TEigentuemerText::TITEL_VOR).assign(f(6, puffer));
  text(TEigentuemerText::NAME).assign(f(7, puffer));
  text(TEigentuemerText::VORNAME).assign(f(8, puffer));
  text(TEigentuemerText::TITEL_NACH).assign(f(9, puffer));
  S.GEBURTSDATUM.assign(Anfang(f(10, puffer), 10));
  text(TEigentuemerText::VERTRETUNG).assign(f(11, puffer));
  S.IST_JURISTISCH.assign(f(12, puffer));
  // A legal person's name stands in a column of its own.
  if (S.IST_JURISTISCH == "ja") text(TEigentuemerText::NAME).assign(f(13, puffer));
  S.IST_JURISTISCH.assign(Anfang(S.IST_JURISTISCH, 4));
  S.REGISTERART.assign(Anfang(f(14, puffer), 3));
  text(TEigentuemerText::REGISTERCODE).assign(f(15, puffer));
  TeileAdresse(f(16, puffer), FilterAustria, text(TEigentuemerText::ADRESSE1), text(TEigentuemerText::ADRESSE2));
}

std::string OhneOesterreich(std::string_view Adresse) {
  if (Adresse.find("Österreich") == std::string_view::npos) return std::string(Adresse);
  std::string r = ErsetzeAlle(Adresse, ", Österreich", "");
  r = ErsetzeAlle(r, ",Österreich", "");
  r = ErsetzeAlle(r, "/Österreich", "");
  return ErsetzeAlle(r, " Österreich", "");
}

// ---------------------------------------------------------------------------------
// Files

namespace {

// Reads a land-register file line by line and hands every non-blank line, as UTF-8, to
// Zeile(text, Utf8): Utf8 tells whether the file was UTF-8. A file that begins with the UTF-8 byte-order mark is UTF-8 whatever the
// setting says: the mark leaves no doubt, and read as Windows-1252 its three bytes
// would shift every fixed column. An error of a line comes back with the file, the line
// number and the line itself.
template <class ProZeile>
void LeseZeilen(const std::string& Datei, bool Utf8, bool MitKopf, ProZeile&& Zeile) {
  TFileStreamLineAll leser(Datei);
  std::string_view roh;
  bool ascii = true;
  std::string umgewandelt;
  std::int64_t nr = 0;
  bool kopf = MitKopf;
  bool inhalt = false;
  std::int64_t saetze = 0;
  while (leser.ReadLnView(roh, ascii)) {
    ++nr;
    if (nr == 1 && roh.substr(0, 3) == "\xEF\xBB\xBF") {
      roh.remove_prefix(3);
      Utf8 = true;
    }
    if (IstLeer(roh)) continue;
    inhalt = true;
    if (kopf) {
      kopf = false;
      continue;
    }
    ++saetze;
    std::string_view text = roh;
    if (!Utf8 && !ascii && !IstAscii(roh)) {
      umgewandelt = AnsiToUtf8(roh);
      text = umgewandelt;
    }
    try {
      Zeile(text, Utf8);
    } catch (const EFehler& e) {
      // Shown as UTF-8 whatever it holds: the protocol is text.
      std::string anzeige;
      if (Utf8) {
        std::size_t i = 0;
        for (std::size_t k = 0; k < kAnzeigeLaenge && i < roh.size(); ++k) SchreibeUtf8(anzeige, LeseUtf8(roh, i));
        if (i < roh.size()) anzeige += " …";
      } else {
        anzeige = AnsiToUtf8(roh.substr(0, kAnzeigeLaenge));
        if (roh.size() > kAnzeigeLaenge) anzeige += " …";
      }
      throw EEingabeFehler(Datei + ", Zeile " + std::to_string(nr) + ": " + e.what() + "\rfehlerhafte Zeile\r" + anzeige);
    }
  }
  // An empty extract, or one that stops after its header, is a cut-off delivery: a
  // community always has parcels and owners.
  if (!inhalt) throw EEingabeFehler(Datei + ": die Datei ist leer");
  if (saetze == 0) throw EEingabeFehler(Datei + ": die Datei enthält keine Datensätze");
}

std::vector<std::string> FindeDateien(const std::string& Ordner, bool CSV, const std::string& Anfang,
                                      const std::string& Ende) {
  std::vector<std::string> liste;
  if (CSV) {
    SucheDateien(Ordner, Anfang, "", liste, ".CSV");
    if (liste.empty()) SucheDateien(Ordner, "", Ende, liste, ".CSV");
  } else {
    SucheDateien(Ordner, Anfang, "", liste, ".ASC");
    if (liste.empty()) SucheDateien(Ordner, Anfang, "", liste, ".TXT");
    if (liste.empty()) SucheDateien(Ordner, "", Ende, liste, ".TXT");
  }
  return liste;
}

// Whether a file belongs to the unit: its path names the community as a folder, between
// underscores or after the file kind. Compared without regard to case, as the files
// were found.
bool GehoertZurEinheit(const std::string& Datei, const std::string& Einheit, const std::string& Art, bool CSV) {
  if (Einheit == "SHAPE_EXP") return true;
  const std::string pfad = Gross(Datei);
  const std::string kg = Gross(Einheit);
  const std::string art = Gross(Art);
  for (const std::string& m : {kg + "/", "_" + kg + "_", art + kg, CSV ? art + "CSV" + kg : std::string()})
    if (!m.empty() && pfad.find(m) != std::string::npos) return true;
  return false;
}

// Reads the unit's files in list order; the first that fails ends the loading.
template <class Lese>
void LadeDateien(const std::string& Ordner, const std::string& Einheit, bool CSV, const std::string& Art,
                 const std::string& Ende, const std::string& KeineDateien, const std::string& KeineFuerKG, Lese&& Datei) {
  const std::vector<std::string> dateien = FindeDateien(Ordner, CSV, Art, Ende);
  if (dateien.empty()) throw EFehler(KeineDateien);
  for (const std::string& d : dateien) {
    if (!GehoertZurEinheit(d, Einheit, Art, CSV)) continue;
    try {
      Datei(d);
    } catch (const EEingabeFehler& e) {
      throw EEingabeFehler(std::string(e.what()) + "\r" + KeineFuerKG + Einheit);
    } catch (const EDateiFehler& e) {
      throw EDateiFehler(std::string(e.what()) + "\r" + KeineFuerKG + Einheit);
    } catch (const EFehler& e) {
      throw EFehler(std::string(e.what()) + "\r" + KeineFuerKG + Einheit);
    }
  }
}

// The key of a record as TIDArray takes it (UTF-8) from its stored form.
std::string_view SchluesselUtf8(std::string_view Ansi, std::string& Puffer) {
  if (IstAscii(Ansi)) return Ansi;
  Puffer = AnsiToUtf8(Ansi);
  return Puffer;
}

// Fenwick tree of counts over the ranks 0..n-1.
class TZaehlbaum {
 public:
  explicit TZaehlbaum(std::size_t n) : b_(n + 1, 0) {}
  void Plus(std::size_t k) {
    for (++k; k < b_.size(); k += k & (~k + 1)) ++b_[k];
  }
  // Sum over the ranks below k.
  std::uint32_t Unter(std::size_t k) const {
    std::uint32_t s = 0;
    for (; k > 0; k -= k & (~k + 1)) s += b_[k];
    return s;
  }

 private:
  std::vector<std::uint32_t> b_;
};

// Inserts a file's sections, in file order, with the result of one TIDArray::Insert
// after the other: among equal keys a section lands where the bisection hits, so the
// order of a parcel's sections depends on the whole table at each step, and the
// matching takes the first section that fits. Inserting into the middle of a table of
// millions costs a search and a move per section; when the file's keys all sort after
// the table's (the first file, or communities in ascending order) the places are worked
// out from counts alone (BisektionUeberLauf) and the table is then only appended to.
// Otherwise the sections go in one by one.
void FuegeAbschnitteEin(TIDArray<TGDBAbschnitt>& T, std::vector<TGDBAbschnitt>& Neu) {
  std::string puffer;
  if (Neu.empty()) return;
  auto schluessel = [&](std::uint32_t i) { return Neu[i].Schluessel.Ansi(); };
  std::vector<std::uint32_t> sortiert(Neu.size());
  for (std::uint32_t i = 0; i < sortiert.size(); ++i) sortiert[i] = i;
  // Byte order, as the case-sensitive key comparison has it; equal keys in file order.
  auto vor = [](std::string_view x, std::string_view y) {
    const int v = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    return v != 0 ? v < 0 : x.size() < y.size();
  };
  std::sort(sortiert.begin(), sortiert.end(), [&](std::uint32_t x, std::uint32_t y) {
    const std::string_view a = schluessel(x), b = schluessel(y);
    if (a == b) return x < y;
    return vor(a, b);
  });
  const std::int32_t n0 = T.NumItems();
  const bool danach = n0 == 0 || VergleicheID(Utf8ToAnsi(T.ID(n0)), schluessel(sortiert.front()), T.CaseSensitive) < 0;
  if (!danach || !T.CaseSensitive || T.Unique) {
    for (auto& a : Neu) T.Insert(SchluesselUtf8(a.Schluessel.Ansi(), puffer), a);
    Neu.clear();
    return;
  }
  // Rank of every section's key, and where each key's group starts among the sorted.
  std::vector<std::uint32_t> rang(Neu.size()), anfang;
  for (std::size_t j = 0; j < sortiert.size(); ++j) {
    if (j == 0 || schluessel(sortiert[j - 1]) != schluessel(sortiert[j])) anfang.push_back(static_cast<std::uint32_t>(j));
    rang[sortiert[j]] = static_cast<std::uint32_t>(anfang.size() - 1);
  }
  anfang.push_back(static_cast<std::uint32_t>(sortiert.size()));
  // The groups' order as the insertions one by one would build it.
  std::vector<std::uint32_t> gruppe(Neu.size()), fuellung(anfang.size() - 1, 0);
  TZaehlbaum baum(anfang.size() - 1);
  for (std::uint32_t i = 0; i < Neu.size(); ++i) {
    const std::uint32_t k = rang[i];
    const std::int32_t vor = n0 + static_cast<std::int32_t>(baum.Unter(k));
    const std::int32_t gleich = static_cast<std::int32_t>(fuellung[k]);
    const std::int32_t r = BisektionUeberLauf(n0 + static_cast<std::int32_t>(i), vor, vor + gleich);
    const std::uint32_t stelle = r > 0 ? static_cast<std::uint32_t>(r - vor - 1) : 0;
    std::uint32_t* g = gruppe.data() + anfang[k];
    std::copy_backward(g + stelle, g + fuellung[k], g + fuellung[k] + 1);
    g[stelle] = i;
    ++fuellung[k];
    baum.Plus(k);
  }
  // Every group now lies after the table in key order, and its records in the order
  // the insertions one by one would leave them: they are appended as they stand.
  for (std::size_t k = 0; k + 1 < anfang.size(); ++k) {
    const std::uint32_t* g = gruppe.data() + anfang[k];
    const std::uint32_t c = anfang[k + 1] - anfang[k];
    for (std::uint32_t j = 0; j < c; ++j) T.Anhaengen(SchluesselUtf8(Neu[g[j]].Schluessel.Ansi(), puffer), Neu[g[j]]);
  }
  Neu.clear();
}

}  // namespace

TGDBDaten::TGDBDaten() : abschnitte_(kWachstum), eigentuemer_(kWachstum) { eigentuemer_.Unique = true; }

void TGDBDaten::LadeGSTDaten(const std::string& Ordner, const std::string& Einheit, const TGDBOptionen& O) {
  LadeDateien(Ordner, Einheit, O.CSV, "GST", "Grundstuecke_V2", "Keine GDB-GST-Dateien gefunden!",
              "Keine GDB-GST-Dateien für KG: ", [&](const std::string& d) { LeseGSTDatei(d, O); });
}

void TGDBDaten::LadeEIGDaten(const std::string& Ordner, const std::string& Einheit, const TGDBOptionen& O) {
  LadeDateien(Ordner, Einheit, O.CSV, "EIG", "Eigentuemer", "Keine GDB-Eigentümerdaten-Dateien gefunden!",
              "Keine GDB-Eigentümerdaten-Dateien für KG: ", [&](const std::string& d) { LeseEIGDatei(d, O); });
}

void TGDBDaten::LeseGSTDatei(const std::string& Datei, const TGDBOptionen& O) {
  TGDBAbschnitt a;
  bool katalog2012 = false;
  std::vector<TGDBAbschnitt> neu;
  auto speichere = [&](bool Speichern, bool Layout2012) {
    // The 2012 catalogues follow the extracts as soon as one section says so.
    if (Layout2012 && !katalog2012) {
      SetzeCodeKatalog2012(true);
      katalog2012 = true;
    }
    if (Speichern) neu.push_back(a);
  };
  try {
    if (O.CSV) {
      LeseZeilen(Datei, false, true, [&](std::string_view z, bool) { speichere(LeseGSTZeileCSV(z, a), true); });
    } else {
      LeseZeilen(Datei, false, false, [&](std::string_view z, bool) {
        bool layout2012 = false;
        const bool speichern = LeseGSTZeileFest(z, a, layout2012);
        speichere(speichern, layout2012);
      });
    }
  } catch (...) {
    // The sections before the damaged line stay.
    FuegeAbschnitteEin(abschnitte_, neu);
    throw;
  }
  FuegeAbschnitteEin(abschnitte_, neu);
}

void TGDBDaten::LeseEIGDatei(const std::string& Datei, const TGDBOptionen& O) {
  TEIGSatz satz;
  std::string puffer;
  auto speichere = [&](const TEIGSatz& S) {
    TGDBEigentuemer e;
    const std::string_view schluessel = Anfang(S.Schluessel, kSchluesselLaenge);
    SetzeFeld(e.Schluessel, schluessel);
    e.ZAEHLER = S.ZAEHLER;
    e.NENNER = S.NENNER;
    SetzeFeld(e.GEBURTSDATUM, S.GEBURTSDATUM);
    SetzeFeld(e.IST_JURISTISCH, S.IST_JURISTISCH);
    SetzeFeld(e.REGISTERART, S.REGISTERART);
    const std::size_t vorher = pool_.size();
    std::size_t neu = vorher;
    for (const auto& t : S.Texte) neu += t.size();
    // The positions are 32-bit, as in every owner record the writers read.
    if (neu + 1 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw EFehler("Eigentümerdaten: der Textspeicher fasst nicht mehr als 2 GB");
    for (int k = 0; k < kAnzahlEigentuemerTexte; ++k) {
      e.Text[k] = static_cast<std::int32_t>(pool_.size() + 1);
      pool_ += S.Texte[k];
    }
    e.Text[kAnzahlEigentuemerTexte] = static_cast<std::int32_t>(pool_.size() + 1);
    const std::int32_t anzahl = eigentuemer_.NumItems();
    eigentuemer_.Insert(schluessel, e);
    // A key already in the table: the record is dropped, and so are its texts.
    if (eigentuemer_.NumItems() == anzahl) pool_.resize(vorher);
  };

  if (O.CSV) {
    LeseZeilen(Datei, O.EigUTF8, true, [&](std::string_view z, bool) {
      LeseEIGZeileCSV(z, O.FilterAustria, satz);
      speichere(satz);
    });
    return;
  }
  // Consecutive lines of one key are one owner, their texts joined.
  TEIGZeileFest zeile;
  std::string text;
  bool offen = false;
  auto schliesse = [&]() {
    if (!offen) return;
    TeileEIGTextFest(text, O.FilterAustria, satz);
    speichere(satz);
    offen = false;
  };
  LeseZeilen(Datei, O.EigUTF8, false, [&](std::string_view z, bool Utf8) {
    // The character conversion table is written for the code page.
    LeseEIGZeileFest(z, !Utf8, zeile);
    if (offen && zeile.Schluessel == satz.Schluessel) {
      text += zeile.Text;
      return;
    }
    schliesse();
    satz.Schluessel = zeile.Schluessel;
    satz.ZAEHLER = zeile.ZAEHLER;
    satz.NENNER = zeile.NENNER;
    text = zeile.Text;
    offen = true;
  });
  schliesse();
}

void TGDBDaten::FreigebenGDB() {
  abschnitte_.Clear();
  FreigebenEigentuemer();
}

void TGDBDaten::FreigebenEigentuemer() {
  eigentuemer_.Clear();
  pool_.clear();
  pool_.shrink_to_fit();
}

void TGDBDaten::PolygoneZuruecksetzen() {
  for (std::int32_t k = 1; k <= abschnitte_.NumItems(); ++k) abschnitte_.Ref(k).Polygon = -1;
}

std::string_view TGDBDaten::Text(const TGDBEigentuemer& E, TEigentuemerText T) const {
  const int k = static_cast<int>(T);
  const std::int64_t von = E.Text[k];
  const std::int64_t bis = E.Text[k + 1];
  if (von < 1 || bis <= von || bis - 1 > static_cast<std::int64_t>(pool_.size())) return {};
  return std::string_view(pool_).substr(static_cast<std::size_t>(von - 1), static_cast<std::size_t>(bis - von));
}

}  // namespace parzella
