// Ring formation from coordinates: our network building (VektorEinbauen, with snapping
// and intersection, as the community outline is inserted) plus ring tracing
// (BildePolygon) against GEOS polygonize_full, both starting from the same segment
// coordinates. The two sides alternate in one process, at least three rounds; medians,
// their ratio and the growth from 10^5 to 10^6 segments are printed. Ring tracing alone
// is reported as well, labelled as such.
//
//   bench_netz [ROUNDS]
//
// The network is a jittered grid of parcels (20 m, corners moved by up to 4 m, on a
// centimetre grid), about one edge in ten replaced by an arc of four chords, and one
// parcel in twenty split by a diagonal. Coordinates are of Gauss-Krueger size.
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <numbers>
#include <memory>
#include <random>
#include <vector>

#include "geometry/Geometrie.h"
#include "geometry/VektorArray.h"

using namespace parzella;

namespace {

struct Segment {
  double x1, y1, x2, y2;
  std::int32_t bogen;  // 0, or the number of its arc in the generated arc list
};

struct Bogen {
  double mx, my, r;
  std::int8_t normal;
  bool gross;
};

struct Netzdaten {
  std::vector<Segment> segmente;
  std::vector<Bogen> boegen;
};

// About n segments.
Netzdaten ErzeugeNetz(std::int64_t n) {
  Netzdaten d;
  const auto k = static_cast<int>(std::sqrt(static_cast<double>(n) / 2.6));
  const double abstand = 20.0;
  const double x0 = -40000.0, y0 = 300000.0;
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> jitter(-0.2 * abstand, 0.2 * abstand);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> px((k + 1) * (k + 1)), py((k + 1) * (k + 1));
  for (int i = 0; i <= k; ++i)
    for (int j = 0; j <= k; ++j) {
      const bool rand = i == 0 || j == 0 || i == k || j == k;
      px[i * (k + 1) + j] = x0 + i * abstand + (rand ? 0 : std::round(jitter(rng) * 100) / 100);
      py[i * (k + 1) + j] = y0 + j * abstand + (rand ? 0 : std::round(jitter(rng) * 100) / 100);
    }
  auto kante = [&](int a, int b) {
    const double ax = px[a], ay = py[a], bx = px[b], by = py[b];
    if (u(rng) < 0.1) {
      // An arc with a sagitta of a tenth of the chord, to the left or the right.
      const double c = std::hypot(bx - ax, by - ay);
      const double s = 0.1 * c * (u(rng) < 0.5 ? 1 : -1);
      const double r = (c * c / 4 + s * s) / (2 * std::abs(s));
      const double mx = (ax + bx) / 2, my = (ay + by) / 2;
      const double nx = -(by - ay) / c, ny = (bx - ax) / c;  // left normal
      // The centre lies opposite the bulge.
      const double versatz = r - std::abs(s);
      const double cx = mx - (s > 0 ? 1 : -1) * nx * versatz;
      const double cy = my - (s > 0 ? 1 : -1) * ny * versatz;
      // Bulge to the left of A->B: the arc runs clockwise about the centre.
      const std::int8_t normal = s > 0 ? -1 : 1;
      d.boegen.push_back({cx, cy, r, normal, false});
      const auto nr = static_cast<std::int32_t>(d.boegen.size());
      const double wa = std::atan2(ay - cy, ax - cx);
      double wb = std::atan2(by - cy, bx - cx);
      if (normal > 0 && wb < wa) wb += 2 * std::numbers::pi;
      if (normal < 0 && wb > wa) wb -= 2 * std::numbers::pi;
      double lx = ax, ly = ay;
      for (int t = 1; t <= 4; ++t) {
        const double w = wa + (wb - wa) * t / 4;
        const double qx = t == 4 ? bx : cx + r * std::cos(w), qy = t == 4 ? by : cy + r * std::sin(w);
        d.segmente.push_back({lx, ly, qx, qy, nr});
        lx = qx;
        ly = qy;
      }
    } else {
      d.segmente.push_back({ax, ay, bx, by, 0});
    }
  };
  for (int j = 0; j <= k; ++j)
    for (int i = 0; i < k; ++i) kante(i * (k + 1) + j, (i + 1) * (k + 1) + j);
  for (int i = 0; i <= k; ++i)
    for (int j = 0; j < k; ++j) kante(i * (k + 1) + j, i * (k + 1) + j + 1);
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j)
      if (u(rng) < 0.05)
        d.segmente.push_back({px[i * (k + 1) + j], py[i * (k + 1) + j], px[(i + 1) * (k + 1) + j + 1],
                              py[(i + 1) * (k + 1) + j + 1], 0});
  return d;
}

const Netzdaten& Daten(std::int64_t n) {
  static std::map<std::int64_t, Netzdaten> cache;
  auto it = cache.find(n);
  if (it == cache.end()) it = cache.emplace(n, ErzeugeNetz(n)).first;
  return it->second;
}

struct Netz {
  Netz() : punkte(50000, 0.01), vektoren(20000, 0.01, true) { vektoren.SetPunktArray(&punkte); }
  TPunktArray punkte;
  TVektorArray vektoren;
};

std::int32_t Punkt(TPunktArray& a, double x, double y) {
  TPunktArrayPunkt p;
  p.Rechts = x;
  p.Hoch = y;
  const std::int32_t r = a.InsertItem(p);
  return r < 0 ? -r : r;
}

