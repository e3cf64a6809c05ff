#include "dxftools/DXFModify.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <utility>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/FileStreamLine.h"
#include "core/SichereDatei.h"
#include "core/StringDatei.h"
#include "readers/DXFPaarLeser.h"
#include "topology/CodeTabellen.h"

namespace parzella {

using namespace std::string_view_literals;

namespace {

constexpr char kVorlage[] = "DKM_HeaderModify.DXF";
// Lines of one handled block: its attributes and the end of the sequence.
constexpr std::size_t kMaxBlockZeilen = 200;
constexpr std::size_t kSchreibPuffer = 1 << 20;

// Entity types of DXF drawings of any version. Anything else in the ENTITIES section
// means the drawing is damaged (or not the drawing it claims to be); copied, it would
// pass the damage on under our header.
constexpr std::string_view kObjekttypen[] = {
    "3DFACE", "3DSOLID", "ACAD_PROXY_ENTITY", "ACAD_TABLE", "ARC", "ARCALIGNEDTEXT", "ATTDEF", "ATTRIB",
    "BODY", "CAMERA", "CIRCLE", "DGNUNDERLAY", "DIMENSION", "DWFUNDERLAY", "ELLIPSE", "EXTRUDEDSURFACE",
    "GEOPOSITIONMARKER", "HATCH", "HELIX", "IMAGE", "INSERT", "LEADER", "LIGHT", "LINE", "LOFTEDSURFACE",
    "LWPOLYLINE", "MESH", "MLEADER", "MLINE", "MPOLYGON", "MTEXT", "MULTILEADER", "NURBSURFACE", "OLE2FRAME",
    "OLEFRAME", "PDFUNDERLAY", "PLANESURFACE", "POINT", "POINTCLOUD", "POLYLINE", "RAY", "REGION",
    "REVOLVEDSURFACE", "RTEXT", "SEQEND", "SHAPE", "SOLID", "SPLINE", "SUN", "SURFACE", "SWEPTSURFACE",
    "TABLE", "TEXT", "TOLERANCE", "TRACE", "UNDERLAY", "VERTEX", "VIEWPORT", "WIPEOUT", "XLINE",
};

// Looked up by bisection: the table must stay sorted.
static_assert(std::is_sorted(std::begin(kObjekttypen), std::end(kObjekttypen)));

bool IstObjekttyp(std::string_view Typ) {
  return std::binary_search(std::begin(kObjekttypen), std::end(kObjekttypen), Typ);
}

bool IstNutzungssymbol(std::string_view Name, std::string_view Layer) {
  if (Name.size() != 6 || Name.substr(0, 3) != "FIG") return false;
  int n = 0;
  for (const char c : Name.substr(3)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n == 72) return Layer == "NS"sv || Layer == "VS"sv;
  return n == 30 || (n >= 40 && n <= 42) || (n >= 44 && n <= 65) || n == 78 || (n >= 83 && n <= 92) ||
         (n >= 94 && n <= 98);
}

// The tag correction by block name: attribute blocks and parcel-number blocks with
// their first and second tag; GNTxt: listed in "GN.TXT".
struct TBlockRegel {
  std::string_view Name;
  bool Grundstueck;
  const char* Tag1;
  const char* Tag2;
  bool GNTxt;
};

const TBlockRegel kBlockRegeln[] = {
    {"MBNR", false, "DATUM", nullptr, false},  {"HNU", false, "H", "G", false},
    {"FIG011", false, "PNUM", nullptr, false}, {"FIG012", false, "PNUM", nullptr, false},
    {"FIG013", false, "PNUM", nullptr, false}, {"FIG014", false, "PNUM", nullptr, false},
    {"FIG017", false, "PNUM", nullptr, false}, {"FIG018", false, "PNUM", nullptr, false},
    {"FIG020", false, "PNUM", nullptr, false}, {"FIG024", false, "PNUM", nullptr, false},
    {"FIG025", false, "PNUM", nullptr, false}, {"FIG130", false, "PNUM", nullptr, false},
    {"FIG220", false, "PNUM", nullptr, false}, {"FIG224", false, "PNUM", nullptr, false},
    {"FIG225", false, "PNUM", nullptr, false}, {"GN1", true, "G", nullptr, true},
    {"GN1G", true, "G", nullptr, true},        {"GNP", true, "G", nullptr, true},
    {"GNPG", true, "G", nullptr, true},        {"RN1", true, "G", nullptr, false},
    {"RN1G", true, "G", nullptr, false},       {"GN2", true, "S", "U", true},
    {"GN2G", true, "S", "U", true},            {"RN2", true, "S", "U", false},
    {"RN2G", true, "S", "U", false},
};

const TBlockRegel* FindeRegel(std::string_view Name) {
  for (const auto& r : kBlockRegeln)
    if (Name == r.Name) return &r;
  return nullptr;
}

std::string Abschneiden(std::string Zeile) {
  if (Zeile.size() > 255) Zeile.resize(255);
  return Zeile;
}

// Up to Anzahl characters of a UTF-8 text.
std::string Zeichen(const std::string& Text, std::size_t Anzahl) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < Anzahl && pos < Text.size(); ++i) LeseUtf8(Text, pos);
  return Text.substr(0, pos);
}

