// The sheet analysis of a DKM delivery: every sheet drawing is scanned once for its
// header (MBNR), its community labels (KGN) and the community-level boundary lines
// (class 4 and up). From them the analysis forms the community polygons of the whole
// delivery, names them by their labels, cuts them with the sheet rectangles into pieces
// and finds sheets that are missing. During a run the drawing reader and the structure
// set ask it which community a position belongs to, and what a sheet's scale, meridian
// and date are.
//
// Pieces carry the value c * 100000 + s in their UserFlag: c the community polygon, s
// the sheet record; a piece excluded from the current selection carries the negated
// value.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StrukturHeader.h"
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"
#include "readers/DXFLeser.h"
#include "topology/Struktur.h"

namespace parzella {

// One analysed file.
struct TBlattSatz {
  ShortString<150> Datei;      // file name without folder
  ShortString<8> Blatt;        // sheet number; empty when the file had no header
  TDateTime Datum = 0;
  ShortString<1> Massstab;     // scale factor for MassstabFaktor
  ShortString<1> Vollstaendig; // "1": the sheet is checked completely
  ShortString<2> Praefix;      // completes short community labels
  ShortString<2> Meridian;     // Gauss-Krueger meridian 28, 31 or 34
  double RechtsMin = kLeer, HochMin = kLeer, RechtsMax = -kLeer, HochMax = -kLeer;
  // Community pieces on the sheet: those of selectable communities, and all. Counted
  // without a limit (a sheet may carry many pieces).
  std::int32_t Ausgewaehlt = 0;
  std::int32_t Alle = 0;
};

// One community label (KGN block) in scan order.
struct TKGLabel {
  ShortString<5> KG;      // "***" when the label had no value
  ShortString<8> Blatt;   // sheet number of the file it came from
  double Rechts = 0, Hoch = 0;
  std::int32_t Polygon = -1;  // community polygon containing it
  bool Ausgewaehlt = true;
  bool Neu = true;            // not yet completed by its sheet's header
  std::int32_t Datei = -1;    // the scanned file it came from (for the clean-up)
};

// One sheet file read, not yet taken into an analysis: what the scan of the file
// gathers, in the order of the file. Reading needs nothing of the analysis, so files
// can be read on several threads at once; they are taken in one after the other, in
// the order of the list (TBlattAnalyse::UebernimmBlatt).
struct TGelesenesBlatt {
  std::string Dateiname;
  // The vertices of the lines, in order; Klasse below 4 (a line the analysis does not
  // take) only breaks the chain of the line before.
  struct TScheitel {
    double Rechts = 0, Hoch = 0;
    std::int32_t Klasse = 0;
    bool NeueLinie = false;
  };
  std::vector<TScheitel> Scheitel;
  struct TLabel {
    std::string Wert;
    double Rechts = 0, Hoch = 0;
  };
  std::vector<TLabel> Labels;
  TBlattSatz Satz;
  // The error that ended the reading; the file's gatherings before it are taken in first.
  std::exception_ptr Fehler;
};

// What reading a sheet file takes from the analysis settings.
struct TBlattLeseArt {
  char Komma = '.';
  double MinAbstand = 0;
  bool NurMSDOS = true;
};

class TBlattAnalyse : public TBlattAuskunft, public TKGLage {
 public:
  TBlattAnalyse();
  ~TBlattAnalyse() override;

  // --- the analysis --------------------------------------------------------------
  // Frees a previous analysis and creates all stores; single-community mode off.
  void InitAnalyse(char Komma, bool KGFehlerIgnorieren, bool Stichtagsdaten, double SnapToleranz,
                   double MinAbstand);
  void FreigabeAnalyse();
  // An analysis exists (InitAnalyse was called and not freed since).
  bool HatAnalyse() const { return daten_ != nullptr; }

  // Scans one sheet file (full path): LiesBlatt, then UebernimmBlatt.
  void AnalysiereBlatt(const std::string& Dateiname, bool NurMSDOS, bool& MBNRGefunden, bool& Vollstaendig);
  // The settings reading takes from this analysis.
  TBlattLeseArt LeseArt(bool NurMSDOS) const;
  // Reads one sheet file; touches no analysis, so it may run on any thread. Keeps its
  // error in the result instead of raising it.
  static TGelesenesBlatt LiesBlatt(const std::string& Dateiname, const TBlattLeseArt& Art);
  // Takes a file read into the analysis, as AnalysiereBlatt would have scanned it, and
  // raises the error that ended its reading.
  void UebernimmBlatt(const TGelesenesBlatt& Blatt, bool NurMSDOS, bool& MBNRGefunden, bool& Vollstaendig);
  // The build steps, in this order; each returns true when it met a fault.
  void AussenrandErmitteln();
  bool BildeBlattPG();
  bool BildeBlattKG();
  bool AnalysiereKG();
  bool BereinigeKGPolygone(std::int32_t& Anzahl);
  void KGOhneNummer();
  bool VerschneideMitBlattraendern();
  bool SucheLoecher();

