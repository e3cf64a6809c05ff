#include "readers/DXFLinien.h"

#include <cmath>

#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "readers/Koordinatenbereich.h"

namespace parzella {

double BulgeZuWinkel(double b) {
  if (b > 0) return 4.0 * ArcTanGrad(b);
  if (b < 0) return -4.0 * ArcTanGrad(-b);
  return 0.0;
}

bool VerdichteBogen(TLinienZiel& Ziel, const TLinienOptionen& O, const std::string& Layer, double RM, double HM,
                    double r, double a1, double a2, bool ccw, std::int32_t BogenIndex, double RA, double HA,
                    double RE, double HE) {
  const double t = O.Toleranz;
  // Without a positive tolerance there is no chord length to step by.
  if (!(t > 0) || !(r > t)) return true;
  const double h = ArcCosGrad(1.0 - t / r);
  double s = 0;
  if (ccw)
    s = (a2 < a1 ? a2 + 360.0 : a2) - a1;
  else
    s = (a1 < a2 ? a1 + 360.0 : a1) - a2;
  // A tolerance tiny against the radius would ask for more points than any drawing
  // holds; the count is bounded so that the conversion stays defined.
  constexpr double kMaxZwischenpunkte = 1e6;
  const double anzahl = s / (2.0 * h);
  long n = static_cast<long>(anzahl < kMaxZwischenpunkte ? anzahl : kMaxZwischenpunkte);
  if (O.MindestensEinZwischenpunkt && n < 1) n = 1;
  const double schritt = (ccw ? 1.0 : -1.0) * s / static_cast<double>(n + 1);
  for (long i = 1; i <= n; ++i) {
    const double richtung = a1 + static_cast<double>(i) * schritt;
    double dr = 0, dh = 0;
    PolarZuKartesisch(dr, dh, r, richtung);
    const double pr = RM + dr, ph = HM + dh;
    // A bulge of almost a full turn between two close vertices describes a circle of
    // enormous radius whose chords would run far outside any map.
    if (!(std::fabs(pr) <= kMaxKoordinate && std::fabs(ph) <= kMaxKoordinate)) return false;
    if ((pr == RA && ph == HA) || (pr == RE && ph == HE)) continue;
    Ziel.NeuerLinienpunkt(BogenIndex, false, Layer, pr, ph);
  }
  return true;
}

namespace {

std::string BogenAusserhalb(double Radius) {
  return "Bogen mit Radius " + FloatToStr(Radius) +
         " m läuft aus dem zulässigen Koordinatenbereich (Betrag höchstens 10000000 m).";
}

// The vertices of a polyline in order, each with the included angle of the segment
// that starts at it.
class TPolylinienFolge {
 public:
  TPolylinienFolge(const TDXFPaarLeser& l, TLinienZiel& z, const TLinienOptionen& o, const std::string& layer)
      : leser_(l), ziel_(z), o_(o), layer_(layer) {}

  void Scheitel(double r, double h, double w) {
    ++n_;
    if (n_ == 1) {
      erstR_ = r;
      erstH_ = h;
    } else {
      Segment(r, h, n_ == 2);
    }
    pR_ = r;
    pH_ = h;
    pW_ = w;
  }

  // Ends the polyline; false when it had fewer than two vertices.
  bool Ende(bool geschlossen) {
    if (n_ < 2) return false;
    if (geschlossen) {
      Segment(erstR_, erstH_, false);
      ziel_.NeuerLinienpunkt(0, false, layer_, erstR_, erstH_);
    } else {
      ziel_.NeuerLinienpunkt(0, false, layer_, pR_, pH_);
    }
    return true;
  }

 private:
  // Passes the previous vertex P with the arc from P to C, and the arc's chords.
  void Segment(double cR, double cH, bool neueLinie) {
    std::int32_t bogen = 0;
    double mR = 0, mH = 0, a1 = 0, a2 = 0, radius = 0;
    if (pW_ != 0) {
      BogenMittelpunktAusWinkel(mR, mH, pR_, pH_, cR, cH, pW_);
      a1 = Richtungswinkel(mR, mH, pR_, pH_);
      a2 = Richtungswinkel(mR, mH, cR, cH);
      radius = Strecke(mR, mH, cR, cH);
      bogen = ziel_.NeuerBogen(radius, pW_, mR, mH);
    }
    ziel_.NeuerLinienpunkt(bogen, neueLinie, layer_, pR_, pH_);
    if (pW_ != 0 && !VerdichteBogen(ziel_, o_, layer_, mR, mH, radius, a1, a2, pW_ > 0, bogen, pR_, pH_, cR, cH))
      leser_.Fehler(BogenAusserhalb(radius));
  }