std::string Normalisiert(const std::string& Pfad) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(Pfad, ec), ec);
  return p.lexically_normal().string();
}

bool GleicheDatei(const std::string& A, const std::string& B) {
  std::error_code ec;
  if (std::filesystem::equivalent(A, B, ec)) return true;
  return Normalisiert(A) == Normalisiert(B);
}

// A scratch file for the entities of one target, beside it. Closed between inputs in
// folder mode, so that a delivery of many sheets holds one descriptor at a time.
class TKoerper {
 public:
  explicit TKoerper(const std::string& Ordner) {
    std::string muster = MitTrenner(Ordner) + "TopoTemp-XXXXXX.dxf";
    std::vector<char> puffer(muster.begin(), muster.end());
    puffer.push_back('\0');
    const int fd = mkstemps(puffer.data(), 4);
    if (fd < 0)
      throw EDateiFehler("Die temporäre Datei in \"" + Ordner + "\" kann nicht angelegt werden: " +
                         Systemfehler(errno));
    ::close(fd);
    pfad_ = puffer.data();
  }
  ~TKoerper() {
    Schliesse(false);
    if (!pfad_.empty()) std::remove(pfad_.c_str());
  }
  TKoerper(const TKoerper&) = delete;
  TKoerper& operator=(const TKoerper&) = delete;

  void Oeffne() {
    if (f_) return;
    f_ = std::fopen(pfad_.c_str(), "ab");
    if (!f_) Fehler(errno);
  }
  void Schreibe(const std::string& Daten) {
    if (Daten.empty()) return;
    Oeffne();
    if (std::fwrite(Daten.data(), 1, Daten.size(), f_) != Daten.size()) Fehler(errno);
  }
  void Schliesse(bool Pruefen = true) {
    if (!f_) return;
    const bool ok = std::fflush(f_) == 0;
    const int nr = errno;
    const bool zu = std::fclose(f_) == 0;
    f_ = nullptr;
    if (Pruefen && (!ok || !zu)) Fehler(nr ? nr : errno);
  }
  const std::string& Pfad() const { return pfad_; }

 private:
  [[noreturn]] void Fehler(int Nr) {
    throw EDateiFehler("Datei \"" + pfad_ + "\" kann nicht geschrieben werden: " + Systemfehler(Nr));
  }
  std::string pfad_;
  std::FILE* f_ = nullptr;
};

}  // namespace

struct TModify::TZustand {
  // Settings of the run.
  char Komma = '.';
  std::int32_t Stellen = 3;
  bool Tag = false, DoExtend = true, Datei8Z = false, AttDat = false;
  std::string Ausgabeordner, Ausgabedatei;
  std::string Vorlage;  // the template's bytes

  struct TZiel {
    std::string Datei;
    std::unique_ptr<TKoerper> Koerper;
    double RMin = 999999, HMin = 999999, RMax = -999999, HMax = -999999;
    bool Fehler = false;
  };
  std::vector<std::unique_ptr<TZiel>> Ziele;
  std::map<std::string, TZiel*> ZielNachName;
  TZiel* Aktuell = nullptr;

  std::unique_ptr<TSichereDatei> GN, NS;
  std::vector<std::string> Geschrieben, Fehler, Warnungen;
  bool Beendet = false;

