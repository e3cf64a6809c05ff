#include "readers/BlattAnalyse.h"

#include <algorithm>
#include <mutex>
#include <cmath>
#include <unordered_map>

#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "readers/DXFLinien.h"
#include "readers/DXFPaarLeser.h"

namespace parzella {

namespace {

constexpr std::int32_t kTeilFaktor = 100000;
// Classes in the network of pieces: sheet edges, community boundaries of the sheets,
// and community boundaries closed by the outer edge of the delivery.
constexpr std::int32_t kKlasseBlattrand = 256;
constexpr std::int32_t kKlasseKGGrenze = 512;
constexpr std::int32_t kKlasseAussenrand = 1024;

bool IstGeschlossen(const TPolyArrayPoly& p) { return p.LochIndex > PolyFehlerKeinWeg; }
bool IstNormal(const TPolyArrayPoly& p) { return p.LochIndex >= 0; }

std::int32_t Ganzzahl(std::string_view Text) {
  try {
    return StrToIntKomma(Trim(Text), '.');
  } catch (const EKonvertierungsFehler&) {
    return 0;
  }
}

bool IstSchaltjahr(int j) { return (j % 4 == 0 && j % 100 != 0) || j % 400 == 0; }

// Inside test of one polygon with all its rings, for many queries: the ring edges are
// kept in bands of northing, so a query looks only at the edges of its band. Results
// as Innerhalb: kInnen, kAussen, kAufRand (within Toleranz of an edge).
class TPolygonTest {
 public:
  TPolygonTest(const TPolyArray& a, std::int32_t Index) {
    const TPolyArrayPoly& p = a.Item(Index);
    rMin_ = p.RechtsMin;
    rMax_ = p.RechtsMax;
    hMin_ = p.HochMin;
    hMax_ = p.HochMax;
    Ring(a, p);
    std::int32_t loch = p.LochIndex;
    while (loch > 0 && loch <= a.ArrayGr()) {
      const TPolyArrayPoly& l = a.Item(loch);
      Ring(a, l);
      if (l.LochIndex == PolyLoch || l.LochIndex >= 0) break;
      loch = -l.LochIndex;
    }
    const std::size_t n = kanten_.size();
    baender_ = std::max<std::size_t>(1, std::min<std::size_t>(n / 4 + 1, 4096));
    hoehe_ = (hMax_ - hMin_) / static_cast<double>(baender_);
    if (!(hoehe_ > 0)) hoehe_ = 1;
    band_.assign(baender_ + 1, {});
    for (std::uint32_t k = 0; k < n; ++k) {
      const Kante& e = kanten_[k];
      const std::size_t b1 = Band(std::min(e.h1, e.h2)), b2 = Band(std::max(e.h1, e.h2));
      for (std::size_t b = b1; b <= b2; ++b) band_[b].push_back(k);
    }
  }

  std::int32_t Test(double R, double H, double Tol) const {
    if (R < rMin_ - Tol || R > rMax_ + Tol || H < hMin_ - Tol || H > hMax_ + Tol) return kAussen;
    const double tol = Tol > 0 ? Tol : Epsilon;
    // On an edge?
    for (std::size_t b = Band(H - tol), e = Band(H + tol); b <= e; ++b)
      for (std::uint32_t k : band_[b])
        if (Abstand(kanten_[k], R, H) <= tol) return kAufRand;
    // Crossings of the ray to the east.
    bool innen = false;
    for (std::uint32_t k : band_[Band(H)]) {
      const Kante& e = kanten_[k];
      if ((e.h1 > H) != (e.h2 > H)) {
        const double x = e.r1 + (H - e.h1) * (e.r2 - e.r1) / (e.h2 - e.h1);
        if (x > R) innen = !innen;
      }
    }
    return innen ? kInnen : kAussen;
  }

 private:
  struct Kante {
    double r1, h1, r2, h2;
  };

  void Ring(const TPolyArray& a, const TPolyArrayPoly& p) {
    const TPunktArray& pkt = *a.PunktArray();
    for (std::int32_t i = p.Anfang; i < p.Ende; ++i) {
      const TPunktArrayPunkt& x = pkt.Item(a.PunktTab().Item(i).Punkt);
      const TPunktArrayPunkt& y = pkt.Item(a.PunktTab().Item(i + 1).Punkt);
      kanten_.push_back({x.Rechts, x.Hoch, y.Rechts, y.Hoch});
    }
  }

  std::size_t Band(double H) const {
    if (!(H > hMin_)) return 0;
    const double b = (H - hMin_) / hoehe_;
    return b >= static_cast<double>(baender_) ? baender_ : static_cast<std::size_t>(b);
  }

  static double Abstand(const Kante& e, double R, double H) {
    const double dr = e.r2 - e.r1, dh = e.h2 - e.h1;
    const double l2 = dr * dr + dh * dh;
    double t = l2 > 0 ? ((R - e.r1) * dr + (H - e.h1) * dh) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(R - (e.r1 + t * dr), H - (e.h1 + t * dh));
  }

  double rMin_, rMax_, hMin_, hMax_;
  double hoehe_ = 1;
  std::size_t baender_ = 1;
  std::vector<Kante> kanten_;
  std::vector<std::vector<std::uint32_t>> band_;
};

// Community-level boundary lines of the sheets into the analysis network: class 4 and
// up, no arcs (the chords are enough to know the areas). Fed with the vertices a sheet's
// reading kept (TGelesenesBlatt), in their order.
class TAnalyseLinien {
 public:
  TAnalyseLinien(TPunktArray& p, TVektorArray& v) : punkte_(p), vektoren_(v) {}

  void NeuerScheitel(bool NeueLinie, std::int32_t klasse, double R, double H) {
    if (NeueLinie) kette_ = false;
    if (klasse < 4) {
      kette_ = false;
      return;
    }
    TPunktArrayPunkt p;
    p.Rechts = R;
    p.Hoch = H;
    const std::int32_t i = punkte_.InsertItem(p);
    const bool existierte = i > 0;
    const std::int32_t index = std::abs(i);
    if (kette_ && index != letzter_) {
      std::int32_t v = -1;
      if (existierte && letzterExistierte_) {
        v = vektoren_.SucheUnd(letzter_, index);
        if (v < 0) v = vektoren_.SucheUnd(index, letzter_);
      }
      if (v > 0) {
        // The same boundary on another layer: it carries both classes.
        TVektorArrayVektor vek = vektoren_.Item(v);
        if ((vek.UserFlag | klasse) != vek.UserFlag) {
          vek.UserFlag |= klasse;
          vektoren_.SetItem(vek, v);
        }
      } else {
        TVektorArrayVektor vek;
        vek.Pkt1 = letzter_;
        vek.Pkt2 = index;
        vek.Links = vek.Rechts = 0;
        vek.StrukturFlag = 3;
        vek.Zaehler = 1;
        vek.UserFlag = klasse;
        vektoren_.InsertVektor(vek);
      }
    }
    kette_ = true;
    letzter_ = index;
    letzterExistierte_ = existierte;
  }

