// Plane geometry the generator needs: points, arcs given by bulge, areas with arcs,
// crossings with the sheet grid, clipping and label points. Coordinates are metres in
// MGI Gauss-Krüger (easting x, northing y).
#pragma once
#include <cmath>
#include <vector>

namespace dkmgen {

struct TPunkt {
  double x = 0, y = 0;
};

inline TPunkt operator+(TPunkt a, TPunkt b) { return {a.x + b.x, a.y + b.y}; }
inline TPunkt operator-(TPunkt a, TPunkt b) { return {a.x - b.x, a.y - b.y}; }
inline TPunkt operator*(TPunkt a, double f) { return {a.x * f, a.y * f}; }
inline double Kreuz(TPunkt a, TPunkt b) { return a.x * b.y - a.y * b.x; }
inline double Skalar(TPunkt a, TPunkt b) { return a.x * b.x + a.y * b.y; }
inline double Laenge(TPunkt a) { return std::hypot(a.x, a.y); }
inline double Abstand(TPunkt a, TPunkt b) { return Laenge(a - b); }

// Deliveries carry millimetres; every generated coordinate is rounded to them, so that
// a vertex shared by two lines is the same number in both.
inline double AufMM(double v) { return std::round(v * 1000.0) / 1000.0; }
// Sheets are 625 m wide and 500 m high. A vertex a millimetre beside a sheet edge lies
// next to the point where its line is split at that edge: two points closer than any
// survey keeps apart, which the analysis rightly reports as a fault. Points therefore lie
// on an edge or at least 2 cm away from it.
inline double AbseitsBlattrand(double v, double raster) {
  const double rand = std::round(v / raster) * raster;
  const double d = v - rand;
  if (d == 0.0 || std::fabs(d) >= 0.02) return v;
  return AufMM(rand + (d > 0 ? 0.02 : -0.02));
}
inline TPunkt AufMM(TPunkt p) { return {AbseitsBlattrand(AufMM(p.x), 625.0), AbseitsBlattrand(AufMM(p.y), 500.0)}; }

// Bulges are written with six decimals; the model keeps them rounded the same way so that
// the areas in the manifest are the areas of the written arcs.
inline double AufBulge(double b) { return std::round(b * 1e6) / 1e6; }

// A circular arc from P to Q with bulge b = tan(w/4), w the included angle, positive
// counterclockwise (the DXF convention).
struct TBogen {
  TPunkt Mitte;
  double Radius = 0;
  double StartWinkel = 0;  // radians, direction from the centre to P
  double Winkel = 0;       // included angle, radians, signed
};
TBogen BogenAusBulge(TPunkt P, TPunkt Q, double Bulge);
TPunkt BogenPunkt(const TBogen& B, double t);  // t in [0, 1] along the arc
// Signed area between chord and arc (positive when the arc runs counterclockwise).
double SegmentFlaeche(TPunkt P, TPunkt Q, double Bulge);
// Bulge of the part of an arc between the parameters t0 and t1.
double TeilBulge(double Bulge, double t0, double t1);
// Points of an arc without its start point, ending with Q; enough of them that the chord
// deviates at most Toleranz from the arc.
void VerdichteBogen(TPunkt P, TPunkt Q, double Bulge, double Toleranz, std::vector<TPunkt>& Ziel);

// Signed shoelace area (counterclockwise positive).
double Flaeche(const std::vector<TPunkt>& Ring);
bool PunktInRing(TPunkt p, const std::vector<TPunkt>& Ring);
double AbstandPunktStrecke(TPunkt p, TPunkt a, TPunkt b);
// Proper crossing of the open segments a-b and c-d.
bool StreckenSchneiden(TPunkt a, TPunkt b, TPunkt c, TPunkt d);

// A point well inside the ring (away from its edges and outside the holes): the best of
// a grid search refined twice. Returns false when no inside point was found.
bool Beschriftungspunkt(const std::vector<TPunkt>& Ring, const std::vector<std::vector<TPunkt>>& Loecher,
                        TPunkt& Ergebnis, double* Freiraum = nullptr);

// Sutherland-Hodgman clipping of a ring to an axis-parallel rectangle.
std::vector<TPunkt> KlippeRing(const std::vector<TPunkt>& Ring, double x0, double y0, double x1, double y1);

}  // namespace dkmgen