  // --- the input being read -----------------------------------------------------
  std::unique_ptr<TFileStreamLine> Leser;
  std::string Datei;
  std::int64_t Zeile = 0;
  std::int32_t Code = -1;
  std::string CodeZeile, Wert;
  std::string Aus;           // entities not yet handed to the scratch file
  std::string GNZeilen, NSZeilen;  // side-file lines of this input
  // A pair of a handled block: its code as read and as a number, and its value.
  struct TPaar {
    std::int32_t Code;
    std::string CodeZeile, Wert;
  };
  std::vector<TPaar> Block;
  TWarnung Warnung;

  [[noreturn]] void EingabeFehler(const std::string& Was) const {
    throw EEingabeFehler(Datei + ", Zeile " + std::to_string(Zeile) + ": " + Was);
  }

  bool LeseZeile(std::string& Ziel) {
    std::string_view z;
    bool ascii = true;
    if (!Leser->ReadLnView(z, ascii)) return false;
    ++Zeile;
    Ziel.assign(z);
    return true;
  }

  // A code line that does not convert would shift every later pair by one line and turn
  // values into codes: the drawing is damaged, and so would be its copy.
  void LeseCode() {
    Code = -1;
    if (!LeseZeile(CodeZeile)) return;
    PruefeCode();
  }

  // The code line in CodeZeile: its code, or the error that names it.
  void PruefeCode() {
    std::int32_t c = 0;
    if (!LeseGruppencode(CodeZeile, Komma, c))
      EingabeFehler("'" + AnsiToUtf8(CodeZeile.substr(0, 40)) +
                    "' ist kein Gruppencode; die Datei ist beschädigt oder keine DXF-Textdatei");
    if (c < 0) EingabeFehler("Gruppencode " + std::to_string(c) + " ist negativ");
    Code = c;
  }

  bool LesePaar() {
    LeseCode();
    return LeseWert();
  }

  bool LeseWert() {
    if (Code < 0) return false;
    if (!LeseZeile(Wert)) EingabeFehler("die Datei endet nach dem Gruppencode " + std::to_string(Code) +
                                        " ohne Wert (abgeschnitten?)");
    if (!Wert.empty() && (static_cast<unsigned char>(Wert.front()) <= ' ' ||
                          static_cast<unsigned char>(Wert.back()) <= ' '))
      Wert = Trim(Wert);
    return true;
  }

  bool Ist(std::int32_t C, std::string_view W) const { return Code == C && Wert == W; }

  double Zahl(std::int32_t C, std::string_view W) const {
    double v = 0;
    try {
      v = StrToFloatKomma(W, Komma);
    } catch (const EKonvertierungsFehler&) {
      EingabeFehler("'" + AnsiToUtf8(W) + "' ist keine Zahl (Gruppencode " + std::to_string(C) + ")");
    }
    if (!std::isfinite(v)) EingabeFehler("'" + AnsiToUtf8(W) + "' ist keine endliche Zahl");
    return v;
  }

  void SchreibePaar() {
    if (Code == 330) return;
    Aus += CodeZeile;
    Aus += "\r\n";
    Aus += Wert;
    Aus += "\r\n";
    if (Aus.size() >= kSchreibPuffer) Leere();
  }
  void Leere() {
    Aktuell->Koerper->Schreibe(Aus);
    Aus.clear();
  }

  void Merke() {
    if (Block.size() * 2 + 2 > kMaxBlockZeilen)
      EingabeFehler("ein Block mit mehr als " + std::to_string(kMaxBlockZeilen) +
                    " Zeilen Attributen (Ungültiger Array-Index!)");
    Block.push_back({Code, CodeZeile, Wert});
  }

  void SchreibeBlock() {
    for (const TPaar& p : Block) {
      if (p.CodeZeile == "330"sv) continue;
      Aus += p.CodeZeile;
      Aus += "\r\n";
      Aus += p.Wert;
      Aus += "\r\n";
    }
    Block.clear();
  }

  // Position of the n-th (from 1) ATTRIB in the block buffer, and of its first group 2.
  std::size_t Attribut(int n) const {
    int k = 0;
    for (std::size_t i = 0; i < Block.size(); ++i) {
      if (Block[i].Code == 0 && Block[i].Wert == "ATTRIB"sv && ++k == n) return i;
    }
    return Block.size();
  }
  std::int32_t Gruppe(std::size_t i) const { return Block[i].Code; }
  void SetzeTag(std::size_t Attrib, const char* Tag) {
    for (std::size_t i = Attrib + 1; i < Block.size() && Gruppe(i) != 0; ++i)
      if (Gruppe(i) == 2) {
        Block[i].Wert = Tag;
        return;
      }
  }

