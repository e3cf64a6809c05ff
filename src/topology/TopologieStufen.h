// The stages of a unit as the run driver calls them: the structure set of the unit,
// the run-wide set, point plausibility, area formation and identification.
#pragma once

#include <memory>

#include "readers/BlattAnalyse.h"
#include "readers/DXFLeser.h"
#include "run/Stufen.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"

namespace parzella {

class THauptModell;
class TShapeAnalyse;

class TTopologieStufen : public TStufen {
 public:
  explicit TTopologieStufen(THauptModell& Modell);
  ~TTopologieStufen() override;

  // The community lookup of the delivery (sheet analysis, shape analysis); without
  // one every position belongs to the unit being read.
  void SetzeLage(TKGLage* Lage) { lage_ = Lage ? Lage : &ohneAnalyse_; }
  TKGLage& Lage() { return *lage_; }

  // What the drawing reader asks about sheets, and where it copies entities for the
  // drawing output; without them every file is read whole as one community's.
  void SetzeBlattAuskunft(TBlattAuskunft* Blatt);
  void SetzeDXFPuffer(TDXFPuffer* Puffer);

  // The sheet analysis of the delivery: it answers the drawing reader and the
  // structure set, and the sheet flow narrows it to each community in turn.
  void SetzeBlattAnalyse(TBlattAnalyse* Analyse);
  // The analysis of a shapefile delivery, whose meridian the shapefile flows take.
  void SetzeShapeAnalyse(TShapeAnalyse* Analyse) { shapeAnalyse_ = Analyse; }

  TBlattAuskunft& BlattAuskunft() { return *blatt_; }
  TStruktur* Struktur() { return struktur_.get(); }
  TKGStruktur* LaufStruktur() { return lauf_.get(); }

  void LadeKG(const std::string& KG, TFormat Format) override;
  void LadeDatei(const std::string& Pfad, TFormat Format) override;
  void SetzeBlattIndexFuerAenderungsdatenZurueck() override;
  bool KGImBlattIndexMarkiert(const std::string& KG) override;

  void ErzeugeStruktur(const std::string& Einheit) override;
  void FreigebenStruktur() override;
  void ErzeugeLaufStruktur() override;
  void FreigebenLaufStruktur() override;

  TPunktPruefung PruefePunkte(const TStufenKontext&) override;
  bool BildeKG(const TStufenKontext&) override;
  void KopiereKG(const TStufenKontext&) override;
  bool BildeGST(const TStufenKontext&) override;
  bool BildeNF(const TStufenKontext&) override;
  bool ErmittleGSTID(const TStufenKontext&) override;
  void ErmittleKGID(const TStufenKontext&) override;
  bool ErmittleNFID(const TStufenKontext&) override;
  bool WeiseSonstigeGrenzenZu(const TStufenKontext&) override;

  // The land-register extracts: loaded per community or at once, matched per unit.
  bool GDBVerfuegbar() const override { return true; }
  void LadeGDB(const std::string& Name, bool Grundstuecke, bool Eigentuemer) override;
  void LadeGDBDatei(const std::string& Datei, bool Eigentuemer, bool FilterAustria) override;
  void FreigebenGDB() override;
  void FreigebenGDBEigentuemer() override;
  bool GleicheGDBGrundstueckeAb(const TStufenKontext&) override;
  bool GDBOhneEindeutigesGrundstueck(const TStufenKontext&) override;
  bool GleicheGDBNutzungenAb(const TStufenKontext&, bool GDBErweitert) override;
  TGDBDaten& GDB() { return gdb_; }

  // Conversion of the unit (PG: of the run-wide political communities) from the
  // meridian of the data to the target system, or only the Bundesmeldenetz false easting.
  bool UmbildungVerfuegbar() const override { return true; }
  void Umbilde(bool PG) override;
  void UmrechneBMN(bool PG) override;

  void PruefeGST() override;
  void ReduziereBoegen() override;
  void DreheOrientierung(bool Lauf) override;

  bool BildePG() override;
  bool BildePGausKG() override;
  bool ErmittlePGID(bool BlattEingabe, bool KGEingabe) override;

  void ZaehleEinheit(THauptModell&) override;
  void ZaehleLauf(THauptModell&) override;

 protected:
  TStruktur& S();
  TKGStruktur& K();

  THauptModell& m_;

 private:
  void LeseZeichnung(const std::string& Pfad);
  void LadeBlaetter(const std::string& KG);
  // The meridian of the sheet just read becomes the run's when it has none yet.
  void UebernimmMeridian();

  TKGLage ohneAnalyse_;
  TBlattAuskunft ohneBlatt_;
  TDXFPuffer ohnePuffer_;
  TBlattAuskunft* blatt_ = &ohneBlatt_;
  TDXFPuffer* puffer_ = &ohnePuffer_;
  std::unique_ptr<TDXFLeser> leser_;
  TKGLage* lage_ = &ohneAnalyse_;
  TBlattAnalyse* analyse_ = nullptr;
  TShapeAnalyse* shapeAnalyse_ = nullptr;
  std::unique_ptr<TStruktur> struktur_;
  std::unique_ptr<TKGStruktur> lauf_;
  TGDBDaten gdb_;
};

}  // namespace parzella
