// The main window's state and operations, free of any window: the file and community
// lists, the format choice, target and land-register check boxes, the reference-date
// and meridian fields, output places, fault flags, ID counters and the runs themselves.
// The Qt window and the command line drive the same object.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/SichereDatei.h"
#include "core/StrukturHeader.h"
#include "coords/Koordinatensystem.h"
#include "run/Dialoge.h"
#include "run/Einstellungen.h"
#include "run/IDZaehler.h"
#include "run/Protokoll.h"
#include "run/Stufen.h"
#include "topology/CodeTabellen.h"

namespace parzella {

class TBlattAnalyse;
class TShapeAnalyse;

// A community selection: five-digit numbers as keys and records, unique.
using TKGAuswahl = TIDArray<ShortString<150>>;
std::unique_ptr<TKGAuswahl> NeueKGAuswahl();

const char* FormatText(TFormat Format);
// The template of an Access target (folder "FM0" or "Shape") for a target code.
std::string AccessVorlage(const char* Ordner, std::int32_t Code);

class THauptModell {
 public:
  // ExePfad: the program folder with trailing "/".
  THauptModell(std::string ExePfad, TEinstellungen Einstellungen, TDialoge& Dialoge);
  ~THauptModell();

  // --- process-wide parts -------------------------------------------------------
  const std::string ExePfad;
  TEinstellungen E;
  TProtokoll Protokoll;
  TDialoge& Dialoge;
  void Protokolliere(const std::string& Text = std::string()) { Protokoll.Protokolliere(Text); }

  // The code tables of the program folder, loaded at start-up; the process-wide
  // look-ups answer from them while the model lives.
  void SetzeCodeTabellen(std::unique_ptr<TCodeTabellen> Tabellen);

  // The conversion between coordinate systems, with the EPSG identifiers read at
  // start-up (PARAM lines change only what GetSRID reports).
  TKoordinatenUmrechnung Koordinaten;
  // EPSG identifier of the run's target code, for the database targets.
  std::int32_t GetSRID() const { return TEPSGTabelle::AusEinstellungen(E).GetSRID(UmbildungZiel); }

  // Stages and targets; what is not installed does nothing.
  void SetzeStufen(std::unique_ptr<TStufen> Stufen);
  TStufen& Stufen() { return *stufen_; }
  void SetzeZiel(TZiel Ziel, std::unique_ptr<TZielSchreiber> Schreiber);
  // The template of a file target copied over the chosen file (the answer yes).
  void KopiereVorlage(const std::string& Vorlage, const std::string& Ziel);
  // The template that replaces GPKGDatei when the next run starts; empty: the run
  // appends to the file. Copied only then, so that a script whose analysis or an
  // earlier command fails leaves the earlier GeoPackage as it was.
  std::string GPKGVorlage;
  // The personal geodatabase file is replaced by the template of the run's coordinate
  // system (ESRIGDBDATEI, or a file that does not exist): by its writer, once the first
  // unit has told the coordinate system. False: the run appends to the file.
  bool GDBVorlageKopieren = false;
  // The same for the GeoMedia warehouse file (the start question's yes, or a file that
  // does not exist).
  bool FM0VorlageKopieren = false;
  TZielSchreiber& Schreiber(TZiel Ziel) { return *ziele_[static_cast<std::size_t>(Ziel)]; }
  void SetzeAnalyse(std::unique_ptr<TLieferungsAnalyse> Analyse);
  TLieferungsAnalyse& Analyse() { return *analyse_; }

  // --- main window state ----------------------------------------------------------
  std::int32_t KGItemOffset = 1;
  TIDZaehler IDs;
  std::uint32_t AnzIgn = 0;
  std::int32_t AnzMBR = 0, AnzLGG = 0, AnzLNG = 0, AnzNG = 0;
  bool bKeineTF = false;
  bool bKeineSG = false;
  bool bFehlerPG = false, bFehlerKG = false, bFehlerGST = false, bFehlerNF = false, bFehlerGDB = false,
       bFehlerAllgemein = false;
  TDateTime DatumMax = 0;
  // Full paths of the input files and their list entries (file names), same order.
  std::vector<std::string> DateiListe;
  std::vector<std::string> DateiEintraege;
  // Entries of the community list, kept sorted as the list box sorts them.
  std::vector<std::string> KGListe;

  TFormat Format = TFormat::DXFStiKG;
  std::array<bool, kAnzahlZiele> Ziele{};  // check boxes "Topo ..." by TZiel
  bool Grundstuecksdaten = false;          // "Grundstücksdaten" ticked
  bool Eigentuemerdaten = false;           // "Eigentümerdaten" ticked
  bool EigentuemerdatenAktiv = false;      // "Eigentümerdaten" enabled
  std::string GDBGrundstueckOrdner, GDBEigentuemerOrdner;
  std::string Stichtag;                    // field "Stichtag:" (locale's date format)
  std::string Meridian = "34";             // field "Meridian:"
  std::string Zaehlertext;                 // counter label during a run; empty: hidden
  bool AktuellesShapeLayout = true;        // shapefiles of the current layout ("VGG_V2")

