#include "readers/ShapeDatei.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/Fehler.h"
#include "readers/Koordinatenbereich.h"

namespace parzella {

namespace {

constexpr std::size_t kKopf = 100;       // header of .shp and .shx
constexpr std::int32_t kDateikennung = 9994;

std::uint32_t LiesBE(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

std::uint32_t LiesLE32(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[0]};
}

double LiesLEDouble(const std::uint8_t* p) {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  return std::bit_cast<double>(w);
}

std::int32_t AlsInt(std::uint32_t w) { return static_cast<std::int32_t>(w); }

std::string Zahl(std::uint64_t n) { return std::to_string(n); }
std::string Zahl(std::int32_t n) { return std::to_string(n); }

// Reads the content of one record, never past its end.
class TInhalt {
 public:
  TInhalt(const std::uint8_t* Anfang, std::size_t Laenge, const std::function<void(std::size_t)>& ZuKurz)
      : p_(Anfang), laenge_(Laenge), zuKurz_(ZuKurz) {}

  std::size_t Rest() const { return laenge_ - pos_; }
  void Brauche(std::size_t n) const {
    if (n > Rest()) zuKurz_(pos_ + n);
  }
  std::int32_t Int() {
    Brauche(4);
    const std::int32_t w = AlsInt(LiesLE32(p_ + pos_));
    pos_ += 4;
    return w;
  }
  double Double() {
    Brauche(8);
    const double w = LiesLEDouble(p_ + pos_);
    pos_ += 8;
    return w;
  }
  void Ueberspringe(std::size_t n) {
    Brauche(n);
    pos_ += n;
  }

