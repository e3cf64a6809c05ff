// The analysis of a shapefile delivery: before a run it reads, from every listed
// boundary layer, the administrative boundaries (VGG above 2) and, from the text layer,
// the sheet records and community labels; it forms the community and political
// community polygons, names the communities by their labels, and then answers which
// community a position belongs to.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"
#include "readers/ShapeLoaderStrukturBEV.h"
#include "run/Stufen.h"
#include "topology/Struktur.h"

namespace parzella {

class TShapeAnalyse : public TLieferungsAnalyse, public TKGLage {
 public:
  TShapeAnalyse();
  ~TShapeAnalyse() override;

  // --- the analysis steps ---------------------------------------------------------
  // Frees a previous analysis and prepares an empty one.
  void InitAnalyse(bool IgnoreArc, double SnapToleranz);
  // One listed boundary layer ("...VGG.shp" / "...VGG_V2.shp") and its text layer.
  // Returns whether the file is of the second version.
  bool AnalysiereDatei(const std::string& VGGDatei, TDateTime Stichtag);
  // Ring formation; true when it met a fault.
  bool BildePG(bool OpenGIS);
  bool BildeKG(bool OpenGIS);
  // Names the community polygons by the labels inside them (-2 for labels of different
  // numbers); true when a normal polygon has no positive number.
  bool AnalysiereKG();

  // The meridian of the first sheet record (0 when none was read).
  std::int32_t Meridian() const { return meridian_; }

  // From polygon Index on, the next community polygon with LochIndex >= 0: its number
  // as five digits; Index is left on it. False when Index runs past the last polygon.
  bool NaechsteShapeKG(std::int32_t& Index, std::string& KG) const;
  // The number (five digits) of the community polygon containing the point; empty when
  // none or when that polygon has no valid number.
  std::string ShapeKGAnPosition(double Rechts, double Hoch);

  // What the community export reads.
  const TArray<TShapeBlatt>& Blaetter() const { return blaetter_; }
  const TArray<TShapeLabel>& Labels() const { return labels_; }
  const TPolyArray& KGPolygone() const { return netz_->KGPolygone; }
  const TPolyArray& PGPolygone() const { return netz_->PGPolygone; }

  // --- the community selection: "KG ermitteln >" with "Shape (Sti.)" ---------------
  // DoKGAnalyseShape with its protocol lines.
  void AnalysiereShape(THauptModell& Modell) override;
  void Zuruecksetzen() override;
  std::vector<std::string> KGNummern(TFormat) override;

  // --- the community lookup of a run over shapefiles ------------------------------
  std::string KGNummerAnPosition(double Rechts, double Hoch, bool Polygonsuche) override;

 private:
  // The geometry of one analysis, made afresh by InitAnalyse.
  struct TNetz {
    explicit TNetz(double SnapToleranz);
    TPunktArray Punkte;
    TVektorArray Vektoren;
    TPolyArray KGPolygone;
    TPolyArray PGPolygone;
    std::mutex Suche;
  };

  bool ignoreArc_ = false;
  double snapToleranz_ = 0.0005;
  std::int32_t meridian_ = 0;
  std::unique_ptr<TNetz> netz_;
  TArray<TShapeBlatt> blaetter_;
  TArray<TShapeLabel> labels_;
};

}  // namespace parzella