  // Results.
  std::int32_t AnzahlLabelOhneKG() const;
  std::string LabelOhneKG(std::int32_t i) const;  // from 1
  std::int32_t AnzahlFehlendeDateien() const;
  std::string FehlendeDatei(std::int32_t i) const;  // from 1, sorted
  std::int32_t AnzahlKGPolygone() const;
  // The community number of polygon i; empty when it carries none.
  std::string KGNummer(std::int32_t i) const;
  // The community numbers of all named polygons, each once, in polygon order.
  std::vector<std::string> KGNummern() const;
  bool KGAmRand(const std::string& KG) const;
  // The stores, read-only, for the export of the community structure; null without an
  // analysis (the pieces also before VerschneideMitBlattraendern).
  const TIDArray<TBlattSatz>* Blaetter() const;
  const TArray<TKGLabel>* Labels() const;
  const TPolyArray* KGPolygone() const;
  const TPolyArray* PGPolygone() const;
  const TPolyArray* Teile() const;
  const TArray<TIndexInt>* TeileProKG() const;
  // The extent of all analysed sheets; false without one.
  bool Ausdehnung(double& RechtsMin, double& HochMin, double& RechtsMax, double& HochMax) const;
  // Change date and meridian of the sheet scanned last (for the run's protocol).
  TDateTime LetztesBlattDatum() const;
  std::string LetzterBlattMeridian() const;

  // --- per community and per file during a run ----------------------------------------
  void AnalyseZuruecksetzen();
  void KGAusschliessen(const std::string& KG);
  void KGAuswaehlen(const std::string& KG);
  // The current community has pieces left in the selection.
  bool KGHatDaten() const;
  bool DateiEnthaeltAuswahl(const std::string& Dateiname) const;
  void InitEinzelKG(const std::string& KG);
  void InitOhneEinzelKG();
  bool EinzelKG() const { return einzelKG_; }

  // TBlattAuskunft
  bool SucheDateiInfo(const std::string& Dateiname) override;
  double MassstabFaktor() override;
  TDateTime BlattDatum() override;
  std::string KGAnPosition(bool Mehrfach, std::int32_t& Anzahl, double Rechts, double Hoch) override;
  std::string KGTreffer(std::int32_t i) override;
  std::string BlattAnPosition(double Rechts, double Hoch) override;
  bool KGAusdehnung(const std::string& KG, double& RechtsMin, double& HochMin, double& RechtsMax,
                    double& HochMax) override;
  std::vector<TBlattRahmen> BlattRahmen() override;
  // The current sheet's meridian; empty when the file had no sheet header.
  std::string BlattMeridian() const;

  // TKGLage
  bool IstImKG(double Rechts, double Hoch) override;
  bool IstImKGMitte(double Rechts, double Hoch) override;
  std::string KGAnPosition(double Rechts, double Hoch) override;
  std::string KGNummerAnPosition(double Rechts, double Hoch, bool Polygonsuche) override;
  bool AufBlattrand(double Rechts, double Hoch) override;

  // Adds the delivery-edge part of community K's outline to the structure set's
  // boundary segments (class 256).
  void AussenrandUebernehmen(const std::string& KG, TStruktur& S);

  // The sheet files that cover a piece (added to the missing files).
  void Blattliste(std::int32_t Teil);

 private:
  struct TDaten;
  struct TTeilEintrag {
    std::int32_t Teil = -1;
    std::string KG;
    bool Treffer = false;
  };

  TDaten& D() const;
  std::string PolygonKG(std::int32_t c) const;
  bool IstNormalesKGPolygon(std::int32_t c) const;
  std::int32_t TeilInnerhalb(std::int32_t Teil, double Rechts, double Hoch, double Toleranz) const;
  bool ImKG(double Rechts, double Hoch, double Toleranz);
  void NeuesLabel(const std::string& Wert, double Rechts, double Hoch, std::int32_t Datei);
  bool LabelBestaetigt(const TKGLabel& Label, std::int32_t Polygon);
  void BaueIndizes();
  void BaueBlattraender();
  std::int32_t PseudoKG();

  std::unique_ptr<TDaten> daten_;
  // Single-community mode (community files and change data).
  // Read by the forming stages on worker threads while the driver reads the next unit.
  std::atomic<bool> einzelKG_{false};
  std::string einzelNummer_ = "99999";
  // The current sheet and its pieces.
  TBlattSatz aktuell_;
  bool aktuellGueltig_ = false;
  std::vector<TTeilEintrag> teilListe_;
  std::vector<std::string> treffer_;
};

// The sheet number of a point: column, row, sheet (1 to 80) and quarter; with
// separators "4624-37/1".
std::string Blattnummer(std::int32_t Meridian, bool MitTrennern, double Rechts, double Hoch);

// The date of a sheet header: "yyyymmdd", "19" put in front of shorter values, empty
// for 1 January 1901.
TDateTime BlattKopfDatum(const std::string& Text);

}  // namespace parzella
