// The seams between the run driver and the work it drives: the readers and topology
// stages of a unit, and the output targets. The run driver calls them in a fixed order
// and writes the protocol lines around them; the defaults do nothing and report no
// fault. Stages that a run cannot do without say whether they are installed, and the
// run driver refuses a run that needs one that is not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace parzella {

class THauptModell;

// Input formats in the order of the format choice.
enum class TFormat { DXFStiMBL = 0, DXFStiKG = 1, DXFVA = 2, ShapeSti = 3, ShapeVA = 4 };

// Output targets in the order the per-unit and final parts serve them; DXF is served
// around them.
enum class TZiel { FM0, GeoPackage, Shape, GDB, SQLServer, Spatial, DXF };
inline constexpr int kAnzahlZiele = 7;

// What the point plausibility check found in a unit.
struct TPunktPruefung {
  std::uint32_t AnzIgn = 0;
  std::int32_t AnzMBR = 0;
  std::int32_t AnzLGG = 0;
  std::int32_t AnzLNG = 0;
  std::int32_t AnzNG = 0;
};

// What a unit hands to the stages besides the structure set.
struct TStufenKontext {
  std::string Einheit;
  TFormat Format = TFormat::DXFStiMBL;
  bool Einheit99999 = false;
  bool DXFFormat = false;           // one of the three DXF formats
  bool BlattIndexMarkiert = false;  // the community is marked in the sheet index
  bool OGCTopologie = true;         // the inverse of the setting SDETopologie
};

// One unit between its stages, as the stages keep it: the structure set and what
// reading and forming left for the run-wide parts and the drawing output. The run
// driver only passes it on.
class TEinheitsDaten {
 public:
  virtual ~TEinheitsDaten() = default;
};

// Readers and topology stages. Boolean results: true when the stage succeeded, false
// for a structure fault (the run driver sets the flag and writes the lines).
class TStufen {
 public:
  virtual ~TStufen() = default;

  virtual void ErzeugeStruktur(const std::string& /*Einheit*/) {}
  virtual void FreigebenStruktur() {}
  virtual void ErzeugeLaufStruktur() {}
  virtual void FreigebenLaufStruktur() {}

  // Units in flight. A unit is read into these stages; GibEinheitAb takes it away with
  // everything reading left, so that the next one can be read while it is formed, by a
  // worker's stages (NeuerArbeiter) on another thread or by these. NimmEinheit makes a
  // unit current for forming. UebernimmEinheit makes it current for writing: in the
  // order of the run, it applies what reading and forming left for the run-wide parts
  // (dates, strip, community boundaries, political communities). SchreibeDXFPuffer
  // gives the drawing output the entities the reader copied for the unit. Stages that
  // keep no units return nullptr and are read, formed and written unit by unit.
  virtual std::unique_ptr<TEinheitsDaten> GibEinheitAb() { return nullptr; }
  virtual void NimmEinheit(std::unique_ptr<TEinheitsDaten>) {}
  virtual void UebernimmEinheit(std::unique_ptr<TEinheitsDaten>) {}
  virtual void SchreibeDXFPuffer() {}
  // Direkt: each unit is written right after it is read, with the drawing output's
  // unit begun before reading, and the reader passes entities straight to it.
  virtual void DXFDirekt(bool /*Direkt*/) {}
  // Stages of the same kind for a worker thread: they read units (one at a time, in the
  // run's order, with the run's reader) and form them (PruefePunkte to
  // WeiseSonstigeGrenzenZu), touching nothing run-wide. nullptr: the units of this
  // format are read and formed on the run driver's thread.
  virtual std::unique_ptr<TStufen> NeuerArbeiter(TFormat) { return nullptr; }

  // Reading one community (per-community flows) or one file (change-data flows).
  virtual void LadeKG(const std::string& /*KG*/, TFormat) {}
  virtual void LadeDatei(const std::string& /*Pfad*/, TFormat) {}
  virtual void SetzeBlattIndexFuerAenderungsdatenZurueck() {}
  virtual bool KGImBlattIndexMarkiert(const std::string& /*KG*/) { return false; }

  // What the installed stages can do beyond reading and forming areas. A run that asks
  // for more fails before it starts instead of walking past the missing stage.
  virtual bool GDBVerfuegbar() const { return false; }
  virtual bool UmbildungVerfuegbar() const { return false; }

  // Land-register data of one community name, or of the change-data unit.
  virtual void LadeGDB(const std::string& /*Name*/, bool /*Grundstuecke*/, bool /*Eigentuemer*/) {}
  // One land-register file loaded at once (land-register data not kept in folders).
  virtual void LadeGDBDatei(const std::string& Datei, bool Eigentuemer, bool FilterAustria);
  virtual void FreigebenGDB() {}
  virtual void FreigebenGDBEigentuemer() {}

