// Plane geometry in the projected cadastral coordinate system.
//
// Conventions shared by every geometric part of Parzella:
//   - points are passed as easting (Rechts) then northing (Hoch), in metres;
//   - angles are degrees, counterclockwise from the positive easting axis (east right,
//     north up); a direction angle lies in [0, 360);
//   - Epsilon (1e-7) decides equality and zero wherever a function says so;
//   - kLeer (999999999.0) marks a missing intersection.
#pragma once

#include <cstdint>

#include "core/StrukturHeader.h"

namespace parzella {

inline constexpr double Epsilon = 1e-7;
inline constexpr double kGradZuBogen = 0.017453292519943295769;
inline constexpr double kBogenZuGrad = 57.295779513082320877;

double MinWert(double A, double B);
double MaxWert(double A, double B);
// abs(B - A) <= Epsilon.
bool IstGleich(double A, double B);

// (R2 - R1)(H3 - H1) - (R3 - R1)(H2 - H1); 0 when not greater than Epsilon in absolute
// value. Positive when P1, P2, P3 turn counterclockwise.
double KreuzProdukt(double R1, double H1, double R2, double H2, double R3, double H3);
// P3 right of or on the directed line P1 -> P2 (the raw cross product <= 0).
bool IstRechtsOderAuf(double R1, double H1, double R2, double H2, double R3, double H3);

double GradZuBogen(double W);
double SinGrad(double W);
double CosGrad(double W);
double TanGrad(double W);
double ArcSinGrad(double X);
double ArcCosGrad(double X);
double ArcTanGrad(double X);

double Strecke(double R1, double H1, double R2, double H2);
// Direction from P1 to P2 in [0, 360); two equal points give 90.
double Richtungswinkel(double R1, double H1, double R2, double H2);
// An increasing function of Richtungswinkel(R1, H1, R2, H2) without trigonometry: a
// quarter turn per unit, 0 east, 1 north (also for two equal points, like the bearing's
// 90), 2 west, 3 south, always below 4. Within a quarter it grows at least half as fast
// as the angle in radians and at most as fast.
double Peilung(double R1, double H1, double R2, double H2);

// The turn rule of ring tracing: of the candidates' directions A, the one with the
// smallest turn from direction B, d = A - B (Links: B - A) plus a full turn when A lies
// on the other side of B; the first one on a tie. Directions are bearings (full turn
// 360) or Peilung values (full turn 4).
class TDrehwahl {
 public:
  TDrehwahl(double B, bool Links, double Vollwinkel) : b_(B), links_(Links), voll_(Vollwinkel) {}
  void Pruefe(std::int32_t Kandidat, double A) {
    double d = links_ ? b_ - A : A - b_;
    if (links_ ? A > b_ : A < b_) d += voll_;
    if (!(d >= kSpanne && d <= voll_ - kSpanne)) knapp_ = true;  // also NaN
    if (bester_ == 0 || d < besterD_) {
      if (bester_ != 0) zweiterD_ = besterD_;
      bester_ = Kandidat;
      besterD_ = d;
    } else if (!(d >= zweiterD_)) {
      zweiterD_ = d;
    }
  }
  std::int32_t Bester() const { return bester_; }
  // Fed with Peilung values: the bearings would choose the same candidate. The bearings
  // carry rounding errors below 1e-12 degrees; Peilung values that differ by kSpanne
  // stand for directions at least kSpanne radians (6e-8 degrees) apart. So only turns
  // closer than that to each other, to no turn or to a full turn can decide otherwise.
  bool Eindeutig() const { return bester_ != 0 && !knapp_ && zweiterD_ - besterD_ >= kSpanne; }

 private:
  static constexpr double kSpanne = 1e-9;
  double b_;
  bool links_;
  double voll_;
  std::int32_t bester_ = 0;
  double besterD_ = 0.0;
  double zweiterD_ = 1e300;
  bool knapp_ = false;
};

// Distance of (R, H) from the infinite line through P1 and P2; 0 when P1 = P2.
double AbstandPunktGerade(double R, double H, double R1, double H1, double R2, double H2);

// Intersection of the line through P1 with direction D1 and the line through P2 with
// direction D2. False (and both outputs kLeer) for parallel lines.
bool SchnittGeraden(double& RS, double& HS, double R1, double H1, double DR1, double DH1,
                    double R2, double H2, double DR2, double DH2);

// (DR, DH) rotated counterclockwise by W degrees; 0, 90, 180 and 270 are exact.
void DreheVektor(double& R, double& H, double DR, double DH, double W);
// Offset of length L in direction W.
void PolarZuKartesisch(double& DR, double& DH, double L, double W);
// (DR, DH) scaled to length L; the vector must not be the zero vector.
void SetzeVektorLaenge(double& R, double& H, double DR, double DH, double L);

// Centre of the arc from P1 to P2 with included angle W (negative: clockwise); W != 0.
void BogenMittelpunktAusWinkel(double& RM, double& HM, double R1, double H1, double R2,
                               double H2, double W);
// Point halfway along the arc from P1 to P2 about M; Richtung +1 counterclockwise, -1
// clockwise.
void BogenHalbierungspunkt(std::int32_t Richtung, double& RP, double& HP, double R1, double H1,
                           double R2, double H2, double RM, double HM);
// Circle through three points; false for collinear points (centre kLeer).
bool KreisDurchDreiPunkte(double& RM, double& HM, double& Radius, double R1, double H1,
                          double R2, double H2, double R3, double H3);

// Wert with bit number Bit set (bits 0 to 30 are meaningful; 31 sets the sign bit).
std::int32_t SetzeBit(std::int32_t Wert, std::uint8_t Bit);
// The four bytes of Wert in reverse order.
std::int32_t TauscheBytes(std::int32_t Wert);

}  // namespace parzella
