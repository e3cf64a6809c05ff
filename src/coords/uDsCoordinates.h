// The coordinate translator: one pair of EPSG coordinate reference systems on PROJ,
// easting first on both sides. Network access of PROJ stays off; its EPSG database
// comes with the installed PROJ data.
//
// Between MGI and ETRS89, PROJ on its own picks the datum transformation by position
// (a Styrian Helmert set inside a box around Styria, another one elsewhere), so
// converted data would jump by decimetres at the box edge. The translator therefore
// builds that step itself: the BEV grid when it is among the PROJ data, otherwise the
// one Helmert set EPSG:1618 everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pj_ctx;
struct PJconsts;

namespace parzella {

class TCoordinateTranslator {
 public:
  // aPathStr1: a folder of PROJ data files to search before PROJ's own data; used when
  // it exists.
  explicit TCoordinateTranslator(const std::string& aPathStr1);
  ~TCoordinateTranslator();
  TCoordinateTranslator(const TCoordinateTranslator&) = delete;
  TCoordinateTranslator& operator=(const TCoordinateTranslator&) = delete;

  // Frees earlier handles and prepares source -> destination; a negative
  // EPSG_Dest prepares only the source. Raises "Initialization of proj toolkit failed!".
  void Open(std::int32_t EPSG_Source, std::int32_t EPSG_Dest);
  std::int32_t EPSG_Source() const { return fEPSG_Source; }
  std::int32_t EPSG_Dest() const { return fEPSG_Dest; }

  // One point in place; what PROJ cannot transform stays as PROJ leaves it.
  void TransformXY(double& x, double& y);
  void TransformXYZ(double& x, double& y, double& z);
  // The MGI <-> ETRS89 step this translator uses: "Gitter <file>" or "Helmert EPSG:1618".
  std::string DatumsUebergang();

  // Geographic degrees <-> the source system.
  void CalcForward(double& Lon, double& Lat);
  void CalcInverse(double& x, double& y);

 private:
  void Frei();
  // The BEV grid found among the PROJ data; empty when there is none.
  const std::string& Gitter();
  // MGI -> ETRS89 as one explicit pipeline between the two systems (one of them on MGI,
  // the other on ETRS89); null when a system cannot be split into datum and projection.
  PJconsts* ErzeugeMGIETRS89(PJconsts* MGISeite, PJconsts* ETRSSeite);

  pj_ctx* ctx_ = nullptr;
  std::vector<std::string> pfade_;  // PROJ's search paths, the program folder's first
  PJconsts* fPJ_Trans = nullptr;  // source -> destination
  PJconsts* fPJ_Geo = nullptr;    // geographic -> source
  bool fInvers = false;           // fPJ_Trans runs destination -> source
  bool gitterGesucht_ = false;
  std::string gitter_;
  std::int32_t fEPSG_Source = 0;
  std::int32_t fEPSG_Dest = 0;
};

}  // namespace parzella
