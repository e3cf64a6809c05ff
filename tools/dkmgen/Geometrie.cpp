#include "Geometrie.h"

#include <algorithm>
#include <limits>

namespace dkmgen {

TBogen BogenAusBulge(TPunkt P, TPunkt Q, double Bulge) {
  TBogen b;
  b.Winkel = 4.0 * std::atan(Bulge);
  TPunkt d = Q - P;
  double l = Laenge(d);
  TPunkt m = (P + Q) * 0.5;
  TPunkt links{-d.y / l, d.x / l};
  // For a counterclockwise minor arc the centre lies left of the chord P->Q.
  double abstand = (l / 2.0) / std::tan(b.Winkel / 2.0);
  b.Mitte = m + links * abstand;
  b.Radius = Abstand(b.Mitte, P);
  b.StartWinkel = std::atan2(P.y - b.Mitte.y, P.x - b.Mitte.x);
  return b;
}

TPunkt BogenPunkt(const TBogen& B, double t) {
  double a = B.StartWinkel + B.Winkel * t;
  return {B.Mitte.x + B.Radius * std::cos(a), B.Mitte.y + B.Radius * std::sin(a)};
}

double SegmentFlaeche(TPunkt P, TPunkt Q, double Bulge) {
  if (Bulge == 0.0) return 0.0;
  TBogen b = BogenAusBulge(P, Q, Bulge);
  double w = std::fabs(b.Winkel);
  double f = b.Radius * b.Radius / 2.0 * (w - std::sin(w));
  return Bulge > 0 ? f : -f;
}

double TeilBulge(double Bulge, double t0, double t1) {
  double w = 4.0 * std::atan(Bulge) * (t1 - t0);
  return std::tan(w / 4.0);
}

void VerdichteBogen(TPunkt P, TPunkt Q, double Bulge, double Toleranz, std::vector<TPunkt>& Ziel) {
  TBogen b = BogenAusBulge(P, Q, Bulge);
  double h = std::acos(std::max(-1.0, 1.0 - Toleranz / b.Radius));  // half step angle
  int n = std::max(1, static_cast<int>(std::ceil(std::fabs(b.Winkel) / (2.0 * h))));
  for (int i = 1; i < n; ++i) Ziel.push_back(AufMM(BogenPunkt(b, static_cast<double>(i) / n)));
  Ziel.push_back(Q);
}

double Flaeche(const std::vector<TPunkt>& Ring) {
  double s = 0;
  std::size_t n = Ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TPunkt& a = Ring[i];
    const TPunkt& b = Ring[(i + 1) % n];
    s += a.x * b.y - b.x * a.y;
  }
  return s / 2.0;
}

bool PunktInRing(TPunkt p, const std::vector<TPunkt>& Ring) {
  bool innen = false;
  std::size_t n = Ring.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const TPunkt& a = Ring[i];
    const TPunkt& b = Ring[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) innen = !innen;
    }
  }
  return innen;
}

double AbstandPunktStrecke(TPunkt p, TPunkt a, TPunkt b) {
  TPunkt d = b - a;
  double l2 = Skalar(d, d);
  if (l2 == 0.0) return Abstand(p, a);
  double t = std::clamp(Skalar(p - a, d) / l2, 0.0, 1.0);
  return Abstand(p, a + d * t);
}