  // Output places of a run.
  std::string DXFOrdner, FM0Datei, ShapeOrdner, GDBDatei, GPKGDatei, SpatialOrdner, SQLServerOrdner;
  // Target coordinate-system code of the run, meridian found in the data.
  std::int32_t UmbildungZiel = 0;
  std::int32_t MeridianDaten = 0;
  bool Batch = false;
  // The master load list of the running batch script (nullptr outside a script): the
  // Spatial and SQL Server targets add "cd" + folder and their load lines to it.
  std::vector<std::string>* MasterLoad = nullptr;
  void MasterLoadZeilen(const std::string& Ordner, const std::string& Skript);

  bool Strukturfehler() const { return bFehlerPG || bFehlerKG || bFehlerGST || bFehlerNF || bFehlerAllgemein; }
  // Units of the last run that could not be read (damaged or missing input).
  const std::vector<std::string>& NichtGelesen() const { return nichtGelesen_; }
  bool ZielGewaehlt(TZiel z) const { return Ziele[static_cast<std::size_t>(z)]; }
  // Whether this build has a writer for the target; a window shows the others disabled.
  bool ZielInstalliert(TZiel z) const { return zielInstalliert_[static_cast<std::size_t>(z)]; }

  // A window runs the model on a worker thread and may ask it to stop. The run stops
  // before the next community, never inside one, so every community written is whole.
  // The request holds until it is reset, so a batch script stops at its next run too.
  void BrichAb() { abbruch_ = true; }
  void AbbruchZuruecksetzen() { abbruch_ = false; }
  bool AbbruchAngefordert() const { return abbruch_; }

  // --- operations -----------------------------------------------------------------
  // The format choice: empties both lists, applies the format's row of settings.
  void WaehleFormat(TFormat Format);
  void ProtokolliereEinstellungen();
  std::unique_ptr<TKGAuswahl> AlleKGzuKGAuswahl() const;

  // "Start Parzella": asks for the output places of the ticked targets, then runs
  // DoParzella over the whole community list. False when a dialog was cancelled.
  bool StartParzella();
  void DoParzella(const TKGAuswahl& KGAuswahl);
  // After a sheet run: the sheet index back to its state after the analysis, the
  // community list rebuilt from it, and communities outside the selection removed from
  // both.
  void NachBlattLauf(const TKGAuswahl& KGAuswahl);

  // --- input selection ----------------------------------------------------------
  // File list: one file, a folder tree, one entry removed (0-based), both lists
  // emptied ("< löschen >").
  void DoDateiDazu(const std::string& FileName);
  void DoOrdnerDazu(const std::string& Pfad);
  void DateiEntfernen(std::size_t Index);
  void Loeschen();
  // "KG ermitteln >": the analysis of the input format; an error empties both lists.
  void DoKGAnalyse(bool BereinigeKG);

  // Community list. An entry is "PG KG Name" (KGItemOffset 1) or "KG PG Name"
  // (KGItemOffset 0), from "Kg.tab"; "00000" and an empty name for an unknown one.
  std::string KGEintrag(const std::string& KG) const;
  // Adds the community's entry unless it is listed; true when it was added.
  bool KGDazu(const std::string& KG);
  // Fills the community list from the analysis; new entries go to the protocol too.
  void ZeigeKGListe(bool Protokollieren);
  // "KG entfernen >" for the selected entries, with the files only they needed.
  void KGEntfernen(const std::vector<std::string>& Auswahl);
  // "Sortiere nach ...": swaps the first two fields of every entry and sorts again.
  void SortiereKGListe();
  std::string SortierKnopfText() const;
  // Full path of the input file of a map sheet; empty when it is not in the list.
  std::string DateinameAusBlattNummer(const std::string& Blatt) const;

  // The land-register check boxes; they do nothing while a batch script runs. False
  // when the box ends up unticked.
  bool WaehleGrundstuecksdaten(bool An);
  bool WaehleEigentuemerdaten(bool An);

  // Ticking or unticking a target check box. Ignored while a batch script runs. The DXF
  // target needs "DKM_Header.DXF" in the program folder; without it the box is
  // unticked with a warning. False when the box ends up unticked.
  bool WaehleZiel(TZiel Ziel, bool An);

  // Enabled state of the start controls.
  bool KGErmittelnAktiv() const { return !DateiListe.empty(); }
  bool StartModifyAktiv() const { return !DateiListe.empty(); }
  bool StartParzellaAktiv() const;