  void Warne(const std::string& Text) {
    Warnungen.push_back(Datei + ", Zeile " + std::to_string(Zeile) + ": " + Text);
    if (Warnung) Warnung("Fehlerhafte DXF-Struktur,\rBlockattribut fehlt!\r" + Warnungen.back());
  }

  void BehandleText() {
    do {
      SchreibePaar();
      if (!LesePaar()) return;
      if (Code == 1) Wert = Utf8ToAnsi(KonvertiereText(AnsiToUtf8(Wert)));
    } while (Code != 0);
  }

  void BehandleInsert() {
    std::string name, layer;
    double r = 0, h = 0;
    SchreibePaar();
    const bool weiter = KopiereDirekt([&](std::int32_t c, std::string_view& w) {
      switch (c) {
        case 2: name.assign(w); break;
        case 8: layer.assign(w); break;
        case 10: r = Zahl(c, w); break;
        case 20: h = Zahl(c, w); break;
        default: break;
      }
    });
    if (!weiter) return;
    if (AttDat && IstNutzungssymbol(name, layer))
      NSZeilen += Abschneiden(FloatToStrKomma(r, Stellen, Komma) + "\t" + FloatToStrKomma(h, Stellen, Komma) + "\t" +
                              Utf8ToAnsi(NutzungsSymbolText(AnsiToUtf8(name)))) +
                  "\r\n";
    const TBlockRegel* regel = FindeRegel(name);
    if (!regel) return;
    if (regel->Grundstueck) {
      BehandleGrundstueck(*regel, name, r, h);
    } else {
      BehandleAttributBlock(*regel, name);
      if (name == "MBNR"sv) {
        // The sheet block sits 0.1 m inside the lower left corner of its 625 x 500 m sheet.
        Aktuell->RMin = std::min(Aktuell->RMin, r - 0.1);
        Aktuell->HMin = std::min(Aktuell->HMin, h - 0.1);
        Aktuell->RMax = std::max(Aktuell->RMax, r - 0.1 + 625);
        Aktuell->HMax = std::max(Aktuell->HMax, h - 0.1 + 500);
      }
    }
  }

  bool AttributeDa(const std::string& Name) {
    if (Ist(0, "ATTRIB")) return true;
    Warne("Block " + AnsiToUtf8(Name) + " ohne Attribute");
    return false;
  }

  void BehandleAttributBlock(const TBlockRegel& R, const std::string& Name) {
    if (!AttributeDa(Name)) return;
    Block.clear();
    bool korrigiert = false;
    do {
      Merke();
      if (!LesePaar()) return;
      if (Code == 2 && Wert == "ATT1_TAG"sv) korrigiert = true;
    } while (!Ist(0, "SEQEND"));
    do {
      Merke();
      if (!LesePaar()) return;
    } while (Code != 0);
    if (Tag) {
      const std::size_t erstes = Attribut(1);
      const std::size_t zweites = Attribut(2);
      if (R.Tag2 && zweites < Block.size()) SetzeTag(zweites, R.Tag2);
      if (!korrigiert) {
        // A copy of the first attribute keeps its incoming tag as its text, so that the
        // authority's tag survives the correction; ATT1_TAG marks the block as done.
        std::size_t ende = erstes + 1;
        while (ende < Block.size() && Gruppe(ende) != 0) ++ende;
        std::vector<TPaar> kopie(Block.begin() + static_cast<std::ptrdiff_t>(erstes),
                                 Block.begin() + static_cast<std::ptrdiff_t>(ende));
        std::string alterTag;
        for (std::size_t i = 1; i < kopie.size(); ++i)
          if (Gruppe(erstes + i) == 2) {
            alterTag = kopie[i].Wert;
            break;
          }
        for (std::size_t i = 1; i < kopie.size(); ++i) {
          const std::int32_t g = Gruppe(erstes + i);
          if (g == 2 || g == 8) kopie[i].Wert = "ATT1_TAG";
          if (g == 1) kopie[i].Wert = alterTag;
        }
        std::size_t seqend = 0;
        for (std::size_t i = 0; i < Block.size(); ++i)
          if (Gruppe(i) == 0 && Block[i].Wert == "SEQEND"sv) {
            seqend = i;
            break;
          }
        if ((Block.size() + kopie.size()) * 2 > kMaxBlockZeilen)
          EingabeFehler("Block " + AnsiToUtf8(Name) + " mit mehr als " + std::to_string(kMaxBlockZeilen) +
                        " Zeilen Attributen (Ungültiger Array-Index!)");
        Block.insert(Block.begin() + static_cast<std::ptrdiff_t>(seqend), kopie.begin(), kopie.end());
      }
      if (erstes < Block.size()) SetzeTag(erstes, R.Tag1);
    }
    SchreibeBlock();
  }