bool StreckenSchneiden(TPunkt a, TPunkt b, TPunkt c, TPunkt d) {
  double d1 = Kreuz(b - a, c - a), d2 = Kreuz(b - a, d - a);
  double d3 = Kreuz(d - c, a - c), d4 = Kreuz(d - c, b - c);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

namespace {
double Randabstand(TPunkt p, const std::vector<TPunkt>& Ring, const std::vector<std::vector<TPunkt>>& Loecher) {
  double m = std::numeric_limits<double>::max();
  auto ring = [&](const std::vector<TPunkt>& r) {
    for (std::size_t i = 0, n = r.size(); i < n; ++i) m = std::min(m, AbstandPunktStrecke(p, r[i], r[(i + 1) % n]));
  };
  ring(Ring);
  for (const auto& l : Loecher) ring(l);
  return m;
}
bool Innen(TPunkt p, const std::vector<TPunkt>& Ring, const std::vector<std::vector<TPunkt>>& Loecher) {
  if (!PunktInRing(p, Ring)) return false;
  for (const auto& l : Loecher)
    if (PunktInRing(p, l)) return false;
  return true;
}
// Candidates on horizontal and vertical lines across the box: the middle of every
// stretch of a line inside the ring. Keeps the best (farthest from every edge).
void Querschnitte(const std::vector<TPunkt>& Ring, const std::vector<std::vector<TPunkt>>& Loecher, double x0,
                  double y0, double x1, double y1, TPunkt& Best, double& BestAbst) {
  constexpr int kLinien = 400;
  std::vector<double> schnitte;
  for (int achse = 0; achse < 2; ++achse)
    for (int k = 0; k < kLinien; ++k) {
      const double t = (k + 0.5) / kLinien;
      const double v = achse == 0 ? y0 + (y1 - y0) * t : x0 + (x1 - x0) * t;
      schnitte.clear();
      for (std::size_t i = 0, n = Ring.size(); i < n; ++i) {
        const TPunkt a = Ring[i], b = Ring[(i + 1) % n];
        const double av = achse == 0 ? a.y : a.x, bv = achse == 0 ? b.y : b.x;
        if ((av > v) == (bv > v)) continue;
        const double au = achse == 0 ? a.x : a.y, bu = achse == 0 ? b.x : b.y;
        schnitte.push_back(au + (v - av) * (bu - au) / (bv - av));
      }
      std::sort(schnitte.begin(), schnitte.end());
      for (std::size_t i = 0; i + 1 < schnitte.size(); i += 2) {
        const double u = (schnitte[i] + schnitte[i + 1]) / 2;
        const TPunkt p = achse == 0 ? TPunkt{u, v} : TPunkt{v, u};
        if (!Innen(p, Ring, Loecher)) continue;
        const double a = Randabstand(p, Ring, Loecher);
        if (a > BestAbst) {
          BestAbst = a;
          Best = p;
        }
      }
    }
}
}  // namespace

bool Beschriftungspunkt(const std::vector<TPunkt>& Ring, const std::vector<std::vector<TPunkt>>& Loecher,
                        TPunkt& Ergebnis, double* Freiraum) {
  if (Ring.size() < 3) return false;
  double x0 = Ring[0].x, x1 = x0, y0 = Ring[0].y, y1 = y0;
  for (const auto& p : Ring) {
    x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
  }
  double bestAbst = -1;
  TPunkt best{};
  double sx = (x1 - x0), sy = (y1 - y0);
  TPunkt mitte{(x0 + x1) / 2, (y0 + y1) / 2};
  // Thin diagonal strips can slip between the points of a coarse grid: refine until one
  // grid point falls inside, then zoom in on the best one twice.
  int n = 9;
  for (int runde = 0; runde < 3; ++runde) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        TPunkt p{mitte.x + sx * ((i + 0.5) / n - 0.5), mitte.y + sy * ((j + 0.5) / n - 0.5)};
        if (!Innen(p, Ring, Loecher)) continue;
        double a = Randabstand(p, Ring, Loecher);
        if (a > bestAbst) { bestAbst = a; best = p; }
      }
    if (bestAbst < 0) {
      if (runde > 0 || n >= 243) return false;
      n *= 3;
      runde = -1;
      continue;
    }
    mitte = best;
    sx *= 2.5 / n;
    sy *= 2.5 / n;
    n = 9;
  }
  // A long thin strip running diagonally through its box: the grid may have met it only
  // at its edges. The middles of the inside stretches of lines across the box lie on the
  // strip's centre line.
  if (bestAbst < 0.25) Querschnitte(Ring, Loecher, x0, y0, x1, y1, best, bestAbst);
  Ergebnis = AufMM(best);
  if (!Innen(Ergebnis, Ring, Loecher)) Ergebnis = best;
  if (Freiraum) *Freiraum = bestAbst;
  return true;
}

std::vector<TPunkt> KlippeRing(const std::vector<TPunkt>& Ring, double x0, double y0, double x1, double y1) {
  std::vector<TPunkt> aktuell = Ring;
  auto klippe = [&](auto innen, auto schnitt) {
    std::vector<TPunkt> aus;
    std::size_t n = aktuell.size();
    for (std::size_t i = 0; i < n; ++i) {
      TPunkt a = aktuell[i], b = aktuell[(i + 1) % n];
      bool ia = innen(a), ib = innen(b);
      if (ia) aus.push_back(a);
      if (ia != ib) aus.push_back(schnitt(a, b));
    }
    aktuell.swap(aus);
  };
  auto schnittX = [](double x) {
    return [x](TPunkt a, TPunkt b) { return TPunkt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto schnittY = [](double y) {
    return [y](TPunkt a, TPunkt b) { return TPunkt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  klippe([&](TPunkt p) { return p.x >= x0; }, schnittX(x0));
  if (aktuell.empty()) return aktuell;
  klippe([&](TPunkt p) { return p.x <= x1; }, schnittX(x1));
  if (aktuell.empty()) return aktuell;
  klippe([&](TPunkt p) { return p.y >= y0; }, schnittY(y0));
  if (aktuell.empty()) return aktuell;
  klippe([&](TPunkt p) { return p.y <= y1; }, schnittY(y1));
  return aktuell;
}

}  // namespace dkmgen