std::unique_ptr<Netz> BaueNetz(const Netzdaten& d) {
  auto netz = std::make_unique<Netz>();
  for (const Bogen& b : d.boegen) {
    TBogenTabEintrag e;
    e.RechtsM = b.mx;
    e.HochM = b.my;
    e.Radius = b.r;
    e.Normal = b.normal;
    e.GreaterThanPi = b.gross;
    e.Bereinigt = false;
    netz->vektoren.BogenTab().Insert(e);
  }
  netz->vektoren.SetUserFlag(2);
  for (const Segment& s : d.segmente) {
    const std::int32_t a = Punkt(netz->punkte, s.x1, s.y1);
    const std::int32_t b = Punkt(netz->punkte, s.x2, s.y2);
    netz->vektoren.VektorEinbauenPkt(a, b, s.bogen, kMitLinieAufPunkt);
  }
  return netz;
}

double Sekunden(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Messung {
  std::vector<double> bauen, ringe, unser, geos;
  std::int32_t anzahlRinge = 0, fehler = 0, polygone = 0;
};

// Network building plus ring tracing, as the area formation forms the parcels (with a
// reset instead of the selection). Returns the time of the tracing alone in *ringe.
double Unsere(const Netzdaten& d, Messung& m) {
  const auto t0 = std::chrono::steady_clock::now();
  auto netz = BaueNetz(d);
  const double bauen = Sekunden(t0);
  const auto t1 = std::chrono::steady_clock::now();
  auto polys = std::make_unique<TPolyArray>(20000);
  netz->vektoren.BildePolygon(polys.get(), true, true, true, 0, true);
  const double ringe = Sekunden(t1);
  m.bauen.push_back(bauen);
  m.ringe.push_back(ringe);
  m.anzahlRinge = polys->ArrayGr();
  m.fehler = polys->Fehler();
  polys->SetPunktArray(nullptr);
  polys->SetBogenTab(nullptr);
  polys.reset();
  netz.reset();
  return bauen + ringe;
}

// GEOS from the same coordinates: building the line strings is part of its side, as the
// network building is part of ours.
double Geos(const Netzdaten& d, Messung& m) {
  GEOSContextHandle_t h = GEOS_init_r();
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<GEOSGeometry*> linien;
  linien.reserve(d.segmente.size());
  for (const Segment& sg : d.segmente) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, 2, 2);
    GEOSCoordSeq_setXY_r(h, s, 0, sg.x1, sg.y1);
    GEOSCoordSeq_setXY_r(h, s, 1, sg.x2, sg.y2);
    linien.push_back(GEOSGeom_createLineString_r(h, s));
  }
  GEOSGeometry* alle = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, linien.data(),
                                                   static_cast<unsigned>(linien.size()));
  GEOSGeometry *schnitte = nullptr, *lose = nullptr, *falsch = nullptr;
  GEOSGeometry* ergebnis = GEOSPolygonize_full_r(h, alle, &schnitte, &lose, &falsch);
  const double t = Sekunden(t0);
  m.polygone = GEOSGetNumGeometries_r(h, ergebnis);
  for (GEOSGeometry* g : {ergebnis, schnitte, lose, falsch, alle}) GEOSGeom_destroy_r(h, g);
  GEOS_finish_r(h);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int runden = std::max(3, argc > 1 ? std::atoi(argv[1]) : 3);
  std::map<std::int64_t, Messung> ergebnisse;
  for (std::int64_t n : {100000, 1000000}) {
    const Netzdaten& d = Daten(n);
    Messung& m = ergebnisse[n];
    for (int r = 0; r < runden; ++r) {
      // Alternating, and each side first in every other round.
      if (r % 2 == 0) {
        m.unser.push_back(Unsere(d, m));
        m.geos.push_back(Geos(d, m));
      } else {
        m.geos.push_back(Geos(d, m));
        m.unser.push_back(Unsere(d, m));
      }
    }
    std::printf("%zu Segmente, %d Runden abwechselnd, Mediane:\n", d.segmente.size(), runden);
    std::printf("  Netzaufbau (VektorEinbauen)            %9.1f ms\n", Median(m.bauen) * 1e3);
    std::printf("  nur Ringbildung (BildePolygon)         %9.1f ms  %d Ringe, %d Fehler\n", Median(m.ringe) * 1e3,
                m.anzahlRinge, m.fehler);
    std::printf("  Netzaufbau + Ringbildung               %9.1f ms\n", Median(m.unser) * 1e3);
    std::printf("  GEOS polygonize_full aus Koordinaten   %9.1f ms  %d Polygone\n", Median(m.geos) * 1e3, m.polygone);
    std::printf("  GEOS / unsere: %.2fx (nur Ringbildung: %.2fx)\n", Median(m.geos) / Median(m.unser),
                Median(m.geos) / Median(m.ringe));
  }
  const Messung& a = ergebnisse[100000];
  const Messung& b = ergebnisse[1000000];
  const double wachstum = Median(b.unser) / Median(a.unser);
  std::printf("Wachstum 10^5 -> 10^6 Segmente: %.1fx (GEOS %.1fx)\n", wachstum, Median(b.geos) / Median(a.geos));
  std::printf("VERHAELTNIS netz_geos_durch_unsere %.3f\n", Median(b.geos) / Median(b.unser));
  std::printf("VERHAELTNIS netz_wachstum_10x %.3f\n", wachstum);
  return 0;
}