  const TDXFPaarLeser& leser_;
  TLinienZiel& ziel_;
  const TLinienOptionen& o_;
  const std::string& layer_;
  int n_ = 0;
  double erstR_ = 0, erstH_ = 0, pR_ = 0, pH_ = 0, pW_ = 0;
};

bool Geschlossen(const TDXFPaarLeser& L) {
  const std::int32_t f = L.Ganzzahl();
  return f > 0 && f % 2 == 1;
}

}  // namespace

void LeseLINE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer) {
  double r1 = 0, h1 = 0, r2 = 0, h2 = 0;
  while (L.LesePaar() && L.Code != 0) {
    switch (L.Code) {
      case 8: Layer = L.Wert; break;
      case 10: r1 = L.Koordinate(); break;
      case 20: h1 = L.Koordinate(); break;
      case 11: r2 = L.Koordinate(); break;
      case 21: h2 = L.Koordinate(); break;
      default: break;
    }
  }
  if (L.Code < 0) return;  // cut off by the end of the file
  Ziel.NeuerLinienpunkt(0, true, Layer, r1, h1);
  Ziel.NeuerLinienpunkt(0, false, Layer, r2, h2);
}

bool LeseLWPOLYLINE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer) {
  // The layer comes before the vertices in the entity; the vertices refer to it.
  TPolylinienFolge folge(L, Ziel, O, Layer);
  bool geschlossen = false;
  bool hatScheitel = false;
  double r = 0, h = 0, w = 0;
  while (L.LesePaar() && L.Code != 0) {
    switch (L.Code) {
      case 8: Layer = L.Wert; break;
      case 70: geschlossen = Geschlossen(L); break;
      case 10:
        if (hatScheitel) folge.Scheitel(r, h, w);
        hatScheitel = true;
        r = L.Koordinate();
        h = w = 0;
        break;
      case 20: h = L.Koordinate(); break;
      case 42: w = BulgeZuWinkel(L.Zahl()); break;
      default: break;
    }
  }
  if (L.Code < 0) return true;
  if (hatScheitel) folge.Scheitel(r, h, w);
  return folge.Ende(geschlossen);
}

bool LesePOLYLINE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer) {
  bool geschlossen = false;
  while (L.LesePaar() && L.Code != 0) {
    if (L.Code == 8) Layer = L.Wert;
    if (L.Code == 70) geschlossen = Geschlossen(L);
  }
  TPolylinienFolge folge(L, Ziel, O, Layer);
  // Vertices up to SEQEND; their own layers are not used.
  while (L.Code == 0 && L.Wert == "VERTEX") {
    double r = 0, h = 0, w = 0;
    while (L.LesePaar() && L.Code != 0) {
      if (L.Code == 10) r = L.Koordinate();
      if (L.Code == 20) h = L.Koordinate();
      if (L.Code == 42) w = BulgeZuWinkel(L.Zahl());
    }
    if (L.Code < 0) return true;
    folge.Scheitel(r, h, w);
  }
  if (L.Code == 0 && L.Wert == "SEQEND")
    while (L.LesePaar() && L.Code != 0) {
    }
  if (L.Code < 0) return true;
  return folge.Ende(geschlossen);
}

void LeseCIRCLE(TDXFPaarLeser& L, TLinienZiel& Ziel, const TLinienOptionen& O, std::string& Layer) {
  double mr = 0, mh = 0, r = 0;
  while (L.LesePaar() && L.Code != 0) {
    switch (L.Code) {
      case 8: Layer = L.Wert; break;
      case 10: mr = L.Koordinate(); break;
      case 20: mh = L.Koordinate(); break;
      case 40: r = L.Koordinate(); break;
      default: break;
    }
  }
  if (L.Code < 0) return;
  if (!Ziel.IstImKG(mr + r, mh) || !Ziel.IstImKG(mr - r, mh)) return;
  const std::int32_t b1 = Ziel.NeuerBogen(r, 360, mr, mh);
  Ziel.NeuerLinienpunkt(b1, true, Layer, mr + r, mh);
  if (!VerdichteBogen(Ziel, O, Layer, mr, mh, r, 0, 180, true, b1, mr + r, mh, mr - r, mh)) L.Fehler(BogenAusserhalb(r));
  const std::int32_t b2 = Ziel.NeuerBogen(r, 360, mr, mh);
  Ziel.NeuerLinienpunkt(b2, false, Layer, mr - r, mh);
  if (!VerdichteBogen(Ziel, O, Layer, mr, mh, r, 180, 360, true, b2, mr - r, mh, mr + r, mh)) L.Fehler(BogenAusserhalb(r));
  Ziel.NeuerLinienpunkt(0, false, Layer, mr + r, mh);
}

}  // namespace parzella
