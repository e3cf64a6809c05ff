// A hash grid over point positions: which points lie in a small rectangle.
//
// The easting index of the point array alone would walk every point of a whole column
// when many points share an easting (surveyed grids, sheet edges); the grid answers the
// same question from the few cells around the position. Cells are square; a cell's
// points form a list threaded through the point numbers.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace parzella {

class PunktRaster {
 public:
  // Cells of at least Zelle metres; grows them (rebuilding) when asked for larger ones.
  explicit PunktRaster(double Zelle = 0.05) : zelle_(Zelle) {}

  double Zelle() const { return zelle_; }
  void Clear();
  void Einfuegen(std::int32_t id, double R, double H);
  void Entfernen(std::int32_t id, double R, double H);

  // Every point whose cell meets the rectangle (a superset of the points inside it).
  template <class F>
  void Suche(double R0, double R1, double H0, double H1, F&& f) const {
    if (belegt_ == 0) return;
    const std::int64_t x0 = Zahl(R0), x1 = Zahl(R1), y0 = Zahl(H0), y1 = Zahl(H1);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      // A huge rectangle: every point is a candidate.
      for (std::size_t i = 0; i < drin_.size(); ++i)
        if (drin_[i]) f(static_cast<std::int32_t>(i + 1));
      return;
    }
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int32_t p = Kopf(Schluessel(x, y)); p != 0; p = naechster_[static_cast<std::size_t>(p - 1)])
          f(p);
  }

  // Positions whose cells are needed for a rectangle: rounding of R0 = R - t must not
  // lose a cell, so callers widen their rectangles by Rand(R, t).
  static double Rand(double R, double t) { return (std::abs(R) + t) * 1e-14; }

  // The cell size follows the largest search radius used, so that a search touches
  // only a few cells; a larger radius rebuilds the grid.
  template <class Koordinaten>
  void PasseAn(double Radius, std::int32_t Anzahl, Koordinaten&& koordinaten) {
    if (Radius <= 2 * zelle_) return;
    zelle_ = Radius;
    Clear();
    for (std::int32_t i = 1; i <= Anzahl; ++i) {
      double R = 0, H = 0;
      koordinaten(i, R, H);
      Einfuegen(i, R, H);
    }
  }

 private:
  std::int64_t Zahl(double v) const {
    const double z = std::floor(v / zelle_);
    if (!(z > -2.0e9)) return -2000000000;  // also NaN
    if (z > 2.0e9) return 2000000000;
    return static_cast<std::int64_t>(z);
  }
  static std::uint64_t Schluessel(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint32_t>(y);
  }
  std::int32_t Kopf(std::uint64_t s) const;
  std::int32_t& KopfRef(std::uint64_t s);
  void Wachse();

  double zelle_;
  // Open addressing: cell key -> first point of the cell (0: empty list, -1: free slot).
  // Twelve bytes: the key in two halves, so that a slot needs no padding.
  struct Platz {
    std::uint32_t oben = 0, unten = 0;  // the key's halves
    std::int32_t kopf = -1;

    bool benutzt() const { return kopf >= 0; }
    std::uint64_t schluessel() const { return (static_cast<std::uint64_t>(oben) << 32) | unten; }
  };
  std::vector<Platz> plaetze_;
  std::size_t belegteZellen_ = 0;
  // Per point (position id - 1): the next point of its cell, and whether it is filed.
  std::vector<std::int32_t> naechster_;
  std::vector<std::uint8_t> drin_;
  std::size_t belegt_ = 0;
};

}  // namespace parzella