  void BehandleGrundstueck(const TBlockRegel& R, const std::string& Name, double Rechts, double Hoch) {
    const std::string g = !Name.empty() && Name.back() == 'G' ? "G" : "";
    if (!AttributeDa(Name)) return;
    Block.clear();
    std::string text, tag;
    bool tagGefunden = false;
    do {
      Merke();
      if (!LesePaar()) return;
      if (Code == 1) text += (text.empty() ? "" : "/") + Wert;
      if (Code == 2 && !tagGefunden) {
        tag = Wert;
        tagGefunden = true;
      }
    } while (!Ist(0, "SEQEND"));
    do {
      Merke();
      if (!LesePaar()) return;
    } while (Code != 0);
    if (AttDat && R.GNTxt)
      GNZeilen += Abschneiden(FloatToStrKomma(Rechts, Stellen, Komma) + "\t" + FloatToStrKomma(Hoch, Stellen, Komma) +
                              "\t" + tag + "\t" + text + "\t" + g) +
                  "\r\n";
    if (Tag) {
      const std::size_t erstes = Attribut(1), zweites = Attribut(2);
      if (erstes < Block.size()) SetzeTag(erstes, R.Tag1);
      if (R.Tag2 && zweites < Block.size()) SetzeTag(zweites, R.Tag2);
    }
    SchreibeBlock();
  }

  // The ENTITIES section, pair by pair, up to its ENDSEC.
  void KopiereObjekte() {
    bool gelesen = LesePaar();
    // Inserts are looked at whenever something needs what they carry: the tags, the
    // side files, or the extent of the sheet blocks.
    const bool inserts = Tag || AttDat || DoExtend;
    while (gelesen) {
      if (Code == 2 && Wert == "OBJNR"sv) Wert = "ADRNR";
      if (Code == 0) {
        if (Wert == "ENDSEC"sv) return;
        if (!IstObjekttyp(Wert))
          EingabeFehler("unbekannter Objekttyp '" + AnsiToUtf8(Wert.substr(0, 40)) +
                        "' im Abschnitt ENTITIES; die Datei ist beschädigt");
        if (Wert == "TEXT"sv && Tag) {
          BehandleText();
          gelesen = Code >= 0;
          continue;
        }
        if (Wert == "INSERT"sv && inserts) {
          BehandleInsert();
          gelesen = Code >= 0;
          continue;
        }
      }
      SchreibePaar();
      gelesen = KopiereBisObjekt();
    }
    EingabeFehler("der Abschnitt ENTITIES endet nicht mit ENDSEC (Datei abgeschnitten?)");
  }

  // Inside an entity: its pairs go straight from the input to the output buffer,
  // without the copies into CodeZeile and Wert, until the next entity starts. Blick sees
  // each pair that goes out (code, trimmed value) and may change the value. The pair
  // that starts the next entity is read as LesePaar reads it (false at the end of the
  // input); the checks and messages are those of LesePaar.
  template <class Blick>
  bool KopiereDirekt(Blick&& blick) {
    for (;;) {
      std::string_view z;
      bool ascii = true;
      if (!Leser->ReadLnView(z, ascii)) {
        Code = -1;
        return false;
      }
      ++Zeile;
      std::int32_t c = 0;
      if (!LeseGruppencode(z, Komma, c) || c <= 0) {
        // An entity's first pair, or a line that fails; LesePaar's way from here.
        CodeZeile.assign(z);
        PruefeCode();
        return LeseWert();
      }
      // The view is gone with the next line: the code goes out now, or is taken back.
      const std::size_t vorher = Aus.size();
      Aus += z;
      Aus += "\r\n";
      if (!Leser->ReadLnView(z, ascii))
        EingabeFehler("die Datei endet nach dem Gruppencode " + std::to_string(c) + " ohne Wert (abgeschnitten?)");
      ++Zeile;
      if (c == 330) {
        Aus.resize(vorher);
        continue;
      }
      z = TrimView(z);
      blick(c, z);
      Aus += z;
      Aus += "\r\n";
      if (Aus.size() >= kSchreibPuffer) Leere();
    }
  }