  // Target coordinate-system code from the settings (and, for change-data DXF, the
  // meridian field).
  void SetUmbildungZiel();

  // --- DXF tools ------------------------------------------------------------------
  // Output place of DXF Modify: the folder, or (ModifyMerge) empty and the one file.
  std::string ModifyOrdner, ModifyAusgabedatei;
  // "Start DXF Modify" and "KG Export DXF...": the output asked for, then the run.
  // False when the dialog was cancelled.
  bool StartModify();
  bool StartKGExportDXF();
  // Modify over the file list; with a selection only the files the sheet index assigns
  // to it. Inputs that cannot be read are reported and the others processed; then it
  // raises EFehler naming them.
  void DoModify(const TKGAuswahl* KGAuswahl);
  // The community structure of the analysed delivery; true when it is fault-free.
  bool DoKGExportDXF(const std::string& FileName);
  // The analyses the community export reads.
  void SetzeKGExportQuellen(TBlattAnalyse* Blatt, TShapeAnalyse* Shape) {
    kgExportBlatt_ = Blatt;
    kgExportShape_ = Shape;
  }

  // The threads a run uses: the driver and the workers (setting "Threads", 0: one per
  // core); the sheet analysis reads its files on as many.
  std::int32_t AnzahlThreads() const;

 private:
  void DateienHinzufuegen(const std::vector<std::string>& Pfade);
  void Lauf(const TKGAuswahl& KGAuswahl);
  std::vector<std::unique_ptr<TOrdnerSperre>> LegeAusgabeordnerAn();
  void BereiteGPKGVor();
  void LadeGDBDaten(const TKGAuswahl& KGAuswahl);
  // A unit on its way: read on the run driver's thread, formed there or on a worker,
  // written on the driver's thread in the order of the run.
  struct TEinheitImFluss;
  void BearbeiteKGListe(const TKGAuswahl& KGAuswahl);
  void BearbeiteDXFVA();
  void BearbeiteShapeVA();
  void BearbeiteAenderungsdaten(bool DXF);
  void LiesEinheit(TStufen& St, TEinheitImFluss& U, const std::vector<std::string>& Kopf,
                   const std::function<void()>& Lesen);
  // NetzFreigeben: the unit's network is given back after forming (the communities
  // of a run, which nothing after forming asks about it).
  void FormeEinheit(TStufen& St, TEinheitImFluss& U, bool NetzFreigeben);
  void SchreibeEinheit(TEinheitImFluss& U, bool Freigeben);
  // The forming stages with their protocol lines; faults go to the unit.
  // NetzFreigeben: the network goes once the areas are formed; identifying them needs
  // only the areas.
  void BildeFlaechen(TStufen& St, TEinheitImFluss& U, bool NetzFreigeben);
  void GleicheGDBAb(const TStufenKontext& k);
  void UmbildeEinheit();
  void BildePGLauf();
  void SchreibeEinheitAlleZiele(const std::string& Einheit);
  void Programmfehler(const std::exception& e);
  // A unit whose input is damaged or missing: reported, cleaned up, the run goes on.
  void EinheitNichtGelesen(const std::string& Einheit, const std::exception& e);
  void BrichZieleAb();
  // Tells every ticked target that the unit is counted.
  void BestaetigeZiele();
  // Refuses a run that needs a target or stage this build does not have.
  void PruefeVerfuegbarkeit() const;
  TStufenKontext Kontext(const std::string& Einheit, bool Markiert) const;
  bool Ziel(TZiel z) const { return ZielGewaehlt(z); }
  bool FrageAusgabeDatei(const std::string& Titel, const std::string& Erweiterung, std::string& Datei);

  std::unique_ptr<TCodeTabellen> codeTabellen_;
  void SortiereKGEintraege();

  std::unique_ptr<TStufen> stufen_;
  std::unique_ptr<TLieferungsAnalyse> analyse_;
  std::array<std::unique_ptr<TZielSchreiber>, kAnzahlZiele> ziele_;
  std::array<bool, kAnzahlZiele> zielInstalliert_{};
  std::atomic<bool> abbruch_{false};
  // Units of the current run that could not be read, with the reason.
  std::vector<std::string> nichtGelesen_;
  // The error that ended the run is already in the protocol.
  bool fehlerProtokolliert_ = false;
  // Stage times of the run for benchmarks: file named by PARZELLA_STUFENZEITEN.
  std::string stufenZeitenDatei_;
  std::map<std::string, double> stufenZeiten_;
  TBlattAnalyse* kgExportBlatt_ = nullptr;
  TShapeAnalyse* kgExportShape_ = nullptr;
};

}  // namespace parzella
