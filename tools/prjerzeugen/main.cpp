// Writes the projection files of the shapefile target ("Shape/MGI M28.prj" ...) as ESRI
// WKT from PROJ's EPSG database, so that their texts come from the same definitions
// that GIS software compares them with.
//
//   prjerzeugen ORDNER
#include <proj.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Aufruf: prjerzeugen ORDNER\n";
    return 2;
  }
  const std::filesystem::path ordner = std::filesystem::path(argv[1]) / "Shape";
  std::filesystem::create_directories(ordner);
  const struct {
    const char* Datei;
    const char* Code;
  } dateien[] = {{"MGI M28.prj", "31254"},     {"MGI M31.prj", "31255"},     {"MGI M34.prj", "31256"},
                 {"MGI M28 BMN.prj", "31257"}, {"MGI M31 BMN.prj", "31258"}, {"MGI M34 BMN.prj", "31259"},
                 {"MGI Austria Lambert.prj", "31287"}};
  PJ_CONTEXT* ctx = proj_context_create();
  int rc = 0;
  for (const auto& d : dateien) {
    PJ* crs = proj_create_from_database(ctx, "EPSG", d.Code, PJ_CATEGORY_CRS, false, nullptr);
    const char* wkt = crs ? proj_as_wkt(ctx, crs, PJ_WKT1_ESRI, nullptr) : nullptr;
    if (!wkt) {
      std::cerr << "EPSG:" << d.Code << " ist in PROJ nicht bekannt\n";
      rc = 1;
    } else {
      std::ofstream f(ordner / d.Datei, std::ios::binary);
      f << wkt;
      if (!f) {
        std::cerr << "Datei " << (ordner / d.Datei).string() << " kann nicht geschrieben werden\n";
        rc = 1;
      }
    }
    if (crs) proj_destroy(crs);
  }
  proj_context_destroy(ctx);
  // The code-page files name what the tables' texts are stored in.
  std::ofstream(ordner / "UTF8.cpg", std::ios::binary) << "UTF-8";
  std::ofstream(ordner / "ANSI.cpg", std::ios::binary) << "1252";
  return rc;
}
