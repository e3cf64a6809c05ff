#include "coords/uDsCoordinates.h"

#include <proj.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/Fehler.h"

namespace parzella {

namespace {

[[noreturn]] void ProjFehler() { throw EFehler("Initialization of proj toolkit failed!"); }

// Creates source -> target with easting/longitude first on both sides.
PJ* Erzeuge(PJ_CONTEXT* ctx, const std::string& von, const std::string& nach) {
  PJ* p = proj_create_crs_to_crs(ctx, von.c_str(), nach.c_str(), nullptr);
  if (!p) return nullptr;
  PJ* n = proj_normalize_for_visualization(ctx, p);
  proj_destroy(p);
  return n;
}

// The BEV's MGI -> ETRS89 grids, newest first, under PROJ's name and the BEV's own.
constexpr const char* kGitter[] = {"at_bev_AT_GIS_GRID_2021_09_28.tif", "AT_GIS_GRID_2021_09_28.gsb",
                                   "at_bev_AT_GIS_GRID.tif", "AT_GIS_GRID.gsb"};

// EPSG:1618 (MGI to WGS 84 (3), position vector), the set the classic EPSG
// initialisation of the Austrian systems carried; ETRS89 is taken on GRS80. Written out
// rather than looked up so that no database change can move the data.
constexpr const char* kHelmert1618 =
    " +step +proj=push +v_3 +step +proj=cart +ellps=bessel"
    " +step +proj=helmert +x=577.326 +y=90.129 +z=463.919 +rx=5.137 +ry=1.474 +rz=5.297 +s=2.4232"
    " +convention=position_vector"
    " +step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3";

constexpr int kMGI = 4312;
constexpr int kETRS89 = 4258;

// The EPSG code of a system's geodetic datum system; 0 when it has none.
int GeodaetischerCode(PJ_CONTEXT* ctx, PJ* crs) {
  PJ* geo = proj_crs_get_geodetic_crs(ctx, crs);
  if (!geo) return 0;
  int code = 0;
  const char* auth = proj_get_id_auth_name(geo, 0);
  const char* c = proj_get_id_code(geo, 0);
  if (auth && c && std::strcmp(auth, "EPSG") == 0) code = std::atoi(c);
  proj_destroy(geo);
  return code;
}

// The steps of an operation as pipeline text (" +step ..."), easting/longitude first
// on both sides; empty for no operation at all. False when PROJ cannot write it.
bool Schritte(PJ_CONTEXT* ctx, PJ* von, PJ* nach, std::string& Text) {
  PJ* op = proj_create_crs_to_crs_from_pj(ctx, von, nach, nullptr, nullptr);
  if (!op) return false;
  PJ* norm = proj_normalize_for_visualization(ctx, op);
  proj_destroy(op);
  if (!norm) return false;
  const char* p = proj_as_proj_string(ctx, norm, PJ_PROJ_5, nullptr);
  std::string s = p ? p : "";
  proj_destroy(norm);
  if (!p) return false;
  const std::string kopf = "+proj=pipeline";
  if (s == "+proj=noop")
    Text.clear();
  else if (s.rfind(kopf, 0) == 0)
    Text = s.substr(kopf.size());
  else
    Text = " +step " + s;
  return true;
}

// A PROJ context without network and log that searches Pfade first.
pj_ctx* NeuerKontext(const std::vector<std::string>& Pfade) {
  pj_ctx* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
  if (!Pfade.empty()) {
    std::vector<const char*> c;
    for (const auto& p : Pfade) c.push_back(p.c_str());
    proj_context_set_search_paths(ctx, static_cast<int>(c.size()), c.data());
  }
  return ctx;
}

}  // namespace

TCoordinateTranslator::TCoordinateTranslator(const std::string& aPathStr1) {
  // The program folder's data comes first; PROJ's own folders stay behind it, since
  // setting a search path replaces them and the EPSG database lives there.
  std::error_code ec;
  if (!aPathStr1.empty() && std::filesystem::is_directory(aPathStr1, ec)) pfade_.push_back(aPathStr1);
  if (!pfade_.empty()) {
    std::istringstream standard(proj_info().searchpath ? proj_info().searchpath : "");
    for (std::string p; std::getline(standard, p, ':');)
      if (!p.empty()) pfade_.push_back(p);
  }
  ctx_ = NeuerKontext(pfade_);
}

TCoordinateTranslator::~TCoordinateTranslator() {
  Frei();
  proj_context_destroy(ctx_);
}

void TCoordinateTranslator::Frei() {
  if (fPJ_Trans) proj_destroy(fPJ_Trans);
  if (fPJ_Geo) proj_destroy(fPJ_Geo);
  fPJ_Trans = fPJ_Geo = nullptr;
}

const std::string& TCoordinateTranslator::Gitter() {
  if (!gitterGesucht_) {
    gitterGesucht_ = true;
    // In a context of its own, which goes with the grid it has opened: the search alone
    // must not keep a grid in memory for a run that converts nothing.
    pj_ctx* ctx = NeuerKontext(pfade_);
    for (const char* g : kGitter) {
      // The grid is opened when the step is created: a missing file leaves no step.
      PJ* p = proj_create(ctx, (std::string("+proj=hgridshift +grids=") + g).c_str());
      if (p) {
        proj_destroy(p);
        gitter_ = g;
        break;
      }
    }
    proj_context_destroy(ctx);
  }
  return gitter_;
}

std::string TCoordinateTranslator::DatumsUebergang() {
  return Gitter().empty() ? "Helmert EPSG:1618" : "Gitter " + Gitter();
}

PJ* TCoordinateTranslator::ErzeugeMGIETRS89(PJ* MGISeite, PJ* ETRSSeite) {
  PJ* mgi = proj_crs_get_geodetic_crs(ctx_, MGISeite);
  PJ* etrs = proj_crs_get_geodetic_crs(ctx_, ETRSSeite);
  std::string hin, her;
  const bool ok = mgi && etrs && Schritte(ctx_, MGISeite, mgi, hin) && Schritte(ctx_, etrs, ETRSSeite, her);
  if (mgi) proj_destroy(mgi);
  if (etrs) proj_destroy(etrs);
  if (!ok) return nullptr;
  const std::string datum = Gitter().empty() ? kHelmert1618 : " +step +proj=hgridshift +grids=" + Gitter();
  const std::string pipeline = "+proj=pipeline" + hin + " +step +proj=unitconvert +xy_in=deg +xy_out=rad" + datum +
                               " +step +proj=unitconvert +xy_in=rad +xy_out=deg" + her;
  return proj_create(ctx_, pipeline.c_str());
}

void TCoordinateTranslator::Open(std::int32_t EPSG_Source, std::int32_t EPSG_Dest) {
  Frei();
  fEPSG_Source = EPSG_Source;
  fEPSG_Dest = EPSG_Dest;
  fInvers = false;
  const std::string quelle = "EPSG:" + std::to_string(EPSG_Source);
  // Degrees of the source system's own datum <-> the source system.
  PJ* crs = proj_create(ctx_, quelle.c_str());
  if (!crs) ProjFehler();
  PJ* geo = proj_crs_get_geodetic_crs(ctx_, crs);
  if (geo) {
    PJ* p = proj_create_crs_to_crs_from_pj(ctx_, geo, crs, nullptr, nullptr);
    if (p) {
      fPJ_Geo = proj_normalize_for_visualization(ctx_, p);
      proj_destroy(p);
    }
    proj_destroy(geo);
  }
  if (!fPJ_Geo) {
    proj_destroy(crs);
    ProjFehler();
  }
  if (EPSG_Dest >= 0) {
    const std::string ziel = "EPSG:" + std::to_string(EPSG_Dest);
    PJ* zielCrs = proj_create(ctx_, ziel.c_str());
    const int von = GeodaetischerCode(ctx_, crs);
    const int nach = zielCrs ? GeodaetischerCode(ctx_, zielCrs) : 0;
    if (von == kMGI && nach == kETRS89) {
      fPJ_Trans = ErzeugeMGIETRS89(crs, zielCrs);
    } else if (von == kETRS89 && nach == kMGI) {
      fPJ_Trans = ErzeugeMGIETRS89(zielCrs, crs);
      fInvers = true;
    } else {
      fPJ_Trans = Erzeuge(ctx_, quelle, ziel);
    }
    if (zielCrs) proj_destroy(zielCrs);
  }
  proj_destroy(crs);
  if (EPSG_Dest >= 0 && !fPJ_Trans) ProjFehler();
}

void TCoordinateTranslator::TransformXY(double& x, double& y) {
  double z = 0;
  TransformXYZ(x, y, z);
}

void TCoordinateTranslator::TransformXYZ(double& x, double& y, double& z) {
  if (!fPJ_Trans) ProjFehler();
  const PJ_COORD c = proj_trans(fPJ_Trans, fInvers ? PJ_INV : PJ_FWD, proj_coord(x, y, z, 0));
  x = c.xyzt.x;
  y = c.xyzt.y;
  z = c.xyzt.z;
}

void TCoordinateTranslator::CalcForward(double& Lon, double& Lat) {
  if (!fPJ_Geo) ProjFehler();
  const PJ_COORD c = proj_trans(fPJ_Geo, PJ_FWD, proj_coord(Lon, Lat, 0, 0));
  Lon = c.xy.x;
  Lat = c.xy.y;
}

void TCoordinateTranslator::CalcInverse(double& x, double& y) {
  if (!fPJ_Geo) ProjFehler();
  const PJ_COORD c = proj_trans(fPJ_Geo, PJ_INV, proj_coord(x, y, 0, 0));
  x = c.xy.x;
  y = c.xy.y;
}

}  // namespace parzella
