#include "run/Start.h"

#include "platform/Registry.h"
#include "readers/AnalyseVerteiler.h"
#include "readers/ShapeAnalyse.h"
#include "run/Einstellungen.h"
#include "run/KGAnalyse.h"
#include "topology/TopologieStufen.h"
#include "writers/dxf/DXFSchreiber.h"

namespace parzella {

std::unique_ptr<THauptModell> StarteModell(const std::string& ExePfad, TRegistry& Registry, TDialoge& Dialoge) {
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
  stufen->SetzeDXFPuffer(dxf.get());
  auto blatt = std::make_unique<TBlattLieferungsAnalyse>();
  stufen->SetzeBlattAnalyse(&blatt->Blatt());
  // The analyses of the delivery; the community lookup of a run asks the one of its format.
  auto analyse = std::make_unique<TAnalyseVerteiler>(*modell);
  TBlattAnalyse* blattLage = &blatt->Blatt();
  analyse->SetzeDXF(std::move(blatt), blattLage);
  auto shape = std::make_unique<TShapeAnalyse>();
  stufen->SetzeShapeAnalyse(shape.get());
  TShapeAnalyse* shapeLage = shape.get();
  analyse->SetzeShape(std::move(shape), shapeLage);
  stufen->SetzeLage(analyse.get());
  modell->SetzeAnalyse(std::move(analyse));
  modell->SetzeKGExportQuellen(blattLage, shapeLage);
  modell->SetzeStufen(std::move(stufen));
  modell->SetzeZiel(TZiel::DXF, std::move(dxf));
  return modell;
}

}  // namespace parzella
