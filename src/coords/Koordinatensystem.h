// Coordinate-system codes and the conversion of points between them.
//
// Codes: 0 none, 28/31/34 the Gauss-Krüger strips M28/M31/M34 (northings without the
// 5,000,000 m offset), 128/131/134 the same in the Bundesmeldenetz form (false easting
// 150,000 / 450,000 / 750,000 m), 47 the Lambert projection of Austria. Any other code
// is an EPSG identifier itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace parzella {

struct TEinstellungen;
class TCoordinateTranslator;

// EPSG identifiers of the seven codes 28, 128, 31, 131, 34, 134, 47.
struct TEPSGTabelle {
  static constexpr std::array<std::int32_t, 7> kCodes = {28, 128, 31, 131, 34, 134, 47};
  std::array<std::int32_t, 7> EPSG = {31254, 31257, 31255, 31258, 31256, 31259, 31287};

  static TEPSGTabelle AusEinstellungen(const TEinstellungen& E);
  // The identifier of a code; a code not in the table is taken as an identifier.
  std::int32_t EPSGVonCode(std::int32_t Code) const;
  // The identifier of a target code; codes not in the table yield that of code 34.
  std::int32_t GetSRID(std::int32_t Ziel) const;
};

// False easting of the Bundesmeldenetz target code (0 for any other code).
double BMNVerschiebung(std::int32_t Ziel);

// The conversion of a run: one translator kept while the same pair of systems is used,
// the Lambert reference radius computed once.
class TKoordinatenUmrechnung {
 public:
  // EPSG: the identifiers read at start-up. ProjOrdner: PROJ data to search first.
  TKoordinatenUmrechnung(TEPSGTabelle EPSG, std::string ProjOrdner);
  ~TKoordinatenUmrechnung();

  // Converts one point in place from code Quelle to code Ziel: with Eigene by the own
  // Gauss-Krüger / Lambert formulas (rounded to Komma decimals), otherwise by PROJ
  // (not rounded).
  void RechnePunkt(double& x, double& y, std::int32_t Quelle, bool Eigene, int Komma, std::int32_t Ziel);
  // The box of the four converted corners; nothing when both codes are equal.
  void RechneBox(double& RechtsMin, double& HochMin, double& RechtsMax, double& HochMax, std::int32_t Quelle,
                 bool Eigene, int Komma, std::int32_t Ziel);

  const TEPSGTabelle& EPSG() const { return epsg_; }

  // The line of the settings echo that names the MGI <-> ETRS89 step of the PROJ path:
  // "Datumsübergang MGI/ETRS89: Gitter <file>" or "... Helmert EPSG:1618".
  std::string DatumsUebergangText();

 private:
  void RechneProj(double& x, double& y, std::int32_t Quelle, std::int32_t Ziel);

  TEPSGTabelle epsg_;
  std::string projOrdner_;
  std::unique_ptr<TCoordinateTranslator> translator_;
  double rho0_ = 0.0;
};

// The own formulas: Gauss-Krüger strip s (Bessel ellipsoid) to strip or Lambert t mod
// 100, rounded to k decimals (ties to even). Rho0 is the Lambert reference radius,
// computed on first use when it is 0.
void RechneGaussKrueger(double& x, double& y, std::int32_t s, std::int32_t t, int k, double& Rho0);

}  // namespace parzella
