#include "geometry/Geometrie.h"

#include <cmath>

namespace parzella {

double MinWert(double A, double B) { return A < B ? A : B; }
double MaxWert(double A, double B) { return A > B ? A : B; }
bool IstGleich(double A, double B) { return std::abs(B - A) <= Epsilon; }

double KreuzProdukt(double R1, double H1, double R2, double H2, double R3, double H3) {
  const double k = (R2 - R1) * (H3 - H1) - (R3 - R1) * (H2 - H1);
  return std::abs(k) <= Epsilon ? 0.0 : k;
}

bool IstRechtsOderAuf(double R1, double H1, double R2, double H2, double R3, double H3) {
  return (R2 - R1) * (H3 - H1) - (R3 - R1) * (H2 - H1) <= 0.0;
}

double GradZuBogen(double W) { return W * kGradZuBogen; }
double SinGrad(double W) { return std::sin(W * kGradZuBogen); }
double CosGrad(double W) { return std::cos(W * kGradZuBogen); }
double TanGrad(double W) { return std::tan(W * kGradZuBogen); }
double ArcSinGrad(double X) { return std::asin(X) * kBogenZuGrad; }
double ArcCosGrad(double X) { return std::acos(X) * kBogenZuGrad; }
double ArcTanGrad(double X) { return std::atan(X) * kBogenZuGrad; }

double Strecke(double R1, double H1, double R2, double H2) {
  const double dR = R2 - R1;
  const double dH = H2 - H1;
  return std::sqrt(dR * dR + dH * dH);
}

double Richtungswinkel(double R1, double H1, double R2, double H2) {
  // Quadrant by quadrant on the raw differences, so that the axis directions come out
  // as exactly 0, 90, 180 and 270 and two equal points give 90.
  const double dR = R2 - R1;
  const double dH = H2 - H1;
  if (dR >= 0 && dH >= 0) return dR == 0 ? 90.0 : ArcTanGrad(dH / dR);
  if (dR < 0 && dH >= 0) return dH == 0 ? 180.0 : 90.0 + ArcTanGrad(-dR / dH);
  if (dR < 0 && dH < 0) return 180.0 + ArcTanGrad(-dH / -dR);
  return 270.0 + ArcTanGrad(dR / -dH);
}

double Peilung(double R1, double H1, double R2, double H2) {
  // The quadrants as Richtungswinkel takes them, so that the axes and equal points
  // fall where its angles do.
  const double dR = R2 - R1;
  const double dH = H2 - H1;
  if (dR >= 0 && dH >= 0) return dR == 0 ? 1.0 : dH / (dR + dH);
  if (dR < 0 && dH >= 0) return dH == 0 ? 2.0 : 1.0 + -dR / (dH - dR);
  if (dR < 0 && dH < 0) return 2.0 + -dH / (-dR - dH);
  return 3.0 + dR / (dR - dH);
}

double AbstandPunktGerade(double R, double H, double R1, double H1, double R2, double H2) {
  const double c = std::abs((R2 - R1) * (H - H1) - (R - R1) * (H2 - H1));
  if (IstGleich(c, 0.0)) return 0.0;
  return c / Strecke(R1, H1, R2, H2);
}

bool SchnittGeraden(double& RS, double& HS, double R1, double H1, double DR1, double DH1,
                    double R2, double H2, double DR2, double DH2) {
  if (!IstGleich(DH1, 0.0)) {
    const double v = DH2 * DR1 - DH1 * DR2;
    if (!IstGleich(v, 0.0)) {
      HS = (DH1 * (DH2 * R2 - DR2 * H2) - DH2 * (DH1 * R1 - DR1 * H1)) / v;
      RS = R1 + DR1 * (HS - H1) / DH1;
      return true;
    }
  } else if (!IstGleich(DH2, 0.0)) {
    HS = H1;
    RS = R2 + DR2 * (H1 - H2) / DH2;
    return true;
  }
  RS = HS = kLeer;
  return false;
}

void PolarZuKartesisch(double& DR, double& DH, double L, double W) {
  if (W == 360.0) W = 0.0;
  // A whole turn is four quadrants, so a huge angle may drop whole turns first.
  if (W > 3600.0) W = std::fmod(W, 360.0);
  int quadrant = 0;
  while (W > 90.0) {
    W -= 90.0;
    ++quadrant;
  }
  const double c = L * CosGrad(W);
  const double s = L * SinGrad(W);
  switch (quadrant % 4) {
    case 0: DR = c; DH = s; break;
    case 1: DR = -s; DH = c; break;
    case 2: DR = -c; DH = -s; break;
    default: DR = s; DH = -c; break;
  }
}

void DreheVektor(double& R, double& H, double DR, double DH, double W) {
  if (DR == 0.0 && DH == 0.0) {
    R = H = 0.0;
  } else if (W == 0.0) {
    R = DR;
    H = DH;
  } else if (W == 90.0) {
    R = -DH;
    H = DR;
  } else if (W == 180.0) {
    R = -DR;
    H = -DH;
  } else if (W == 270.0) {
    R = DH;
    H = -DR;
  } else {
    const double m = std::sqrt(DR * DR + DH * DH);
    PolarZuKartesisch(R, H, m, Richtungswinkel(0.0, 0.0, DR, DH) + W);
  }
}

void SetzeVektorLaenge(double& R, double& H, double DR, double DH, double L) {
  const double f = L / std::sqrt(DR * DR + DH * DH);
  R = DR * f;
  H = DH * f;
}

void BogenMittelpunktAusWinkel(double& RM, double& HM, double R1, double H1, double R2,
                               double H2, double W) {
  double a = std::abs(W);
  const bool halbkreis = IstGleich(a, 180.0);
  if (a > 180.0) a = 360.0 - a;
  const double R0 = (R1 + R2) / 2.0;
  const double H0 = (H1 + H2) / 2.0;
  if (halbkreis) {
    RM = R0;
    HM = H0;
    return;
  }
  const double s = Strecke(R0, H0, R2, H2);
  const double d = s / TanGrad(a / 2.0);
  const double b = Richtungswinkel(R1, H1, R2, H2);
  // The centre lies left of the chord for a counterclockwise arc up to a half circle
  // (and for a clockwise one beyond it), right of it otherwise.
  const bool links = (W >= 0 && std::abs(W) <= 180.0) || (W < 0 && std::abs(W) > 180.0);
  double dR = 0.0;
  double dH = 0.0;
  PolarZuKartesisch(dR, dH, d, links ? b + 90.0 : b + 270.0);
  RM = R0 + dR;
  HM = H0 + dH;
}

void BogenHalbierungspunkt(std::int32_t Richtung, double& RP, double& HP, double R1, double H1,
                           double R2, double H2, double RM, double HM) {
  double a1 = Richtungswinkel(RM, HM, R1, H1);
  double a2 = Richtungswinkel(RM, HM, R2, H2);
  const double r = Strecke(RM, HM, R1, H1);
  double w = 0.0;
  if (Richtung >= 0) {
    if (a2 < a1) a2 += 360.0;
    w = a1 + (a2 - a1) / 2.0;
  } else {
    if (a1 < a2) a1 += 360.0;
    w = a1 - (a1 - a2) / 2.0;
  }
  double dR = 0.0;
  double dH = 0.0;
  PolarZuKartesisch(dR, dH, r, w);
  RP = RM + dR;
  HP = HM + dH;
}

bool KreisDurchDreiPunkte(double& RM, double& HM, double& Radius, double R1, double H1,
                          double R2, double H2, double R3, double H3) {
  const double h1R = (R2 - R1) / 2.0;
  const double h1H = (H2 - H1) / 2.0;
  const double h2R = (R3 - R2) / 2.0;
  const double h2H = (H3 - H2) / 2.0;
  double d1R = 0.0, d1H = 0.0, d2R = 0.0, d2H = 0.0;
  DreheVektor(d1R, d1H, h1R, h1H, 90.0);
  DreheVektor(d2R, d2H, h2R, h2H, 90.0);
  const bool ok =
      SchnittGeraden(RM, HM, R1 + h1R, H1 + h1H, d1R, d1H, R2 + h2R, H2 + h2H, d2R, d2H);
  Radius = Strecke(RM, HM, R1, H1);
  return ok;
}

std::int32_t SetzeBit(std::int32_t Wert, std::uint8_t Bit) {
  if (Bit >= 32) return Wert;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Wert) | (std::uint32_t{1} << Bit));
}

std::int32_t TauscheBytes(std::int32_t Wert) {
  const auto u = static_cast<std::uint32_t>(Wert);
  return static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) |
                                   (u << 24));
}

}  // namespace parzella