  bool KopiereBisObjekt() {
    return KopiereDirekt([](std::int32_t c, std::string_view& w) {
      if (c == 2 && w == "OBJNR"sv) w = "ADRNR"sv;
    });
  }

  void SucheObjekte() {
    for (;;) {
      bool gelesen;
      do {
        gelesen = LesePaar();
      } while (gelesen && !Ist(0, "SECTION"));
      if (!gelesen || !LesePaar())
        EingabeFehler("die Zeichnung hat keinen Abschnitt ENTITIES (Datei abgeschnitten oder keine DXF-Zeichnung?)");
      if (Ist(2, "ENTITIES")) return;
    }
  }
};

TModify::TModify(TWarnung Warnung) : z_(std::make_unique<TZustand>()), warnung_(std::move(Warnung)) {
  z_->Warnung = warnung_;
}

TModify::~TModify() = default;

bool TModify::InitModify(char Komma, std::int32_t Stellen, bool Tag, const std::string& Programmordner,
                         const std::string& Ausgabeordner, const std::string& Ausgabedatei, bool DoExtend,
                         bool Datei8Z, bool AttDat) {
  auto z = std::make_unique<TZustand>();
  z->Warnung = warnung_;
  z->Komma = Komma;
  z->Stellen = Stellen;
  z->Tag = Tag;
  z->DoExtend = DoExtend;
  z->Datei8Z = Datei8Z;
  z->AttDat = AttDat;
  z->Ausgabeordner = Ausgabeordner.empty() ? std::string() : MitTrenner(Ausgabeordner);
  z->Ausgabedatei = Ausgabedatei;
  // Without the template the drawing would lack the block definitions its inserts name.
  const std::string vorlage = MitTrenner(Programmordner) + kVorlage;
  if (!DateiExistiert(vorlage))
    throw EDateiFehler("Die Vorlage \"" + vorlage + "\" für DXF Modify fehlt im Programmordner.");
  z->Vorlage = LeseGanzeDatei(vorlage);
  const std::string ordner = z->Ausgabeordner.empty() ? DateiOrdner(Ausgabedatei) : z->Ausgabeordner;
  if (z->Ausgabeordner.empty()) {
    if (Ausgabedatei.empty()) throw EFehler("DXF Modify: keine Ausgabedatei angegeben.");
    auto ziel = std::make_unique<TZustand::TZiel>();
    ziel->Datei = Ausgabedatei;
    ziel->Koerper = std::make_unique<TKoerper>(ordner.empty() ? std::string(".") : ordner);
    z->Aktuell = ziel.get();
    z->Ziele.push_back(std::move(ziel));
  }
  if (AttDat) {
    z->GN = std::make_unique<TSichereDatei>(ordner + "GN.TXT");
    z->NS = std::make_unique<TSichereDatei>(ordner + "NS.TXT");
  }
  z_ = std::move(z);
  return true;
}