  virtual TPunktPruefung PruefePunkte(const TStufenKontext&) { return {}; }
  virtual bool BildeKG(const TStufenKontext&) { return true; }
  virtual void KopiereKG(const TStufenKontext&) {}
  virtual bool BildeGST(const TStufenKontext&) { return true; }
  virtual bool BildeNF(const TStufenKontext&) { return true; }
  virtual bool ErmittleGSTID(const TStufenKontext&) { return true; }
  virtual void ErmittleKGID(const TStufenKontext&) {}
  virtual bool ErmittleNFID(const TStufenKontext&) { return true; }
  virtual bool WeiseSonstigeGrenzenZu(const TStufenKontext&) { return true; }
  // The unit's areas are formed: the network, which only forming needed, may be given
  // back while the areas are identified and the unit waits to be written.
  virtual void NetzFreigeben() {}
  // The unit is read: the indexes that merge arriving points may be given back.
  virtual void PunktIndexFreigeben() {}
  // The unit's areas are identified: their search indexes may be given back while the
  // unit waits to be written (a later search builds them again).
  virtual void PolygonIndexFreigeben() {}
  virtual bool GleicheGDBGrundstueckeAb(const TStufenKontext&) { return true; }
  // True when land-register parcels without a unique parcel remain.
  virtual bool GDBOhneEindeutigesGrundstueck(const TStufenKontext&) { return false; }
  virtual bool GleicheGDBNutzungenAb(const TStufenKontext&, bool /*GDBErweitert*/) { return true; }

  // Conversion of the unit (and of the political communities) to the target system.
  virtual void Umbilde(bool /*PG*/) {}
  virtual void UmrechneBMN(bool /*PG*/) {}
  virtual void PruefeGST() {}
  virtual void ReduziereBoegen() {}
  // Reverses the orientation of the unit's (or the run's) polygons for Oracle Spatial.
  virtual void DreheOrientierung(bool /*Lauf*/) {}

  virtual bool BildePG() { return true; }
  virtual bool BildePGausKG() { return true; }
  virtual bool ErmittlePGID(bool /*MBLoderKG*/, bool /*KGoderVA*/) { return true; }

  // Counts of the unit for the ID counters: advance them after the unit.
  virtual void ZaehleEinheit(THauptModell&) {}
  virtual void ZaehleLauf(THauptModell&) {}
};

// The analysis of a delivery as the community selection sees it: the sheet index of
// DXF deliveries and the analysis of shapefile deliveries. Until an analysis exists
// for a format it reports so with a clear error.
class TLieferungsAnalyse {
 public:
  virtual ~TLieferungsAnalyse() = default;
  // "KG ermitteln >" per format ("DXF (Sti. MBL)", "DXF (Sti. KG)", "Shape (Sti.)").
  virtual void AnalysiereBlaetter(THauptModell&, bool BereinigeKG);
  virtual void AnalysiereKGDateien(THauptModell&);
  virtual void AnalysiereShape(THauptModell&);
  // Back to the state before any analysis (files added or removed).
  virtual void Zuruecksetzen() {}
  // Back to the state right after the analysis: what a run narrowed is undone.
  virtual void AnalyseZuruecksetzen() {}
  // Community numbers the analysis found, for the community list.
  virtual std::vector<std::string> KGNummern(TFormat) { return {}; }
  // Removes a community from the sheet index; afterwards DateiBenoetigt tells which
  // sheet files are still needed by another community.
  virtual void EntferneKG(const std::string& /*KG*/) {}
  virtual bool DateiBenoetigt(const std::string& /*Eintrag*/) { return true; }
};

// One output target: the writer protocol as the run driver sees it.
class TZielSchreiber {
 public:
  virtual ~TZielSchreiber() = default;
  virtual void Oeffne() {}                       // before the units (DXF) / earlier output removed
  virtual void BeginneEinheit(const std::string& /*Einheit*/, bool /*NichtBlattEingabe*/) {}
  virtual void SchreibeEinheit(const std::string& /*Einheit*/) {}
  virtual void BeendeEinheit() {}
  // The unit has gone through every target and its counts are added to the ID
  // counters: what the target wrote for it is final.
  virtual void EinheitGezaehlt() {}
  virtual void SchliesseLauf() {}                // run-wide part: PG, owners, scripts, close
  virtual void Abbruch() {}                      // a program error ended the unit
};

}  // namespace parzella