 private:
  const std::uint8_t* p_;
  std::size_t laenge_;
  std::size_t pos_ = 0;
  const std::function<void(std::size_t)>& zuKurz_;
};

std::vector<std::uint8_t> LiesGanz(const std::string& Pfad) {
  std::ifstream f(Pfad, std::ios::binary);
  if (!f) throw EDateiFehler("Die Datei \"" + Pfad + "\" kann nicht geöffnet werden.");
  std::vector<std::uint8_t> daten((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw EDateiFehler("Die Datei \"" + Pfad + "\" kann nicht gelesen werden.");
  return daten;
}

bool IstZ(std::int32_t t) { return t == 11 || t == 13 || t == 15; }
bool IstM(std::int32_t t) { return t == 21 || t == 23 || t == 25; }

}  // namespace

std::int32_t TShapeSatz::TeilLaenge(std::size_t k) const {
  if (k >= Teile.size()) return 0;
  const std::int32_t ende = k + 1 < Teile.size() ? Teile[k + 1] : AnzahlPunkte();
  return ende - Teile[k];
}

TShapeDatei::TShapeDatei(std::vector<std::uint8_t> Shp, std::vector<std::uint8_t> Shx, std::string Name)
    : shp_(std::move(Shp)), shx_(std::move(Shx)), name_(std::move(Name)) {
  auto kopf = [&](const std::vector<std::uint8_t>& d, const char* was) {
    if (d.size() < kKopf)
      Fehler(std::string("Die ") + was + " ist kürzer als ihr Kopf (" + Zahl(std::uint64_t{d.size()}) +
             " Bytes statt mindestens 100).");
    const std::int32_t kennung = AlsInt(LiesBE(d.data()));
    if (kennung != kDateikennung)
      Fehler(std::string("Die ") + was + " ist keine Shapedatei (Dateikennung " + Zahl(kennung) + " statt 9994).");
    return AlsInt(LiesLE32(d.data() + 32));
  };
  typ_ = kopf(shp_, "Shapedatei");
  const std::int32_t indexTyp = kopf(shx_, "Indexdatei");
  if (indexTyp != typ_)
    Fehler("Die Indexdatei nennt den Shapetyp " + Zahl(indexTyp) + ", die Shapedatei den Shapetyp " + Zahl(typ_) +
           ".");
  const std::size_t eintraege = shx_.size() - kKopf;
  if (eintraege % 8 != 0)
    Fehler("Die Indexdatei ist abgeschnitten: Nach dem Kopf folgen " + Zahl(std::uint64_t{eintraege}) +
           " Bytes, kein Vielfaches von 8.");
  if (eintraege / 8 > static_cast<std::size_t>(INT32_MAX))
    Fehler("Die Indexdatei nennt mehr Datensätze, als gelesen werden können.");
  anzahl_ = static_cast<std::int32_t>(eintraege / 8);
}

TShapeDatei TShapeDatei::Lies(const std::string& ShpPfad, const std::string& ShxPfad) {
  return TShapeDatei(LiesGanz(ShpPfad), LiesGanz(ShxPfad), ShpPfad);
}

void TShapeDatei::Fehler(const std::string& Text) const { throw EEingabeFehler(Text + "\n" + name_); }

void TShapeDatei::LiesSatz(std::int32_t RecNum, TShapeSatz& Satz) const {
  const std::string nr = Zahl(RecNum);
  if (RecNum < 1 || RecNum > anzahl_) Fehler("Record " + nr + " does not exist!");
  const std::uint8_t* eintrag = shx_.data() + kKopf + static_cast<std::size_t>(RecNum - 1) * 8;
  const std::uint64_t start = std::uint64_t{LiesBE(eintrag)} * 2;
  const std::uint64_t indexLaenge = std::uint64_t{LiesBE(eintrag + 4)} * 2;
  if (start < kKopf)
    Fehler("Datensatz " + nr + ": Die Indexdatei verweist auf Byte " + Zahl(start) + " im Dateikopf.");
  if (start + 8 > shp_.size())
    Fehler("Datensatz " + nr + ": Die Indexdatei verweist auf Byte " + Zahl(start) + ", die Shapedatei hat nur " +
           Zahl(std::uint64_t{shp_.size()}) + " Bytes.");
  const std::uint8_t* kopf = shp_.data() + start;
  if (AlsInt(LiesBE(kopf)) != RecNum) Fehler("Record " + nr + " does not exist!");
  const std::uint64_t laenge = std::uint64_t{LiesBE(kopf + 4)} * 2;
  if (laenge != indexLaenge)
    Fehler("Datensatz " + nr + ": Die Indexdatei nennt eine Länge von " + Zahl(indexLaenge) +
           " Bytes, der Datensatz selbst " + Zahl(laenge) + " Bytes.");
  if (start + 8 + laenge > shp_.size())
    Fehler("Datensatz " + nr + " ist abgeschnitten: Er reicht bis Byte " + Zahl(start + 8 + laenge) +
           ", die Shapedatei hat nur " + Zahl(std::uint64_t{shp_.size()}) + " Bytes.");

  const std::function<void(std::size_t)> zuKurz = [&](std::size_t brauche) {
    Fehler("Datensatz " + nr + " ist kürzer als sein Inhalt: " + Zahl(std::uint64_t{brauche}) +
           " Bytes werden gebraucht, er hat " + Zahl(laenge) + ".");
  };
  TInhalt in(kopf + 8, static_cast<std::size_t>(laenge), zuKurz);

  Satz = TShapeSatz();
  Satz.Nummer = RecNum;
  const std::int32_t t = in.Int();
  Satz.Typ = t;
  const std::string ort = "\nDatensatz " + nr + " der Datei " + name_;
  if (t > 30) throw EEingabeFehler("ShapeType MultiPatch not supported!" + ort);
  const std::int32_t grund = t < 0 ? t : t % 10;
  if (grund != kShapePunkt && grund != kShapePolylinie && grund != kShapePolygon)
    throw EEingabeFehler("ShapeType " + Zahl(grund) + " not supported!" + ort);
  if (t != typ_)
    Fehler("Datensatz " + nr + " hat den Shapetyp " + Zahl(t) + ", die Datei den Shapetyp " + Zahl(typ_) + ".");
  Satz.HatZ = IstZ(t);
  Satz.HatM = IstM(t);

  auto pruefePunkt = [&](double r, double h, std::size_t k) {
    if (!std::isfinite(r) || !std::isfinite(h))
      Fehler("Datensatz " + nr + ": Punkt " + Zahl(std::uint64_t{k + 1}) + " hat keine gültigen Koordinaten.");
    if (std::fabs(r) > kMaxKoordinate || std::fabs(h) > kMaxKoordinate)
      Fehler("Datensatz " + nr + ": Punkt " + Zahl(std::uint64_t{k + 1}) +
             " liegt außerhalb des zulässigen Koordinatenbereichs (Betrag höchstens 10000000 m).");
  };

  if (grund == kShapePunkt) {
    const double r = in.Double(), h = in.Double();
    pruefePunkt(r, h, 0);
    Satz.Rechts.push_back(r);
    Satz.Hoch.push_back(h);
    if (Satz.HatZ) {
      Satz.Z.push_back(in.Double());
      // The measure of a PointZ is optional.
      if (in.Rest() >= 8) {
        Satz.M.push_back(in.Double());
        Satz.HatM = true;
      }
    } else if (Satz.HatM) {
      Satz.M.push_back(in.Double());
    }
    return;
  }

  in.Ueberspringe(32);  // box
  const std::int32_t teile = in.Int();
  const std::int32_t punkte = in.Int();
  if (teile < 0 || punkte < 0 || (teile == 0 && punkte > 0))
    Fehler("Datensatz " + nr + ": ungültige Anzahl von Teilen (" + Zahl(teile) + ") oder Punkten (" + Zahl(punkte) +
           ").");
  // Checked before anything is allocated: the counts must fit into the record.
  in.Brauche(std::size_t(teile) * 4 + std::size_t(punkte) * 16);
  Satz.Teile.resize(static_cast<std::size_t>(teile));
  for (std::int32_t k = 0; k < teile; ++k) {
    const std::int32_t s = in.Int();
    const std::string teil = "Datensatz " + nr + ": Teil " + Zahl(k + 1);
    if (k == 0 && s != 0)
      Fehler(teil + " beginnt bei Punktindex " + Zahl(s) + " statt beim ersten Punkt (0).");
    if (s < 0 || s >= punkte)
      Fehler(teil + " beginnt bei Punktindex " + Zahl(s) + ", der Datensatz hat aber nur " + Zahl(punkte) +
             " Punkte.");
    if (k > 0 && s < Satz.Teile[static_cast<std::size_t>(k - 1)])
      Fehler(teil + " beginnt bei Punktindex " + Zahl(s) + ", vor dem Anfang des vorigen Teils.");
    Satz.Teile[static_cast<std::size_t>(k)] = s;
  }
  Satz.Rechts.resize(static_cast<std::size_t>(punkte));
  Satz.Hoch.resize(static_cast<std::size_t>(punkte));
  for (std::size_t k = 0; k < static_cast<std::size_t>(punkte); ++k) {
    Satz.Rechts[k] = in.Double();
    Satz.Hoch[k] = in.Double();
    pruefePunkt(Satz.Rechts[k], Satz.Hoch[k], k);
  }
  auto liesReihe = [&](std::vector<double>& ziel) {
    in.Ueberspringe(16);  // range
    ziel.resize(static_cast<std::size_t>(punkte));
    for (auto& w : ziel) w = in.Double();
  };
  if (Satz.HatZ) {
    liesReihe(Satz.Z);
    // The measures of a Z shape are optional.
    if (in.Rest() >= 16 + std::size_t(punkte) * 8) {
      liesReihe(Satz.M);
      Satz.HatM = true;
    }
  } else if (Satz.HatM) {
    liesReihe(Satz.M);
  }
}

}  // namespace parzella