 private:
  TPunktArray& punkte_;
  TVektorArray& vektoren_;
  bool kette_ = false;
  std::int32_t letzter_ = 0;
  bool letzterExistierte_ = false;
};

// Seeks the ENTITIES section; true when found.
bool SucheEntities(TDXFPaarLeser& l) {
  while (l.LesePaar()) {
    if (l.Code != 0 || l.Wert != "SECTION") continue;
    if (!l.LesePaar()) return false;
    if (l.Code == 2 && l.Wert == "ENTITIES") return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Sheet numbers and header dates

std::string Blattnummer(std::int32_t Meridian, bool MitTrennern, double Rechts, double Hoch) {
  // Whole metres, halves to even.
  const long long R = std::llrint(Rechts);
  const long long H = std::llrint(Hoch);
  long long versatz = 0;
  if (Meridian == 28) versatz = 4;
  if (Meridian == 31) versatz = 34;
  if (Meridian == 34) versatz = 64;
  auto div = [](long long a, long long b) {  // rounds down, also for negative a
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
  };
  auto mod = [&](long long a, long long b) { return a - div(a, b) * b; };
  const long long spalte = div(R + 120000, 10000) + versatz;
  const long long zeile = div(H, 10000) + 1;
  const long long r = mod(R, 10000);
  const long long h = mod(H, 10000);
  const long long blatt = (10000 - h) / 1000 * 8 + r / 1250 + 1;
  const long long viertel = 1 + (r % 1250 > 625 ? 1 : 0) + (h % 1000 <= 500 ? 2 : 0);
  auto zwei = [](long long z) {
    std::string s = std::to_string(z);
    return s.size() < 2 ? "0" + s : s;
  };
  std::string nr = zwei(spalte) + zwei(zeile);
  if (MitTrennern) nr += "-";
  nr += zwei(blatt);
  if (MitTrennern) nr += "/";
  return nr + std::to_string(viertel);
}

TDateTime BlattKopfDatum(const std::string& Wert) {
  std::string t = Wert.empty() ? std::string("19010101") : Wert;
  if (t.size() < 8) t = "19" + t;
  auto ziffern = [&](std::size_t von, std::size_t n, int& z) {
    z = 0;
    if (t.size() < von + n) return false;
    for (std::size_t i = von; i < von + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      z = z * 10 + (t[i] - '0');
    }
    return true;
  };
  int j = 0, m = 0, d = 0;
  static const int tage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.size() != 8 || !ziffern(0, 4, j) || !ziffern(4, 2, m) || !ziffern(6, 2, d) || m < 1 || m > 12 || d < 1 ||
      d > tage[m - 1] + (m == 2 && IstSchaltjahr(j) ? 1 : 0))
    throw EKonvertierungsFehler("\"" + Wert + "\" ist kein gültiges Datum (JJJJMMTT) im Blattkopf!");
  return KodiereDatum(j, m, d);
}

// ---------------------------------------------------------------------------------
// State

struct TBlattAnalyse::TDaten {
  TDaten(char komma, bool fehlerIgnorieren, bool stichtag, double snap, double minAbstand)
      : Komma(komma),
        KGFehlerIgnorieren(fehlerIgnorieren),
        Stichtagsdaten(stichtag),
        Snap(snap),
        MinAbstand(minAbstand),
        Punkte(5000, snap),
        Vektoren(20000, snap, false),
        PG(100),
        KG(100),
        BlattPunkte(500, snap),
        BlattPolygone(500) {
    Blaetter.Unique = true;
    Kopie.Unique = true;
    Vektoren.SetPunktArray(&Punkte);
    for (TPolyArray* p : {&PG, &KG}) {
      p->SetPunktArray(&Punkte);
      p->SetBogenTab(&Vektoren.BogenTab());
    }
    BlattPolygone.SetPunktArray(&BlattPunkte);
  }

  char Komma;
  // Units are formed on worker threads while the next is read: the community search
  // (KGNummerAnPosition) keeps its selection in the polygon array, so one search runs
  // at a time.
  std::mutex KGSuche;
  bool KGFehlerIgnorieren;
  bool Stichtagsdaten;
  double Snap;
  double MinAbstand;
  bool NurMSDOS = true;

  TIDArray<TBlattSatz> Blaetter{100};
  TIDArray<TBlattSatz> Kopie{100};
  bool KopieGenommen = false;
  TBlattSatz Letzter;
  bool LetzterGueltig = false;
  TArray<TKGLabel> Labels{100};
  std::vector<std::string> Dateien;  // full paths in scan order

  TPunktArray Punkte;
  TVektorArray Vektoren;
  TPolyArray PG;
  TPolyArray KG;

  // Sheet rectangles: UserFlag = sheet record; and the file name of each record.
  TPunktArray BlattPunkte;
  TPolyArray BlattPolygone;
  std::vector<std::string> BlattDateien;  // by record number (from 1)
  std::vector<double> RandRechts, RandHoch;

  // Pieces.
  std::unique_ptr<TPunktArray> TeilPunkte;
  std::unique_ptr<TVektorArray> TeilVektoren;
  std::unique_ptr<TPolyArray> Teile;
  TArray<TIndexInt> TeileProKG{100};
  TArray<TIndexInt> TeileProBlatt{100};

  std::set<std::int32_t> RandPolygone;     // community polygons touching the outer edge
  std::set<std::string> LabelOhneKG;
  std::set<std::string> FehlendeDateien;

  // The pseudo community "99999" of pieces without a community (a polygon number past
  // the real ones, spanning the delivery).
  std::int32_t Pseudo = 0;
  double PseudoBox[4] = {0, 0, 0, 0};

  std::int32_t AktuellesKG = -1;
  double Ausdehnung[4] = {999999999999.0, 999999999999.0, -999999999999.0, -999999999999.0};
  // Inside tests of polygons that are asked often: community polygons and pieces.
  std::unordered_map<std::int32_t, std::unique_ptr<TPolygonTest>> KGTests;
  std::unordered_map<std::int32_t, std::unique_ptr<TPolygonTest>> TeilTests;
};

TBlattAnalyse::TBlattAnalyse() = default;
TBlattAnalyse::~TBlattAnalyse() = default;

TBlattAnalyse::TDaten& TBlattAnalyse::D() const {
  if (!daten_) throw EFehler("Es liegt keine Blattanalyse vor!");
  return *daten_;
}

void TBlattAnalyse::InitAnalyse(char Komma, bool KGFehlerIgnorieren, bool Stichtagsdaten, double SnapToleranz,
                                double MinAbstand) {
  FreigabeAnalyse();
  daten_ = std::make_unique<TDaten>(Komma, KGFehlerIgnorieren, Stichtagsdaten, SnapToleranz, MinAbstand);
}

void TBlattAnalyse::FreigabeAnalyse() {
  daten_.reset();
  einzelKG_ = false;
  einzelNummer_ = "99999";
  aktuell_ = TBlattSatz();
  aktuellGueltig_ = false;
  teilListe_.clear();
  treffer_.clear();
}

// ---------------------------------------------------------------------------------
// Scanning one sheet

void TBlattAnalyse::NeuesLabel(const std::string& Wert, double R, double H, std::int32_t Datei) {
  TKGLabel l;
  l.KG.Setze(Wert.empty() ? std::string("***") : Wert);
  l.Rechts = R;
  l.Hoch = H;
  l.Datei = Datei;
  D().Labels.Insert(l);
}

void TBlattAnalyse::AnalysiereBlatt(const std::string& Dateiname, bool NurMSDOS, bool& MBNRGefunden,
                                    bool& Vollstaendig) {
  UebernimmBlatt(LiesBlatt(Dateiname, LeseArt(NurMSDOS)), NurMSDOS, MBNRGefunden, Vollstaendig);
}

TBlattLeseArt TBlattAnalyse::LeseArt(bool NurMSDOS) const {
  const TDaten& d = D();
  return {d.Komma, d.MinAbstand, NurMSDOS};
}

namespace {

// Keeps the vertices the lines of a sheet hand over, for the analysis network.
class TScheitelAufnahme : public TLinienZiel {
 public:
  explicit TScheitelAufnahme(std::vector<TGelesenesBlatt::TScheitel>& s) : s_(s) {}
  std::int32_t NeuerBogen(double, double, double, double) override { return 0; }
  void NeuerLinienpunkt(std::int32_t, bool NeueLinie, const std::string& Layer, double R, double H) override {
    const std::int32_t klasse = KlasseVonLayer(Layer);
    if (klasse < 4) {
      // Only a break of the chain: one is as good as several in a row.
      if (s_.empty() || s_.back().Klasse >= 4) s_.push_back({0, 0, 0, false});
      return;
    }
    s_.push_back({R, H, klasse, NeueLinie});
  }

 private:
  std::vector<TGelesenesBlatt::TScheitel>& s_;
};

}  // namespace

TGelesenesBlatt TBlattAnalyse::LiesBlatt(const std::string& Dateiname, const TBlattLeseArt& Art) {
  TGelesenesBlatt b;
  b.Dateiname = Dateiname;
  TBlattSatz& s = b.Satz;
  s.Datei.Setze(DateiName(Dateiname));
  s.Massstab.Setze("1");
  s.Vollstaendig.Setze("0");
  s.Praefix.Setze("00");
  s.Meridian.Setze("31");
  try {
    TDXFPaarLeser l(Dateiname, Art.NurMSDOS, Art.Komma);
    l.MitCodeZeile = false;
    TScheitelAufnahme linien(b.Scheitel);
    TLinienOptionen o;
    o.Komma = Art.Komma;
    o.Toleranz = Art.MinAbstand;
    o.MindestensEinZwischenpunkt = true;
    std::string layer;
    auto zahl = [&] { return l.Koordinate(); };

    // A drawing cut off anywhere, or no drawing at all, must not pass as analysed.
    if (!SucheEntities(l)) l.Fehler("die Zeichnung hat keinen Abschnitt ENTITIES (leer, abgeschnitten oder keine DXF-Datei)");
    bool sectionEnde = false, dateiEnde = false;
    while (true) {
      if (l.Code != 0) {
        if (!l.LesePaar()) break;
        continue;
      }
      const std::string& e = l.Wert;
      if (e == "EOF") {
        dateiEnde = true;
        break;
      }
      if (e == "LINE") {
        LeseLINE(l, linien, o, layer);
      } else if (e == "POLYLINE") {
        LesePOLYLINE(l, linien, o, layer);
      } else if (e == "LWPOLYLINE") {
        LeseLWPOLYLINE(l, linien, o, layer);
      } else if (e == "INSERT") {
        std::string block;
        double r = 0, h = 0;
        while (l.LesePaar() && l.Code != 0) {
          switch (l.Code) {
            case 2: block = l.Wert; break;
            case 8: layer = l.Wert; break;
            case 10: r = zahl(); break;
            case 20: h = zahl(); break;
            default: break;
          }
        }
        if ((block != "MBNR" && block != "KGN") || !(l.Code == 0 && l.Wert == "ATTRIB")) continue;
        // S1: the first attribute's value or the one tagged DATUM; S2: the first tag, or
        // the one the drawing output saved as ATT1_TAG.
        std::string s1, s2;
        bool erstes = true;
        while (l.Code == 0 && l.Wert == "ATTRIB") {
          std::string wert, tag;
          while (l.LesePaar() && l.Code != 0) {
            if (l.Code == 1) wert = l.Wert;
            if (l.Code == 2) tag = l.Wert;
          }
          if (l.Code < 0) break;  // cut off by the end of the file
          if (erstes) {
            s1 = wert;
            s2 = tag;
            erstes = false;
          }
          if (tag == "DATUM") s1 = wert;
          if (tag == "ATT1_TAG") s2 = wert;
        }
        if (l.Code < 0) break;
        if (block == "KGN") {
          b.Labels.push_back({s1, r, h});
          continue;
        }
        s.Blatt.Setze(GetFeld(s1, '*', 0));
        s.Datum = BlattKopfDatum(GetFeld(s1, '*', 1));
        s.Massstab.Setze(GetFeld(s2, '*', 0));
        s.Meridian.Setze(GetFeld(s2, '*', 1));
        const std::string praefix = GetFeld(s2, '*', 2);
        s.Praefix.Setze(praefix.empty() ? std::string("**") : praefix);
        s.Vollstaendig.Setze(GetFeld(s2, '*', 4).rfind("11", 0) == 0 ? "1" : "0");
        s.RechtsMin = std::nearbyint(r - 0.1);
        s.HochMin = std::nearbyint(h - 0.1);
        s.RechtsMax = s.RechtsMin + 625;
        s.HochMax = s.HochMin + 500;
        std::string fertig = GetFeld(s1, '*', 2);
        if (fertig.empty()) fertig = "U";
        if (fertig != "V" && fertig != "U")
          throw EAltesFormat("Ungültige DKM-Struktur - Fertigstellungsindikatoren fehlen!");
      } else {
        if (e == "ENDSEC") sectionEnde = true;
        l.Verwerfen();
      }
    }
    if (!sectionEnde) l.Fehler("der Abschnitt ENTITIES endet ohne ENDSEC (Datei abgeschnitten?)");
    if (!dateiEnde) l.Fehler("die Zeichnung endet ohne EOF (Datei abgeschnitten?)");
  } catch (...) {
    b.Fehler = std::current_exception();
  }
  return b;
}

void TBlattAnalyse::UebernimmBlatt(const TGelesenesBlatt& Blatt, bool NurMSDOS, bool& MBNRGefunden, bool& Vollstaendig) {
  TDaten& d = D();
  d.NurMSDOS = NurMSDOS;
  const std::int32_t datei = static_cast<std::int32_t>(d.Dateien.size());
  d.Dateien.push_back(Blatt.Dateiname);
  // The file's lines and labels go in as its scan met them; their stores are apart, so
  // the order between a line and a label does not matter.
  TAnalyseLinien linien(d.Punkte, d.Vektoren);
  for (const TGelesenesBlatt::TScheitel& v : Blatt.Scheitel)
    linien.NeuerScheitel(v.NeueLinie, v.Klasse, v.Rechts, v.Hoch);
  for (const TGelesenesBlatt::TLabel& lab : Blatt.Labels) NeuesLabel(lab.Wert, lab.Rechts, lab.Hoch, datei);
  if (Blatt.Fehler) std::rethrow_exception(Blatt.Fehler);

  const TBlattSatz& s = Blatt.Satz;
  d.Blaetter.Insert(s.Datei.Text(), s);
  if (s.Blatt.Laenge > 0) {
    d.Ausdehnung[0] = std::min(d.Ausdehnung[0], s.RechtsMin);
    d.Ausdehnung[1] = std::min(d.Ausdehnung[1], s.HochMin);
    d.Ausdehnung[2] = std::max(d.Ausdehnung[2], s.RechtsMax);
    d.Ausdehnung[3] = std::max(d.Ausdehnung[3], s.HochMax);
  }
  // The labels of this file: the sheet number, and short numbers completed by the
  // sheet's prefix.
  for (std::int32_t i = d.Labels.NumItems(); i >= 1; --i) {
    TKGLabel& lab = d.Labels.Ref(i);
    if (!lab.Neu) break;
    lab.Neu = false;
    lab.Blatt = s.Blatt;
    if (lab.KG.Laenge <= 3) lab.KG.SetzeAnsi(std::string(s.Praefix.Ansi()) + std::string(lab.KG.Ansi()));
  }
  d.Letzter = s;
  d.LetzterGueltig = true;
  MBNRGefunden = s.Blatt.Laenge > 0;
  Vollstaendig = s.Vollstaendig.Ansi() == "1";
}

TDateTime TBlattAnalyse::LetztesBlattDatum() const { return daten_ && daten_->LetzterGueltig ? daten_->Letzter.Datum : 0; }

std::string TBlattAnalyse::LetzterBlattMeridian() const {
  if (!daten_ || !daten_->LetzterGueltig || daten_->Letzter.Blatt.Laenge == 0) return {};
  return daten_->Letzter.Meridian.Text();
}

// ---------------------------------------------------------------------------------
// Build steps

void TBlattAnalyse::AussenrandErmitteln() {
  TDaten& d = D();
  // The outline of the union of all sheets: the edges offered once.
  TPunktArray punkte(500, d.Snap);
  TVektorArray kanten(500, d.Snap, false);
  kanten.SetPunktArray(&punkte);
  auto punkt = [](TPunktArray& a, double r, double h) {
    TPunktArrayPunkt p;
    p.Rechts = r;
    p.Hoch = h;
    return std::abs(a.InsertItem(p));
  };
  for (std::int32_t i = 1; i <= d.Blaetter.NumItems(); ++i) {
    const TBlattSatz& s = d.Blaetter.Item(i);
    if (s.Blatt.Laenge == 0) continue;
    const std::int32_t a = punkt(punkte, s.RechtsMin, s.HochMin), b = punkt(punkte, s.RechtsMin, s.HochMax),
                       c = punkt(punkte, s.RechtsMax, s.HochMax), e = punkt(punkte, s.RechtsMax, s.HochMin);
    kanten.VektorEinbauenPkt(a, b, 0, kNurDoppelte);
    kanten.VektorEinbauenPkt(b, c, 0, kNurDoppelte);
    kanten.VektorEinbauenPkt(c, e, 0, kNurDoppelte);
    kanten.VektorEinbauenPkt(e, a, 0, kNurDoppelte);
  }
  d.Vektoren.SetKannSchneiden(true);
  d.Vektoren.SetUserFlag(kKlasseBlattrand);
  for (std::int32_t i = 1; i <= kanten.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = kanten.Item(i);
    if (v.Zaehler != 1) continue;
    const TPunktArrayPunkt& p1 = punkte.Item(v.Pkt1);
    const TPunktArrayPunkt& p2 = punkte.Item(v.Pkt2);
    const std::int32_t a = punkt(d.Punkte, p1.Rechts, p1.Hoch);
    const std::int32_t b = punkt(d.Punkte, p2.Rechts, p2.Hoch);
    d.Vektoren.VektorEinbauenPkt(a, b, 0, kMitLinieAufPunkt);
  }
}

bool TBlattAnalyse::BildeBlattPG() {
  TDaten& d = D();
  for (std::int32_t i = 1; i <= d.Vektoren.ArrayGr(); ++i) {
    TVektorArrayVektor v = d.Vektoren.Item(i);
    v.StrukturFlag = (v.UserFlag >= 8 && v.UserFlag <= 255 && v.Pkt1 != v.Pkt2) ? 3 : -1;
    v.Links = v.Rechts = 0;
    d.Vektoren.SetItem(v, i);
  }
  d.Vektoren.BildePolygon(&d.PG, false, false, true, 0, true);
  return d.PG.Fehler() != 0;
}

bool TBlattAnalyse::BildeBlattKG() {
  TDaten& d = D();
  d.Vektoren.BildePolygon(&d.KG, true, false, true, 0, true);
  d.KGTests.clear();
  return d.KG.Fehler() != 0;
}

bool TBlattAnalyse::AnalysiereKG() {
  TDaten& d = D();
  TPolyArray& kg = d.KG;
  {
    // The community rings of a delivery are long: each label's test reads only the
    // edges near its northing.
    const TPolyArray::TBaender baender(kg);
    for (std::int32_t i = 1; i <= d.Labels.NumItems(); ++i) {
      TKGLabel& lab = d.Labels.Ref(i);
      const std::int32_t p = kg.Suche(lab.Rechts, lab.Hoch, false);
      lab.Polygon = p;
      if (p <= 0) continue;
      TPolyArrayPoly poly = kg.Item(p);
      if (poly.UserFlag == -1) {
        poly.UserFlag = i;
        kg.SetItem(poly, p);
      } else if (poly.UserFlag > 0 && d.Labels.Item(poly.UserFlag).KG.Ansi() != lab.KG.Ansi()) {
        poly.UserFlag = -2;
        kg.SetItem(poly, p);
      }
    }
  }
  bool fehler = false;
  for (std::int32_t i = 1; i <= kg.ArrayGr(); ++i)
    if (IstNormal(kg.Item(i)) && kg.Item(i).UserFlag < 0) fehler = true;
  // Polygons on either side of the outer edge.
  d.RandPolygone.clear();
  for (std::int32_t i = 1; i <= d.Vektoren.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = d.Vektoren.Item(i);
    if (v.UserFlag < kKlasseBlattrand || v.StrukturFlag < 0) continue;
    for (std::int32_t seite : {v.Links, v.Rechts}) {
      if (seite <= 0 || seite > kg.ArrayGr()) continue;
      const TPolyArrayPoly& p = kg.Item(seite);
      if (IstNormal(p))
        d.RandPolygone.insert(seite);
      else if (p.LochIndex > PolyFehlerKeinWeg && p.MutterIndex > 0)
        d.RandPolygone.insert(p.MutterIndex);
    }
  }
  return fehler;
}

// Looks in the label's own sheet file for a parcel number of the label's community
// inside the polygon.
bool TBlattAnalyse::LabelBestaetigt(const TKGLabel& Label, std::int32_t Polygon) {
  TDaten& d = D();
  if (Label.Datei < 0 || Label.Datei >= static_cast<std::int32_t>(d.Dateien.size())) return false;
  std::int32_t kg = 0;
  try {
    kg = StrToIntKomma(Label.KG.Text(), d.Komma);
  } catch (const EKonvertierungsFehler&) {
    return false;
  }
  try {
    TDXFPaarLeser l(d.Dateien[static_cast<std::size_t>(Label.Datei)], d.NurMSDOS, d.Komma);
    l.MitCodeZeile = false;
    if (!SucheEntities(l)) return false;
    while (true) {
      if (l.Code != 0) {
        if (!l.LesePaar()) return false;
        continue;
      }
      if (l.Wert != "INSERT") {
        l.Verwerfen();
        continue;
      }
      std::string block;
      double r = 0, h = 0;
      while (l.LesePaar() && l.Code != 0) {
        if (l.Code == 2) block = l.Wert;
        if (l.Code == 10) r = l.Koordinate();
        if (l.Code == 20) h = l.Koordinate();
      }
      if (block != "GN1" && block != "GN1G" && block != "GN2" && block != "GN2G") continue;
      if (!(l.Code == 0 && l.Wert == "ATTRIB")) continue;
      std::string tag;
      while (l.LesePaar() && l.Code != 0)
        if (l.Code == 2) tag = l.Wert;
      std::int32_t nr = 0;
      try {
        nr = StrToIntKomma(tag, d.Komma);
      } catch (const EKonvertierungsFehler&) {
        continue;
      }
      if (nr == kg && d.KG.Innerhalb(r, h, 0, Polygon, false) == kInnen) return true;
    }
  } catch (const EFehler&) {
    // A file that cannot be read is skipped.
    return false;
  }
}

bool TBlattAnalyse::BereinigeKGPolygone(std::int32_t& Anzahl) {
  TDaten& d = D();
  TPolyArray& kg = d.KG;
  Anzahl = 0;
  std::map<std::int32_t, std::vector<std::int32_t>> labelsVon;
  for (std::int32_t i = 1; i <= d.Labels.NumItems(); ++i) {
    const std::int32_t p = d.Labels.Item(i).Polygon;
    if (p > 0 && kg.Item(p).UserFlag == -2) labelsVon[p].push_back(i);
  }
  bool fehler = false;
  for (const auto& [p, labels] : labelsVon) {
    TPolyArrayPoly poly = kg.Item(p);
    const std::int32_t n = static_cast<std::int32_t>(labels.size());
    // Majority of the labels, only with more than five of them.
    if (n > 5) {
      const std::int32_t m = n / 2 + 1;
      std::map<std::string, std::int32_t> zahl;
      for (std::int32_t i : labels) ++zahl[std::string(d.Labels.Item(i).KG.Ansi())];
      for (std::int32_t i : labels) {
        const std::int32_t z = zahl[std::string(d.Labels.Item(i).KG.Ansi())];
        if (z >= m) {
          poly.UserFlag = i;
          Anzahl += n - z;
          break;
        }
      }
    }
    // Else a parcel number of the label's community in the label's sheet decides.
    if (poly.UserFlag == -2)
      for (std::int32_t i : labels)
        if (LabelBestaetigt(d.Labels.Item(i), p)) {
          poly.UserFlag = i;
          break;
        }
    kg.SetItem(poly, p);
    if (poly.UserFlag == -2) fehler = true;
  }
  return fehler;
}

void TBlattAnalyse::KGOhneNummer() {
  TDaten& d = D();
  d.LabelOhneKG.clear();
  for (std::int32_t i = 1; i <= d.Labels.NumItems(); ++i) {
    const TKGLabel& l = d.Labels.Item(i);
    if (l.Polygon <= 0 || !IstNormal(d.KG.Item(l.Polygon))) d.LabelOhneKG.insert(l.KG.Text());
  }
}

bool TBlattAnalyse::VerschneideMitBlattraendern() {
  TDaten& d = D();
  d.Teile.reset();
  d.TeilVektoren.reset();
  d.TeilPunkte = std::make_unique<TPunktArray>(5000, d.Snap);
  d.TeilVektoren = std::make_unique<TVektorArray>(20000, d.Snap, true);
  d.TeilVektoren->SetPunktArray(d.TeilPunkte.get());
  d.Teile = std::make_unique<TPolyArray>(1000);
  d.TeilTests.clear();
  TPunktArray& tp = *d.TeilPunkte;
  TVektorArray& tv = *d.TeilVektoren;
  auto punkt = [](TPunktArray& a, double r, double h) {
    TPunktArrayPunkt p;
    p.Rechts = r;
    p.Hoch = h;
    return std::abs(a.InsertItem(p));
  };

  // Every closed ring of the communities, holes included. They go in first, so that
  // a sheet edge along a community boundary keeps the boundary's class.
  const TPolyArray& kg = d.KG;
  for (std::int32_t i = 1; i <= kg.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = kg.Item(i);
    if (!IstGeschlossen(p)) continue;
    for (std::int32_t e = p.Anfang; e < p.Ende; ++e) {
      const std::int32_t pa = kg.PunktTab().Item(e).Punkt, pb = kg.PunktTab().Item(e + 1).Punkt;
      std::int32_t v = d.Vektoren.SucheUnd(pa, pb);
      if (v < 0) v = d.Vektoren.SucheUnd(pb, pa);
      tv.SetUserFlag(v > 0 && d.Vektoren.Item(v).UserFlag >= kKlasseBlattrand ? kKlasseAussenrand : kKlasseKGGrenze);
      const TPunktArrayPunkt& a = d.Punkte.Item(pa);
      const TPunktArrayPunkt& b = d.Punkte.Item(pb);
      tv.VektorEinbauenPkt(punkt(tp, a.Rechts, a.Hoch), punkt(tp, b.Rechts, b.Hoch), 0, kMitLinieAufPunkt);
    }
  }
  // Sheet rectangles: into the network, and as polygons of their own.
  d.BlattPunkte.SetSnapToleranz(d.Snap);
  d.BlattDateien.assign(static_cast<std::size_t>(d.Blaetter.NumItems()) + 1, std::string());
  tv.SetUserFlag(kKlasseBlattrand);
  for (std::int32_t i = 1; i <= d.Blaetter.NumItems(); ++i) {
    const TBlattSatz& s = d.Blaetter.Item(i);
    d.BlattDateien[static_cast<std::size_t>(i)] = s.Datei.Text();
    if (s.Blatt.Laenge == 0) continue;
    const double ecken[5][2] = {{s.RechtsMin, s.HochMin},
                                {s.RechtsMin, s.HochMax},
                                {s.RechtsMax, s.HochMax},
                                {s.RechtsMax, s.HochMin},
                                {s.RechtsMin, s.HochMin}};
    std::int32_t netz[5];
    for (int k = 0; k < 5; ++k) netz[k] = punkt(tp, ecken[k][0], ecken[k][1]);
    for (int k = 0; k < 4; ++k) tv.VektorEinbauenPkt(netz[k], netz[k + 1], 0, kMitLinieAufPunkt);
    TPolyArrayPoly rechteck;
    rechteck.Anfang = d.BlattPolygone.PunktTab().NumItems() + 1;
    for (int k = 0; k < 5; ++k) {
      TPunktTabEintrag e;
      e.Punkt = punkt(d.BlattPunkte, ecken[k][0], ecken[k][1]);
      d.BlattPolygone.PunktTab().Insert(e);
    }
    rechteck.Ende = rechteck.Anfang + 4;
    rechteck.RechtsMin = s.RechtsMin;
    rechteck.HochMin = s.HochMin;
    rechteck.RechtsMax = s.RechtsMax;
    rechteck.HochMax = s.HochMax;
    rechteck.Flaeche = (s.RechtsMax - s.RechtsMin) * (s.HochMax - s.HochMin);
    rechteck.LochIndex = 0;
    rechteck.UserFlag = i;
    d.BlattPolygone.InsertItem(rechteck);
  }
  d.BlattPolygone.SetIstBereinigt(true);
  BaueBlattraender();

  tv.BildePolygon(d.Teile.get(), true, false, true, 0, true);
  return d.Teile->Fehler() != 0;
}

void TBlattAnalyse::BaueBlattraender() {
  TDaten& d = D();
  std::vector<double> rechts, hoch;
  for (std::int32_t i = 1; i <= d.Blaetter.NumItems(); ++i) {
    const TBlattSatz& s = d.Blaetter.Item(i);
    if (s.Blatt.Laenge == 0) continue;
    rechts.push_back(s.RechtsMin);
    rechts.push_back(s.RechtsMax);
    hoch.push_back(s.HochMin);
    hoch.push_back(s.HochMax);
  }
  for (auto* v : {&rechts, &hoch}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  // Narrowing to each community rebuilds the same edges while a worker asks
  // AufBlattrand about the unit before: they are replaced only when they changed.
  if (rechts != d.RandRechts) d.RandRechts = std::move(rechts);
  if (hoch != d.RandHoch) d.RandHoch = std::move(hoch);
}

std::int32_t TBlattAnalyse::PseudoKG() {
  TDaten& d = D();
  if (d.Pseudo > 0) return d.Pseudo;
  d.Pseudo = d.KG.ArrayGr() + 1;
  double box[4] = {kLeer, kLeer, -kLeer, -kLeer};
  for (std::int32_t i = 1; i <= d.Blaetter.NumItems(); ++i) {
    const TBlattSatz& s = d.Blaetter.Item(i);
    if (s.Blatt.Laenge == 0) continue;
    box[0] = std::min(box[0], s.RechtsMin);
    box[1] = std::min(box[1], s.HochMin);
    box[2] = std::max(box[2], s.RechtsMax);
    box[3] = std::max(box[3], s.HochMax);
  }
  std::copy(box, box + 4, d.PseudoBox);
  return d.Pseudo;
}

bool TBlattAnalyse::SucheLoecher() {
  TDaten& d = D();
  if (!d.Teile) throw EFehler("Die Gemeinden sind noch nicht mit den Blatträndern verschnitten!");
  TPolyArray& teile = *d.Teile;
  for (std::int32_t i = 1; i <= d.Blaetter.NumItems(); ++i) {
    TBlattSatz& s = d.Blaetter.Ref(i);
    s.Alle = s.Ausgewaehlt = 0;
  }
  auto setze = [&](std::int32_t t, std::int32_t wert) {
    TPolyArrayPoly p = teile.Item(t);
    p.UserFlag = wert;
    teile.SetItem(p, t);
  };
  bool loecher = false;
  const std::int32_t n = teile.ArrayGr();
  for (std::int32_t t = 1; t <= n; ++t) {
    const TPolyArrayPoly p = teile.Item(t);
    if (!IstNormal(p)) continue;
    double r = 0, h = 0;
    bool gefunden = false;
    for (double f : {100.0, 10.0, 1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001})
      if (teile.FindeZentrum(t, d.Snap * f, r, h)) {
        gefunden = true;
        break;
      }
    if (!gefunden) {
      setze(t, 0);
      if (d.KGFehlerIgnorieren) continue;
      const TPunktArrayPunkt& a = d.TeilPunkte->Item(teile.PunktTab().Item(p.Anfang).Punkt);
      throw EFehler("internes Strukturproblem, prüfen Sie die Toleranz!\r\n" + FloatToStrKomma(a.Rechts, 3, '.') + "/" +
                    FloatToStrKomma(a.Hoch, 3, '.'));
    }
    std::int32_t c = d.KG.Suche(r, h, false);
    if (c < 1) c = 0;
    if (c == 0 && d.KGFehlerIgnorieren && !d.Stichtagsdaten) c = PseudoKG();
    std::int32_t wert = c * kTeilFaktor;
    const std::int32_t b = d.BlattPolygone.Suche(r, h, false);
    if (b < 1) {
      // Outside every delivered sheet: a hole in the delivery.
      loecher = true;
      const std::size_t vorher = d.FehlendeDateien.size();
      Blattliste(t);
      if (d.FehlendeDateien.size() == vorher) {
        // A piece too small for the grid of Blattliste: its label point names the sheet.
        const std::int32_t m = Ganzzahl(d.LetzterGueltig ? d.Letzter.Meridian.Ansi() : std::string_view("31"));
        d.FehlendeDateien.insert("G" + Blattnummer(m, false, r, h) + ".DXF");
      }
    } else {
      const std::int32_t s = d.BlattPolygone.Item(b).UserFlag;
      wert += s;
      TBlattSatz& satz = d.Blaetter.Ref(s);
      ++satz.Alle;
      if (c > 0) ++satz.Ausgewaehlt;
    }
    setze(t, wert);
  }

  // A community boundary that runs along a sheet edge: the piece on either side is
  // registered with the sheet on the other side as well, once per sheet.
  auto seitenTeil = [&](std::int32_t seite) -> std::int32_t {
    if (seite <= 0 || seite > n) return 0;
    const TPolyArrayPoly& p = teile.Item(seite);
    if (IstNormal(p)) return seite;
    if (IstGeschlossen(p) && p.MutterIndex > 0) return p.MutterIndex;
    return 0;
  };
  std::set<std::pair<std::int32_t, std::int32_t>> registriert;
  auto registriere = [&](std::int32_t t, std::int32_t c, std::int32_t s) {
    if (!registriert.insert({t, s}).second) return;
    TPolyArrayPoly kopie = teile.Item(t);
    kopie.UserFlag = c * kTeilFaktor + s;
    teile.InsertItem(kopie);
    TBlattSatz& satz = d.Blaetter.Ref(s);
    ++satz.Alle;
    ++satz.Ausgewaehlt;
  };
  const TVektorArray& tv = *d.TeilVektoren;
  for (std::int32_t i = 1; i <= tv.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = tv.Item(i);
    if (v.StrukturFlag < 0) continue;
    const std::int32_t A = seitenTeil(v.Links), B = seitenTeil(v.Rechts);
    if (A == 0 || B == 0) continue;
    const std::int32_t a = teile.Item(A).UserFlag, b = teile.Item(B).UserFlag;
    const std::int32_t sA = a % kTeilFaktor, sB = b % kTeilFaktor;
    const std::int32_t cA = a / kTeilFaktor, cB = b / kTeilFaktor;
    if (sA < 1 || sB < 1 || sA == sB || cA == cB) continue;
    if (cA >= 1) registriere(A, cA, sB);
    if (cB >= 1) registriere(B, cB, sA);
  }

  d.Kopie = d.Blaetter;
  d.KopieGenommen = true;
  BaueIndizes();
  return loecher;
}

void TBlattAnalyse::BaueIndizes() {
  TDaten& d = D();
  std::vector<TIndexInt> proKG, proBlatt;
  const TPolyArray& teile = *d.Teile;
  for (std::int32_t t = 1; t <= teile.ArrayGr(); ++t) {
    const TPolyArrayPoly& p = teile.Item(t);
    if (!IstNormal(p)) continue;
    const std::int32_t w = std::abs(p.UserFlag);
    const std::int32_t c = w / kTeilFaktor, s = w % kTeilFaktor;
    if (c < 1 || s < 1) continue;
    proKG.push_back({t, c});
    proBlatt.push_back({t, s});
  }
  auto ordne = [](std::vector<TIndexInt>& v, TArray<TIndexInt>& ziel) {
    std::sort(v.begin(), v.end(), [](const TIndexInt& a, const TIndexInt& b) {
      return a.Key != b.Key ? a.Key < b.Key : a.Index < b.Index;
    });
    ziel.Clear();
    for (const auto& e : v) ziel.Insert(e);
  };
  ordne(proKG, d.TeileProKG);
  ordne(proBlatt, d.TeileProBlatt);
}

void TBlattAnalyse::Blattliste(std::int32_t Teil) {
  TDaten& d = D();
  const TPolyArray& teile = *d.Teile;
  const TPolyArrayPoly& p = teile.Item(Teil);
  const std::string_view meridian =
      aktuellGueltig_ ? aktuell_.Meridian.Ansi() : (d.LetzterGueltig ? d.Letzter.Meridian.Ansi() : "31");
  const std::int32_t m = Ganzzahl(meridian);
  for (double r = p.RechtsMin + 100; r < p.RechtsMax; r += 625)
    for (double h = p.HochMin + 100; h < p.HochMax; h += 500)
      if (teile.Innerhalb(r, h, 1, Teil, false) == kInnen)
        d.FehlendeDateien.insert("G" + Blattnummer(m, false, r, h) + ".DXF");
}

// ---------------------------------------------------------------------------------
// Results

std::int32_t TBlattAnalyse::AnzahlLabelOhneKG() const {
  return daten_ ? static_cast<std::int32_t>(daten_->LabelOhneKG.size()) : 0;
}

std::string TBlattAnalyse::LabelOhneKG(std::int32_t i) const {
  auto it = D().LabelOhneKG.begin();
  std::advance(it, i - 1);
  return *it;
}

std::int32_t TBlattAnalyse::AnzahlFehlendeDateien() const {
  return daten_ ? static_cast<std::int32_t>(daten_->FehlendeDateien.size()) : 0;
}

std::string TBlattAnalyse::FehlendeDatei(std::int32_t i) const {
  auto it = D().FehlendeDateien.begin();
  std::advance(it, i - 1);
  return *it;
}

const TIDArray<TBlattSatz>* TBlattAnalyse::Blaetter() const { return daten_ ? &daten_->Blaetter : nullptr; }
const TArray<TKGLabel>* TBlattAnalyse::Labels() const { return daten_ ? &daten_->Labels : nullptr; }
const TPolyArray* TBlattAnalyse::KGPolygone() const { return daten_ ? &daten_->KG : nullptr; }
const TPolyArray* TBlattAnalyse::PGPolygone() const { return daten_ ? &daten_->PG : nullptr; }
const TPolyArray* TBlattAnalyse::Teile() const { return daten_ ? daten_->Teile.get() : nullptr; }
const TArray<TIndexInt>* TBlattAnalyse::TeileProKG() const { return daten_ ? &daten_->TeileProKG : nullptr; }

bool TBlattAnalyse::Ausdehnung(double& RechtsMin, double& HochMin, double& RechtsMax, double& HochMax) const {
  if (!daten_ || daten_->Ausdehnung[0] > daten_->Ausdehnung[2]) return false;
  RechtsMin = daten_->Ausdehnung[0];
  HochMin = daten_->Ausdehnung[1];
  RechtsMax = daten_->Ausdehnung[2];
  HochMax = daten_->Ausdehnung[3];
  return true;
}

std::int32_t TBlattAnalyse::AnzahlKGPolygone() const { return daten_ ? daten_->KG.ArrayGr() : 0; }

std::string TBlattAnalyse::PolygonKG(std::int32_t c) const {
  if (!daten_) return {};
  const TDaten& d = *daten_;
  if (c > 0 && c == d.Pseudo) return "99999";
  if (c < 1 || c > d.KG.ArrayGr()) return {};
  const std::int32_t u = d.KG.Item(c).UserFlag;
  if (u < 1 || u > d.Labels.NumItems()) return {};
  return d.Labels.Item(u).KG.Text();
}

bool TBlattAnalyse::IstNormalesKGPolygon(std::int32_t c) const {
  return daten_ && c >= 1 && c <= daten_->KG.ArrayGr() && IstNormal(daten_->KG.Item(c));
}

std::string TBlattAnalyse::KGNummer(std::int32_t i) const { return PolygonKG(i); }

std::vector<std::string> TBlattAnalyse::KGNummern() const {
  std::vector<std::string> r;
  if (!daten_) return r;
  std::set<std::string> gesehen;
  const std::int32_t n = daten_->KG.ArrayGr() + (daten_->Pseudo > 0 ? 1 : 0);
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string kg = PolygonKG(i);
    if (!kg.empty() && gesehen.insert(kg).second) r.push_back(kg);
  }
  return r;
}

bool TBlattAnalyse::KGAmRand(const std::string& KG) const {
  if (!daten_ || KG == "SHAPE_EXP") return false;
  for (std::int32_t p : daten_->RandPolygone)
    if (PolygonKG(p) == KG) return true;
  return false;
}

// ---------------------------------------------------------------------------------
// Narrowing during a run

void TBlattAnalyse::AnalyseZuruecksetzen() {
  if (!daten_) return;
  TDaten& d = *daten_;
  if (d.KopieGenommen) d.Blaetter = d.Kopie;
  if (d.Teile)
    for (std::int32_t t = 1; t <= d.Teile->ArrayGr(); ++t) {
      TPolyArrayPoly p = d.Teile->Item(t);
      if (p.UserFlag < 0 && IstNormal(p)) {
        p.UserFlag = -p.UserFlag;
        d.Teile->SetItem(p, t);
      }
    }
  for (std::int32_t i = 1; i <= d.Labels.NumItems(); ++i) d.Labels.Ref(i).Ausgewaehlt = true;
  BaueBlattraender();
}

void TBlattAnalyse::KGAusschliessen(const std::string& KG) {
  if (!daten_) return;
  TDaten& d = *daten_;
  const std::int32_t n = d.KG.ArrayGr() + (d.Pseudo > 0 ? 1 : 0);
  for (std::int32_t c = 1; c <= n; ++c) {
    if (PolygonKG(c) != KG) continue;
    if (c <= d.KG.ArrayGr()) {
      const std::int32_t u = d.KG.Item(c).UserFlag;
      if (u >= 1 && u <= d.Labels.NumItems()) d.Labels.Ref(u).Ausgewaehlt = false;
    }
    if (!d.Teile) continue;
    std::int32_t von = 0, bis = -1;
    if (!SucheIndexIntBereich(d.TeileProKG, c, von, bis)) continue;
    for (std::int32_t k = von; k <= bis; ++k) {
      const std::int32_t t = d.TeileProKG.Item(k).Index;
      TPolyArrayPoly p = d.Teile->Item(t);
      if (p.UserFlag <= 0) continue;
      const std::int32_t s = p.UserFlag % kTeilFaktor;
      p.UserFlag = -p.UserFlag;
      d.Teile->SetItem(p, t);
      if (s >= 1 && s <= d.Blaetter.NumItems()) --d.Blaetter.Ref(s).Ausgewaehlt;
    }
  }
}

void TBlattAnalyse::KGAuswaehlen(const std::string& KG) {
  if (!daten_) return;
  TDaten& d = *daten_;
  d.AktuellesKG = -1;
  // The first label of K whose polygon K names; else the first label of K.
  for (std::int32_t i = 1; i <= d.Labels.NumItems() && d.AktuellesKG < 0; ++i) {
    const TKGLabel& l = d.Labels.Item(i);
    if (l.KG.Text() == KG && l.Polygon > 0 && PolygonKG(l.Polygon) == KG) d.AktuellesKG = l.Polygon;
  }
  for (std::int32_t i = 1; i <= d.Labels.NumItems() && d.AktuellesKG < 0; ++i) {
    const TKGLabel& l = d.Labels.Item(i);
    if (l.KG.Text() == KG) d.AktuellesKG = l.Polygon;
  }
  if (d.AktuellesKG < 0 && d.Pseudo > 0 && KG == "99999") d.AktuellesKG = d.Pseudo;
}

bool TBlattAnalyse::KGHatDaten() const {
  if (!daten_ || !daten_->Teile) return false;
  const TDaten& d = *daten_;
  const std::string kg = PolygonKG(d.AktuellesKG);
  if (kg.empty()) return false;
  const std::int32_t n = d.KG.ArrayGr() + (d.Pseudo > 0 ? 1 : 0);
  for (std::int32_t c = 1; c <= n; ++c) {
    if (PolygonKG(c) != kg) continue;
    std::int32_t von = 0, bis = -1;
    if (!SucheIndexIntBereich(d.TeileProKG, c, von, bis)) continue;
    for (std::int32_t k = von; k <= bis; ++k)
      if (d.Teile->Item(d.TeileProKG.Item(k).Index).UserFlag > 0) return true;
  }
  return false;
}

bool TBlattAnalyse::DateiEnthaeltAuswahl(const std::string& Dateiname) const {
  if (!daten_) return true;
  const std::int32_t i = daten_->Blaetter.SucheID(DateiName(Dateiname));
  return i > 0 && daten_->Blaetter.Item(i).Ausgewaehlt != 0;
}

void TBlattAnalyse::InitEinzelKG(const std::string& KG) {
  einzelKG_ = true;
  einzelNummer_ = KG.empty() ? std::string("99999") : KG;
  if (daten_) daten_->Blaetter.Clear();
  aktuell_ = TBlattSatz();
  aktuellGueltig_ = false;
  teilListe_.clear();
}

void TBlattAnalyse::InitOhneEinzelKG() {
  einzelKG_ = false;
  einzelNummer_ = "99999";
  if (daten_) daten_->Blaetter.Clear();
  aktuell_ = TBlattSatz();
  aktuellGueltig_ = false;
  teilListe_.clear();
}

// ---------------------------------------------------------------------------------
// Look-ups

bool TBlattAnalyse::SucheDateiInfo(const std::string& Dateiname) {
  if (einzelKG_ || !daten_) return true;
  TDaten& d = *daten_;
  teilListe_.clear();
  const std::int32_t i = d.Blaetter.SucheID(DateiName(Dateiname));
  if (i <= 0) {
    aktuell_ = TBlattSatz();
    aktuellGueltig_ = false;
    return false;
  }
  aktuell_ = d.Blaetter.Item(i);
  aktuellGueltig_ = true;
  std::int32_t von = 0, bis = -1;
  if (d.Teile && SucheIndexIntBereich(d.TeileProBlatt, i, von, bis))
    for (std::int32_t k = von; k <= bis; ++k) {
      const std::int32_t t = d.TeileProBlatt.Item(k).Index;
      const std::int32_t w = d.Teile->Item(t).UserFlag;
      if (w <= kTeilFaktor) continue;
      std::string kg = PolygonKG(w / kTeilFaktor);
      if (kg.empty()) continue;
      teilListe_.push_back({t, std::move(kg), false});
    }
  return true;
}

double TBlattAnalyse::MassstabFaktor() {
  if (aktuell_.Massstab.Laenge == 0) return 1.0;
  const double f = StrToFloatKomma(aktuell_.Massstab.Text(), FormatSettings().DecimalSeparator);
  return f > 0 ? f : 1.0;
}

TDateTime TBlattAnalyse::BlattDatum() { return aktuell_.Datum; }

std::string TBlattAnalyse::BlattMeridian() const {
  if (!aktuellGueltig_ || aktuell_.Blatt.Laenge == 0) return {};
  return aktuell_.Meridian.Text();
}

std::int32_t TBlattAnalyse::TeilInnerhalb(std::int32_t Teil, double R, double H, double Tol) const {
  TDaten& d = *daten_;
  const TPolyArrayPoly& p = d.Teile->Item(Teil);
  if (R < p.RechtsMin - Tol || R > p.RechtsMax + Tol || H < p.HochMin - Tol || H > p.HochMax + Tol) return kAussen;
  auto& test = d.TeilTests[p.Anfang];
  if (!test) test = std::make_unique<TPolygonTest>(*d.Teile, Teil);
  return test->Test(R, H, Tol);
}

std::string TBlattAnalyse::KGAnPosition(bool Mehrfach, std::int32_t& Anzahl, double R, double H) {
  treffer_.clear();
  if (einzelKG_ || !daten_) {
    Anzahl = 1;
    const std::string kg = einzelKG_ ? einzelNummer_ : std::string("99999");
    treffer_.push_back(kg);
    return kg;
  }
  const double tol = daten_->Snap;
  for (auto& e : teilListe_) e.Treffer = false;
  Anzahl = 0;
  if (!Mehrfach) {
    for (auto& e : teilListe_)
      if (TeilInnerhalb(e.Teil, R, H, tol) != kAussen) {
        e.Treffer = true;
        treffer_.push_back(e.KG);
        Anzahl = 255;
        return e.KG;
      }
    return {};
  }
  std::string kg;
  for (auto& e : teilListe_) {
    const std::int32_t lage = TeilInnerhalb(e.Teil, R, H, tol);
    if (lage == kInnen) {
      for (auto& x : teilListe_) x.Treffer = false;
      e.Treffer = true;
      treffer_.assign(1, e.KG);
      Anzahl = 1;
      return e.KG;
    }
    // On the boundary: every community once.
    if (lage == kAufRand && std::find(treffer_.begin(), treffer_.end(), e.KG) == treffer_.end()) {
      e.Treffer = true;
      treffer_.push_back(e.KG);
      ++Anzahl;
      kg = e.KG;
    }
  }
  return kg;
}

std::string TBlattAnalyse::KGTreffer(std::int32_t i) {
  if (i < 1 || i > static_cast<std::int32_t>(treffer_.size())) return {};
  return treffer_[static_cast<std::size_t>(i - 1)];
}

std::string TBlattAnalyse::KGAnPosition(double R, double H) {
  std::int32_t anzahl = 0;
  return KGAnPosition(false, anzahl, R, H);
}

bool TBlattAnalyse::ImKG(double R, double H, double Tol) {
  if (einzelKG_ || !daten_) return true;
  TDaten& d = *daten_;
  if (d.Stichtagsdaten && d.KGFehlerIgnorieren) return true;
  if (aktuellGueltig_) {
    if (aktuell_.Alle > 0 && aktuell_.Ausgewaehlt == aktuell_.Alle) return true;
    if (aktuell_.Ausgewaehlt > 0)
      for (const auto& e : teilListe_)
        if (TeilInnerhalb(e.Teil, R, H, Tol) != kAussen) return true;
  }
  const std::int32_t c = d.AktuellesKG;
  if (c > 0 && c == d.Pseudo)
    return R >= d.PseudoBox[0] - Tol && R <= d.PseudoBox[2] + Tol && H >= d.PseudoBox[1] - Tol &&
           H <= d.PseudoBox[3] + Tol;
  if (!IstNormalesKGPolygon(c)) return false;
  auto& test = d.KGTests[c];
  if (!test) test = std::make_unique<TPolygonTest>(d.KG, c);
  return test->Test(R, H, Tol) != kAussen;
}

bool TBlattAnalyse::IstImKG(double R, double H) { return ImKG(R, H, daten_ ? daten_->Snap : 0); }

bool TBlattAnalyse::IstImKGMitte(double R, double H) { return ImKG(R, H, daten_ ? daten_->MinAbstand : 0); }

std::string TBlattAnalyse::KGNummerAnPosition(double R, double H, bool Polygonsuche) {
  if (einzelKG_ && !Polygonsuche) return "99999";
  // Without an analysis every position belongs to the unit being read.
  if (!daten_) return "99999";
  std::lock_guard<std::mutex> sperre(daten_->KGSuche);
  const std::int32_t c = daten_->KG.Suche(R, H, false);
  return c > 0 ? PolygonKG(c) : std::string();
}

std::string TBlattAnalyse::BlattAnPosition(double R, double H) {
  if (einzelKG_ || !daten_ || daten_->BlattPolygone.ArrayGr() == 0) return {};
  const std::int32_t b = daten_->BlattPolygone.Suche(R, H, false);
  if (b < 1) return {};
  const std::int32_t s = daten_->BlattPolygone.Item(b).UserFlag;
  if (s < 1 || s >= static_cast<std::int32_t>(daten_->BlattDateien.size())) return {};
  return daten_->BlattDateien[static_cast<std::size_t>(s)];
}

std::vector<TBlattRahmen> TBlattAnalyse::BlattRahmen() {
  std::vector<TBlattRahmen> r;
  if (einzelKG_ || !daten_ || !daten_->Teile) return r;
  TDaten& d = *daten_;
  for (std::int32_t i = 1; i <= d.Blaetter.NumItems(); ++i) {
    const TBlattSatz& b = d.Blaetter.Item(i);
    TBlattRahmen rahmen{b.Datei.Text(), b.RechtsMin, b.HochMin, b.RechtsMax, b.HochMax, {}};
    std::int32_t von = 0, bis = -1;
    if (SucheIndexIntBereich(d.TeileProBlatt, i, von, bis))
      for (std::int32_t k = von; k <= bis; ++k) {
        const std::int32_t w = d.Teile->Item(d.TeileProBlatt.Item(k).Index).UserFlag;
        if (w <= kTeilFaktor) continue;
        std::string kg = PolygonKG(w / kTeilFaktor);
        if (!kg.empty() && std::find(rahmen.KGs.begin(), rahmen.KGs.end(), kg) == rahmen.KGs.end())
          rahmen.KGs.push_back(std::move(kg));
      }
    if (!rahmen.KGs.empty()) r.push_back(std::move(rahmen));
  }
  return r;
}

bool TBlattAnalyse::KGAusdehnung(const std::string& KG, double& RechtsMin, double& HochMin, double& RechtsMax,
                                 double& HochMax) {
  double box[4] = {kLeer, kLeer, -kLeer, -kLeer};
  bool gefunden = false;
  if (daten_) {
    const TDaten& d = *daten_;
    const std::int32_t n = d.KG.ArrayGr() + (d.Pseudo > 0 ? 1 : 0);
    for (std::int32_t c = 1; c <= n; ++c) {
      if (PolygonKG(c) != KG) continue;
      gefunden = true;
      if (c == d.Pseudo) {
        box[0] = std::min(box[0], d.PseudoBox[0]);
        box[1] = std::min(box[1], d.PseudoBox[1]);
        box[2] = std::max(box[2], d.PseudoBox[2]);
        box[3] = std::max(box[3], d.PseudoBox[3]);
        continue;
      }
      const TPolyArrayPoly& p = d.KG.Item(c);
      box[0] = std::min(box[0], p.RechtsMin);
      box[1] = std::min(box[1], p.HochMin);
      box[2] = std::max(box[2], p.RechtsMax);
      box[3] = std::max(box[3], p.HochMax);
    }
  }
  if (!gefunden) {
    RechtsMin = HochMin = RechtsMax = HochMax = 0;
    return false;
  }
  RechtsMin = box[0];
  HochMin = box[1];
  RechtsMax = box[2];
  HochMax = box[3];
  return true;
}

bool TBlattAnalyse::AufBlattrand(double R, double H) {
  if (einzelKG_ || !daten_) return false;
  return std::binary_search(daten_->RandRechts.begin(), daten_->RandRechts.end(), R) ||
         std::binary_search(daten_->RandHoch.begin(), daten_->RandHoch.end(), H);
}

// ---------------------------------------------------------------------------------
// The community outline at the edge of the delivery

void TBlattAnalyse::AussenrandUebernehmen(const std::string& KG, TStruktur& S) {
  if (!daten_ || !daten_->Teile) return;
  TDaten& d = *daten_;
  const TPolyArray& teile = *d.Teile;
  const TVektorArray& tv = *d.TeilVektoren;
  // The rings of K's pieces; a segment offered once lies on K's outline. Of it the
  // sheet edges that no community boundary runs along are taken (the delivery's edge
  // and the edges of missing sheets); the community boundaries come with the sheets.
  TPunktArray punkte(1000, d.Snap);
  TVektorArray kanten(1000, d.Snap, false);
  kanten.SetPunktArray(&punkte);
  auto punkt = [](TPunktArray& a, double r, double h) {
    TPunktArrayPunkt p;
    p.Rechts = r;
    p.Hoch = h;
    return std::abs(a.InsertItem(p));
  };
  std::set<std::int32_t> ringe;
  auto ring = [&](const TPolyArrayPoly& p) {
    if (!ringe.insert(p.Anfang).second) return;
    for (std::int32_t e = p.Anfang; e < p.Ende; ++e) {
      const std::int32_t p1 = teile.PunktTab().Item(e).Punkt, p2 = teile.PunktTab().Item(e + 1).Punkt;
      std::int32_t v = tv.SucheUnd(p1, p2);
      if (v < 0) v = tv.SucheUnd(p2, p1);
      const std::int32_t klasse = v > 0 ? tv.Item(v).UserFlag : 0;
      kanten.SetUserFlag(klasse == kKlasseBlattrand || klasse == kKlasseAussenrand ? kKlasseBlattrand : 0);
      const TPunktArrayPunkt& a = d.TeilPunkte->Item(p1);
      const TPunktArrayPunkt& b = d.TeilPunkte->Item(p2);
      kanten.VektorEinbauenPkt(punkt(punkte, a.Rechts, a.Hoch), punkt(punkte, b.Rechts, b.Hoch), 0, kNurDoppelte);
    }
  };
  const std::int32_t n = d.KG.ArrayGr() + (d.Pseudo > 0 ? 1 : 0);
  for (std::int32_t c = 1; c <= n; ++c) {
    if (PolygonKG(c) != KG) continue;
    std::int32_t von = 0, bis = -1;
    if (!SucheIndexIntBereich(d.TeileProKG, c, von, bis)) continue;
    for (std::int32_t k = von; k <= bis; ++k) {
      const TPolyArrayPoly& p = teile.Item(d.TeileProKG.Item(k).Index);
      ring(p);
      for (std::int32_t loch = p.LochIndex; loch > 0 && loch <= teile.ArrayGr();) {
        const TPolyArrayPoly& l = teile.Item(loch);
        ring(l);
        if (l.LochIndex >= 0 || l.LochIndex == PolyLoch) break;
        loch = -l.LochIndex;
      }
    }
  }
  S.Vektoren.SetKannSchneiden(true);
  S.Vektoren.SetUserFlag(kKlasseBlattrand);
  for (std::int32_t i = 1; i <= kanten.ArrayGr(); ++i) {
    const TVektorArrayVektor& v = kanten.Item(i);
    if (v.Zaehler != 1 || v.UserFlag != kKlasseBlattrand) continue;
    const TPunktArrayPunkt& a = punkte.Item(v.Pkt1);
    const TPunktArrayPunkt& b = punkte.Item(v.Pkt2);
    S.Vektoren.VektorEinbauenPkt(punkt(S.Punkte, a.Rechts, a.Hoch), punkt(S.Punkte, b.Rechts, b.Hoch), 0,
                                 kMitLinieAufPunkt);
  }
}

}  // namespace parzella