void TModify::ModifyDatei(const std::string& Dateiname, bool NurMSDOS) {
  TZustand& z = *z_;
  if (z.Ausgabeordner.empty() && z.Ziele.empty()) throw EFehler("DXF Modify ist nicht vorbereitet (InitModify).");
  std::string n = DateiName(Dateiname);
  if (z.Datei8Z) n = Zeichen(n, 8) + ".dxf";
  TZustand::TZiel* ziel = nullptr;
  if (z.Ausgabeordner.empty()) {
    ziel = z.Ziele.front().get();
    // A merge target in the folder of its inputs is listed with them in the next run:
    // read, it would come out twice.
    if (GleicheDatei(Dateiname, ziel->Datei)) {
      ziel->Fehler = true;
      z.Fehler.push_back(Dateiname + ": ist die Ausgabedatei dieses Laufs und wird nicht gelesen.");
      throw EEingabeFehler(z.Fehler.back());
    }
  } else {
    const std::string k = GetFeld(n, '.', 0);
    std::string pg, name;
    const std::string datei =
        z.Ausgabeordner + (KGDaten(k, pg, name) ? k + " " + Zeichen(name, 20) + ".dxf" : ErsetzeAlle(n, "T", "G"));
    if (GleicheDatei(Dateiname, datei)) {
      z.Fehler.push_back(Dateiname + ": die Ausgabedatei wäre die Eingabedatei selbst; wählen Sie einen anderen Ordner.");
      throw EEingabeFehler(z.Fehler.back());
    }
    auto it = z.ZielNachName.find(datei);
    if (it == z.ZielNachName.end()) {
      auto neu = std::make_unique<TZustand::TZiel>();
      neu->Datei = datei;
      neu->Koerper = std::make_unique<TKoerper>(z.Ausgabeordner);
      it = z.ZielNachName.emplace(datei, neu.get()).first;
      z.Ziele.push_back(std::move(neu));
    }
    ziel = it->second;
  }
  z.Aktuell = ziel;
  z.Datei = Dateiname;
  z.Zeile = 0;
  z.Aus.clear();
  z.GNZeilen.clear();
  z.NSZeilen.clear();
  try {
    z.Leser = OeffneZeilenLeser(Dateiname, NurMSDOS);
    z.SucheObjekte();
    z.KopiereObjekte();
    z.Leere();
    if (!z.Ausgabeordner.empty()) ziel->Koerper->Schliesse();
  } catch (const std::exception& e) {
    // What this input wrote is incomplete: its target is not written.
    ziel->Fehler = true;
    z.Leser.reset();
    z.Aus.clear();
    try {
      if (!z.Ausgabeordner.empty()) ziel->Koerper->Schliesse();
    } catch (const std::exception&) {
    }
    z.Fehler.push_back(e.what());
    throw;
  }
  z.Leser.reset();
  if (z.GN) z.GN->Schreibe(z.GNZeilen);
  if (z.NS) z.NS->Schreibe(z.NSZeilen);
}

void TModify::BeendeModify() {
  TZustand& z = *z_;
  if (z.Beendet) return;
  z.Beendet = true;
  const bool zusammen = z.Ausgabeordner.empty();
  const bool alleGelesen = z.Fehler.empty();
  for (const auto& ziel : z.Ziele) {
    ziel->Koerper->Schliesse();
    if (ziel->Fehler || (zusammen && !alleGelesen)) continue;
    TSichereDatei f(ziel->Datei);
    std::ostream& o = f.Strom();
    o << "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n";
    if (z.DoExtend)
      o << "  9\r\n$EXTMIN\r\n 10\r\n" << FloatToStrKomma(ziel->RMin, 1, '.') << "\r\n 20\r\n"
        << FloatToStrKomma(ziel->HMin, 1, '.') << "\r\n 30\r\n0.0\r\n  9\r\n$EXTMAX\r\n 10\r\n"
        << FloatToStrKomma(ziel->RMax, 1, '.') << "\r\n 20\r\n" << FloatToStrKomma(ziel->HMax, 1, '.')
        << "\r\n 30\r\n0.0\r\n";
    o << z.Vorlage;
    std::ifstream k(ziel->Koerper->Pfad(), std::ios::binary);
    if (!k) throw EDateiFehler("Die temporäre Datei \"" + ziel->Koerper->Pfad() + "\" kann nicht gelesen werden.");
    std::vector<char> puffer(kSchreibPuffer);
    while (k) {
      k.read(puffer.data(), static_cast<std::streamsize>(puffer.size()));
      o.write(puffer.data(), k.gcount());
    }
    if (k.bad()) throw EDateiFehler("Die temporäre Datei \"" + ziel->Koerper->Pfad() + "\" kann nicht gelesen werden.");
    o << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    f.Schliesse();
    z.Geschrieben.push_back(ziel->Datei);
  }
  z.Ziele.clear();
  // The side files list what was read; with an input missing they would look complete.
  if (alleGelesen) {
    if (z.GN) z.GN->Schliesse();
    if (z.NS) z.NS->Schliesse();
  }
  z.GN.reset();
  z.NS.reset();
}

const std::vector<std::string>& TModify::Geschrieben() const { return z_->Geschrieben; }
const std::vector<std::string>& TModify::Fehler() const { return z_->Fehler; }
const std::vector<std::string>& TModify::Warnungen() const { return z_->Warnungen; }

}  // namespace parzella
