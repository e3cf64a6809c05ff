// The stages of a unit as the run driver calls them: the structure set of the unit,
// the run-wide set, point plausibility, area formation and identification.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "readers/BlattAnalyse.h"
#include "readers/DXFAufnahme.h"
#include "readers/DXFLeser.h"
#include "run/Stufen.h"
#include "topology/Flaechenbildung.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"

namespace parzella {

// A unit of the topology stages in flight: its structure set, what reading found for
// the run (the latest sheet date, the first strip) and copied for the drawing output,
// and what forming left for the run-wide network (the community boundary as it stood
// after BildeKG, the political communities found). The run driver's stages apply these
// when the unit's turn to be written comes.
struct TTopologieEinheit : TEinheitsDaten {
  std::string Name;
  std::unique_ptr<TStruktur> Struktur;
  TDXFAufnahme DXF;
  TDateTime Datum = 0;
  std::int32_t Meridian = 0;
  // Shapefile communities: the reference date the run's latest date starts from, and
  // the layout of the file read.
  std::optional<TDateTime> Stichtag;
  std::optional<bool> ShapeVersion2;
  std::optional<TKGKopie> KGKopie;
  std::vector<std::pair<std::string, std::int32_t>> PGNummern;
  // The sheets of a sheet-delivery community with their communities, for the frames.
  std::optional<std::vector<TBlattRahmen>> Blattrahmen;
  // Reading has ended and the recording is the unit's.
  bool Gelesen = false;
};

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
  // The sheet frames for the drawing of the current unit.
  std::vector<TBlattRahmen> BlattRahmen();
  TStruktur* Struktur() { return einheit_ ? einheit_->Struktur.get() : nullptr; }
  // The name of the current unit; empty when there is none.
  std::string EinheitName() const { return einheit_ ? einheit_->Name : std::string(); }
  TKGStruktur* LaufStruktur() { return lauf_.get(); }

  void LadeKG(const std::string& KG, TFormat Format) override;
  void LadeDatei(const std::string& Pfad, TFormat Format) override;
  void SetzeBlattIndexFuerAenderungsdatenZurueck() override;
  bool KGImBlattIndexMarkiert(const std::string& KG) override;

  std::unique_ptr<TEinheitsDaten> GibEinheitAb() override;
  void NimmEinheit(std::unique_ptr<TEinheitsDaten> Einheit) override;
  void UebernimmEinheit(std::unique_ptr<TEinheitsDaten> Einheit) override;
  void SchreibeDXFPuffer() override;
  void DXFDirekt(bool Direkt) override;
  // Communities of sheet, community-drawing and shapefile deliveries are read and
  // formed on workers; change data is one unit.
  std::unique_ptr<TStufen> NeuerArbeiter(TFormat Format) override;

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
  void NetzFreigeben() override;
  void PunktIndexFreigeben() override;
  void PolygonIndexFreigeben() override;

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
  struct TFuerArbeiter {};
  TTopologieStufen(THauptModell& Modell, TFuerArbeiter, const TTopologieStufen& Fahrer);
  void LeseZeichnung(const std::string& Pfad);
  void LadeBlaetter(const std::string& KG);
  // Narrows the sheet analysis to the community for reading it; false when the
  // community has no piece in the delivery.
  bool WaehleKG(const std::string& KG);
  TTopologieEinheit& Einheit();
  // The meridian of the sheet just read becomes the unit's when it has none yet.
  void UebernimmMeridian();

  TKGLage ohneAnalyse_;
  TBlattAuskunft ohneBlatt_;
  TDXFPuffer ohnePuffer_;
  TBlattAuskunft* blatt_ = &ohneBlatt_;
  TDXFPuffer* puffer_ = &ohnePuffer_;
  // The drawing reader of the run, shared with the workers (who read one at a time).
  // It copies entities for the drawing output through Weiche: straight to puffer_ (the
  // drawing writer) when a unit is written as it is read, else to Vorbereiter, which
  // encodes them as the writer would into Aufnahme; the recording goes with the unit
  // read, and the writer copies it into the drawings when the unit is written.
  struct TLesen {
    TDXFAufnahme Aufnahme;
    std::unique_ptr<TDXFPuffer> Vorbereiter;
    TDXFWeiche Weiche;
    std::unique_ptr<TDXFLeser> Leser;
  };
  std::shared_ptr<TLesen> lesen_ = std::make_shared<TLesen>();
  TKGLage* lage_ = &ohneAnalyse_;
  TBlattAnalyse* analyse_ = nullptr;
  TShapeAnalyse* shapeAnalyse_ = nullptr;
  std::unique_ptr<TTopologieEinheit> einheit_;
  std::unique_ptr<TKGStruktur> lauf_;
  TGDBDaten gdb_;
};

}  // namespace parzella
