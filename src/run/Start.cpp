#include "run/Start.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/Registry.h"
#include "readers/AnalyseVerteiler.h"
#include "readers/ShapeAnalyse.h"
#include "run/Einstellungen.h"
#include "run/KGAnalyse.h"
#include "topology/TopologieStufen.h"
#include "writers/dxf/DXFSchreiber.h"
#include "writers/fm0/FM0Schreiben.h"
#include "writers/gdb/GDBSchreiben.h"
#include "writers/geopackage/GpkgSchreiben.h"
#include "writers/shape/ShapeSchreiben.h"
#include "writers/spatial/SpatialSchreiben.h"
#include "writers/sqlserver/SQLServerSchreiben.h"

namespace parzella {

std::unique_ptr<THauptModell> StarteModell(const std::string& ExePfad, TRegistry& Registry, TDialoge& Dialoge) {
#if defined(__GLIBC__)
  // Blocks of a megabyte and more come from the system and go back to it when freed.
  // A run frees the large arrays of one community (network, indexes) while others are
  // read and formed on the workers; left to its own threshold, the allocator soon
  // serves such blocks from the heaps of the threads, where freed space stays with the
  // process and the peak memory grows by a unit's worth.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // All threads allocate from one heap. A community is read on one worker and freed on
  // the driver, and the next one may be read on the other worker: with a heap of its
  // own, each worker's heap would keep the high-water mark of the communities it read,
  // and the process would hold two communities' peaks although no two peaks meet.
  mallopt(M_ARENA_MAX, 1);
#endif
  auto codes = std::make_unique<TCodeTabellen>();
  codes->Lade(ExePfad);
  TEinstellungen e;
  // Notes on the settings file (damaged and kept aside, read-only) reach the user also
  // when a value then stops the start-up.
  auto melde = [&] {
    for (const auto& h : Registry.HoleHinweise()) Dialoge.Warnung(h);
  };
  try {
    LadeEinstellungen(e, Registry, ExePfad);
  } catch (...) {
    melde();
    throw;
  }
  melde();
  auto modell = std::make_unique<THauptModell>(ExePfad, std::move(e), Dialoge);
  modell->SetzeCodeTabellen(std::move(codes));
  auto stufen = std::make_unique<TTopologieStufen>(*modell);
  auto dxf = std::make_unique<TDXFSchreiber>(*modell, *stufen);
  auto fm0 = std::make_unique<TFM0Schreiber>(*modell, *stufen);
  auto gdb = std::make_unique<TGDBSchreiber>(*modell, *stufen);
  auto shape = std::make_unique<TShapeSchreiber>(*modell, *stufen);
  auto gpkg = std::make_unique<TGpkgSchreiber>(*modell, *stufen);
  auto sqlserver = std::make_unique<TSQLServerSchreiber>(*modell, *stufen);
  auto spatial = std::make_unique<TSpatialSchreiber>(*modell, *stufen);
  stufen->SetzeDXFPuffer(dxf.get());
  auto blatt = std::make_unique<TBlattLieferungsAnalyse>();
  stufen->SetzeBlattAnalyse(&blatt->Blatt());
  // The analyses of the delivery; the community lookup of a run asks the one of its format.
  auto analyse = std::make_unique<TAnalyseVerteiler>(*modell);
  TBlattAnalyse* blattLage = &blatt->Blatt();
  analyse->SetzeDXF(std::move(blatt), blattLage);
  auto shapeAnalyse = std::make_unique<TShapeAnalyse>();
  stufen->SetzeShapeAnalyse(shapeAnalyse.get());
  TShapeAnalyse* shapeLage = shapeAnalyse.get();
  analyse->SetzeShape(std::move(shapeAnalyse), shapeLage);
  stufen->SetzeLage(analyse.get());
  modell->SetzeAnalyse(std::move(analyse));
  modell->SetzeKGExportQuellen(blattLage, shapeLage);
  modell->SetzeStufen(std::move(stufen));
  modell->SetzeZiel(TZiel::DXF, std::move(dxf));
  modell->SetzeZiel(TZiel::FM0, std::move(fm0));
  modell->SetzeZiel(TZiel::GDB, std::move(gdb));
  modell->SetzeZiel(TZiel::Shape, std::move(shape));
  modell->SetzeZiel(TZiel::GeoPackage, std::move(gpkg));
  modell->SetzeZiel(TZiel::SQLServer, std::move(sqlserver));
  modell->SetzeZiel(TZiel::Spatial, std::move(spatial));
  return modell;
}

}  // namespace parzella
