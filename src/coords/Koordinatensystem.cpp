/*
 * Converts points and bounding boxes between the coordinate-system codes, either by its own
 * Gauss-Krüger and Lambert series or through a PROJ translator. TEPSGTabelle maps the codes to
 * EPSG identifiers for the PROJ path. TKoordinatenUmrechnung keeps two things between calls: a
 * translator, reused while the same EPSG pair is asked for, and the Lambert reference radius,
 * which the own formulas fill in on first use.
 */
#include "coords/Koordinatensystem.h"

#include <cmath>

#include "coords/uDsCoordinates.h"
#include "run/Einstellungen.h"

namespace parzella {

namespace {

// Bessel ellipsoid and the series of the own Gauss-Krüger formulas.
constexpr double e = 0.0816968312225275;
constexpr double e2s = 0.0067192188;
constexpr double c = 6398786.847;
constexpr double A0 = 111120.61962;
constexpr double A2 = 15988.6385;
constexpr double A4 = 16.73;
constexpr double A6 = 0.0218;
constexpr double B2 = 0.00251127327741735;
constexpr double B4 = 3.67880499735365e-06;
constexpr double B6 = 7.50491578357562e-09;
constexpr double R = 11699424.31;
constexpr double n = 0.7373626272;
constexpr double kPi = 3.14159265358979323846;
constexpr double kGrad = kPi / 180.0;

double LambertRadius(double phi) {
  const double q = std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
  const double L = std::log(std::tan(phi / 2 + kPi / 4) * q);
  return R * std::exp(-n * L);
}

// Rounds to k decimals by scaling; for example v = 0.125 and k = 2 give 12.5, which nearbyint
// takes to 12, so the result is 0.12.
double Runde(double v, int k) {
  const double f = std::pow(10.0, k);
  return std::nearbyint(v * f) / f;  // the default rounding mode: ties to even
}

}  // namespace

TEPSGTabelle TEPSGTabelle::AusEinstellungen(const TEinstellungen& E) {
  TEPSGTabelle t;
  t.EPSG = {E.SRID_28, E.SRID_128, E.SRID_31, E.SRID_131, E.SRID_34, E.SRID_134, E.SRID_47};
  return t;
}

// Searches the seven fixed codes in order; for example 131 sits at index 3 and yields EPSG[3],
// while a code such as 4326 comes back unchanged.
std::int32_t TEPSGTabelle::EPSGVonCode(std::int32_t Code) const {
  for (std::size_t i = 0; i < kCodes.size(); ++i)
    if (kCodes[i] == Code) return EPSG[i];
  return Code;
}

std::int32_t TEPSGTabelle::GetSRID(std::int32_t Ziel) const {
  for (std::size_t i = 0; i < kCodes.size(); ++i)
    if (kCodes[i] == Ziel) return EPSG[i];
  // A target outside the table, 0 included, falls back to the identifier at code 34's index.
  return EPSGVonCode(34);
}

double BMNVerschiebung(std::int32_t Ziel) {
  switch (Ziel) {
    case 128: return 150000.0;
    case 131: return 450000.0;
    case 134: return 750000.0;
    default: return 0.0;
  }
}

// Takes the target's last two digits, so 128 and 28 both become strip 28 and 47 stays 47. When
// that equals the source strip, the point is returned untouched and unrounded.
void RechneGaussKrueger(double& x, double& y, std::int32_t s, std::int32_t t, int k, double& Rho0) {
  const std::int32_t m = t % 100;
  if (s == m) return;
  // Rho0 belongs to the caller, so the Lambert radius at 47.5° is computed only once per
  // TKoordinatenUmrechnung.
  if (Rho0 == 0.0) Rho0 = LambertRadius(47.5 * kGrad);

  // Inverse Gauss-Krüger in strip s; longitudes counted from Ferro.
  const double mu = (y + 5000000.0) / A0 * kGrad;
  // Adds the 5,000,000 m offset back to the northing y, turns the result into the footpoint
  // latitude by the series, then works out the longitude difference from the easting x.
  const double phiF = mu + B2 * std::sin(2 * mu) + B4 * std::sin(4 * mu) + B6 * std::sin(6 * mu);
  const double vF = std::sqrt(1 + e2s * std::cos(phiF) * std::cos(phiF));
  double dLambda = std::atan(vF * std::sinh(std::fabs(x) / c) / std::cos(phiF));
  // atan receives |x|, so the sign of the easting is restored here; points west of the strip
  // meridian get a negative difference.
  if (x < 0) dLambda = -dLambda;
  const double phi = std::atan(std::tan(phiF) * std::cos(vF * dLambda));
  // Strip s is the strip meridian in degrees, so adding it gives an absolute longitude counted
  // from Ferro.
  const double lambda = dLambda + s * kPi / 180.0;

  if (m == 47) {
    const double rho = LambertRadius(phi);
    const double theta = n * (lambda - 31.0 * kGrad);
    // The Lambert northing goes into y and the easting into x; both receive the 400,000 m shift.
    y = Rho0 - rho * std::cos(theta) + 400000.0;
    x = rho * std::sin(theta) + 400000.0;
  } else {
    // The strip meridian passes through single precision. Against PROJ this shifts
    // eastings by about 0.1 m; the PROJ path is the exact one.
    const double lambdaM = static_cast<float>(m * kPi / 180.0);
    const double dl = lambda - lambdaM;
    const double v = std::sqrt(1 + e2s * std::cos(phi) * std::cos(phi));
    const double phiS = std::atan(std::tan(phi) / std::cos(v * dl));
    const double vS = std::sqrt(1 + e2s * std::cos(phiS) * std::cos(phiS));
    const double g = std::cos(phiS) * std::tan(dl) / vS;
    x = c * std::log(g + std::sqrt(g * g + 1));
    y = A0 * (phiS / kGrad) - A2 * std::sin(2 * phiS) + A4 * std::sin(4 * phiS) - A6 * std::sin(6 * phiS) -
        5000000.0;
  }
  x = Runde(x, k);
  y = Runde(y, k);
}

TKoordinatenUmrechnung::TKoordinatenUmrechnung(TEPSGTabelle EPSG, std::string ProjOrdner)
    : epsg_(EPSG), projOrdner_(std::move(ProjOrdner)) {}

TKoordinatenUmrechnung::~TKoordinatenUmrechnung() = default;

void TKoordinatenUmrechnung::RechneProj(double& x, double& y, std::int32_t Quelle, std::int32_t Ziel) {
  const std::int32_t von = epsg_.EPSGVonCode(Quelle);
  const std::int32_t nach = epsg_.EPSGVonCode(Ziel);
  // A translator opened for a different EPSG pair is dropped. If Open then throws, translator_
  // stays empty and the next call tries again.
  if (translator_ && (translator_->EPSG_Source() != von || translator_->EPSG_Dest() != nach)) translator_.reset();
  if (!translator_) {
    auto t = std::make_unique<TCoordinateTranslator>(projOrdner_);
    t->Open(von, nach);
    translator_ = std::move(t);
  }
  translator_->TransformXY(x, y);
}

std::string TKoordinatenUmrechnung::DatumsUebergangText() {
  // With no translator open yet, a temporary one is built only to search for the grid, and it is
  // not kept.
  std::string wahl = translator_ ? translator_->DatumsUebergang() : TCoordinateTranslator(projOrdner_).DatumsUebergang();
  return "Datumsübergang MGI/ETRS89: " + wahl;
}

void TKoordinatenUmrechnung::RechnePunkt(double& x, double& y, std::int32_t Quelle, bool Eigene, int Komma,
                                         std::int32_t Ziel) {
  if (Eigene)
    RechneGaussKrueger(x, y, Quelle, Ziel, Komma, rho0_);
  else
    RechneProj(x, y, Quelle, Ziel);
}

void TKoordinatenUmrechnung::RechneBox(double& RechtsMin, double& HochMin, double& RechtsMax, double& HochMax,
                                       std::int32_t Quelle, bool Eigene, int Komma, std::int32_t Ziel) {
  // Only an exact match of the codes skips the work; 28 to 128 still converts every corner.
  if (Quelle == Ziel) return;
  double ex[4] = {RechtsMin, RechtsMin, RechtsMax, RechtsMax};
  double ey[4] = {HochMin, HochMax, HochMin, HochMax};
  for (int i = 0; i < 4; ++i) RechnePunkt(ex[i], ey[i], Quelle, Eigene, Komma, Ziel);
  // All four corners are converted because after conversion the extremes need not lie at the
  // corners that held them before.
  RechtsMin = std::fmin(std::fmin(ex[0], ex[1]), std::fmin(ex[2], ex[3]));
  RechtsMax = std::fmax(std::fmax(ex[0], ex[1]), std::fmax(ex[2], ex[3]));
  HochMin = std::fmin(std::fmin(ey[0], ey[1]), std::fmin(ey[2], ey[3]));
  HochMax = std::fmax(std::fmax(ey[0], ey[1]), std::fmax(ey[2], ey[3]));
}

}  // namespace parzella
