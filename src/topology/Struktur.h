// The structure set: all geometry of the cadastral community being processed. The
// readers fill it through the input operations, the topology stages check and complete
// it, the writers read it; then it is destroyed and the next community starts afresh.
// The run-wide set collects the community boundaries of the run for the political
// communities.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StrukturHeader.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"
#include "run/Stufen.h"

namespace parzella {

struct TEinstellungen;

// Parcel number: the insertion point identifies the parcel.
struct TGSTNummer {
  double TextRechts = 0, TextHoch = 0;  // position of the number text
  double Rechts = 0, Hoch = 0;          // insertion point
  double Drehung = 0;
  ShortString<1> Art;          // "G" for the boundary cadastre
  ShortString<2> Layer;        // "GN", "RN" (edge number), "PN" (with arrow)
  ShortString<15> Nummer;
  ShortString<10> Unternummer;
  ShortString<5> KG;
  std::int32_t Verweis = -1;   // the parcel polygon after the identification
  std::int32_t GDBAnfang = -1;
  std::int32_t GDBFlaeche = -1;
  TDateTime Datum = 0;
};

struct TNutzungsSymbol {
  ShortString<6> Name;
  ShortString<5> KG;
  ShortString<2> Layer;
  double Rechts = 0, Hoch = 0, Drehung = 0, Massstab = 0;
  std::int32_t Verweis1 = -1, Verweis2 = -1, Verweis3 = -1, Verweis4 = -1;
  std::int32_t Nummer = 0;
};

struct TSymbol {
  ShortString<6> Name;  // "GNP" for number arrows
  ShortString<2> Layer;
  double Rechts = 0, Hoch = 0, Drehung = 0, Massstab = 0;
  std::int32_t Polygon = -1;
  std::int32_t Verweis = -1;
  std::int32_t GSTNummer = -1;  // the parcel number an arrow belongs to
};

struct TText {
  ShortString<50> Text;
  double Rechts = 0, Hoch = 0;  // position; the centre after TextPlatzieren
  double Drehung = 0;
  double Hoehe = 0;
  char16_t Ausrichtung = u'0';  // "0" to "9" or "A"
  std::int32_t Polygon = -1;
};

struct TGrenzpunkt {
  ShortString<6> Name;
  ShortString<50> Nummer;
  ShortString<50> Tag;
  ShortString<30> Text;
  double DRechts = 0, DHoch = 0;  // offset of the number text from the point
};

// The boundary points of a structure set, numbered from 1. A community has tens of
// thousands of them with short texts: here the four texts of a point lie end to end in
// blocks of characters, so a point costs its texts plus 24 bytes instead of the fixed
// width of all four fields (160 bytes).
class TGrenzpunktListe {
 public:
  std::int32_t NumItems() const { return static_cast<std::int32_t>(saetze_.size()); }
  void Insert(const TGrenzpunkt& g);
  // A copy of point Index; outside 1..NumItems "Ungültiger Array-Index!".
  TGrenzpunkt Item(std::int32_t Index) const;

 private:
  struct Satz {
    std::uint32_t Anfang = 0;        // first character: block * kBlock + position in it
    std::uint8_t Laenge[4] = {};     // Name, Nummer, Tag, Text
    double DRechts = 0, DHoch = 0;
  };
  // A point's texts never straddle two blocks (they hold at most 136 characters).
  static constexpr std::uint32_t kBlock = 65536;
  std::vector<Satz> saetze_;
  std::vector<std::string> bloecke_;
};

struct TFestpunkt {
  double Rechts = 0, Hoch = 0;
  ShortString<6> Name;
  ShortString<50> Nummer;
  ShortString<50> Tag;
};

// Which community a position belongs to, as the structure set asks it while vertices
// arrive. The sheet analysis answers for sheet deliveries; without one every position
// belongs to the community being read (community files, change data).
class TKGLage {
 public:
  virtual ~TKGLage() = default;
  virtual bool IstImKG(double /*Rechts*/, double /*Hoch*/) { return true; }
  virtual bool IstImKGMitte(double /*Rechts*/, double /*Hoch*/) { return true; }
  // Single lookup: the community number at the point, empty when none.
  virtual std::string KGAnPosition(double /*Rechts*/, double /*Hoch*/) { return "99999"; }
  // Community number of the community polygon at the point, five digits, empty when
  // none. With one community per file the answer is "99999" unless Polygonsuche asks
  // for the polygon regardless.
  virtual std::string KGNummerAnPosition(double /*Rechts*/, double /*Hoch*/, bool /*Polygonsuche*/) {
    return "99999";
  }
  // The point lies on the edge line of a map sheet.
  virtual bool AufBlattrand(double /*Rechts*/, double /*Hoch*/) { return false; }
};

// Class bits of a boundary line by its layer (compared exactly).
std::int32_t KlasseVonLayer(std::string_view Layer);

class TStruktur {
 public:
  TStruktur(double SnapToleranz, TKGLage& Lage);
  ~TStruktur();
  TStruktur(const TStruktur&) = delete;
  TStruktur& operator=(const TStruktur&) = delete;

  TVektorArray Vektoren;
  TPunktArray Punkte;
  TPolyArray KGPolygone;
  TPolyArray GSTPolygone;
  TPolyArray NFPolygone;
  TPolyArray WeiterePolygone;
  TArray<TGSTNummer> GSTNummern;
  TArray<TNutzungsSymbol> NutzungsSymbole;
  TArray<TSymbol> Symbole;
  TArray<TText> Texte;
  TGrenzpunktListe Grenzpunkte;
  TArray<TFestpunkt> Festpunkte;
  TPunktArray SGPunkte;
  TPolylineArray SGLinien;
  TBogenTab& Boegen() { return Vektoren.BogenTab(); }

  // Text objects the parcel numbers will produce in the output (for the ID counters).
  std::int32_t GSTTextAnzahl = 0;

  // --- input operations -----------------------------------------------------------
  // Appends an arc; returns its number.
  std::int32_t NeuerBogen(double Radius, double Winkel, double RechtsM, double HochM);
  // The next vertex of an input line; BogenIndex is the arc of the segment that starts
  // at this vertex (0 straight).
  void NeuerLinienpunkt(std::int32_t BogenIndex, bool NeueLinie, std::string_view Layer, double Rechts,
                        double Hoch);
  void NeueGSTNummer(TGSTNummer Nummer);
  void NeuesNutzungsSymbol(TNutzungsSymbol Symbol);
  void NeuesSymbol(TSymbol Symbol);
  void NeuerText(TText Text);
  void NeuerGrenzpunkt(TGrenzpunkt Punkt, double Rechts, double Hoch);
  void NeuerFestpunkt(TFestpunkt Punkt);

  // Ends the special boundary being read (at the end of the input; further vertices
  // start a new one).
  void SchliesseSGLinie();

  // Moves the text's position to its centre (alignment "0").
  static void TextPlatzieren(TText& Text);

  // The point plausibility stage.
  TPunktPruefung PruefePunkte(const TEinstellungen& E);
  // Once the areas are formed and identified: the network and the point indexes are
  // given back (the points, arcs and rings stay for the writers).
  void NetzFreigeben();
  // Once reading has ended: the point indexes, which merge arriving points, are given
  // back; a later search or insertion rebuilds them.
  void PunktIndexFreigeben();
  // Once the areas are identified: the polygons' search indexes are given back where a
  // later search would build the same ones.
  void PolygonIndexFreigeben();

 private:
  void MarkiereBogenpunkte();
  void SGPunkt(std::int32_t BogenIndex, bool NeueLinie, double Rechts, double Hoch);

  TKGLage& lage_;

 public:
  TKGLage& Lage() { return lage_; }

 private:
  // The chain of the line being read.
  bool ketteAktiv_ = false;
  std::int32_t letzterPunkt_ = 0;
  bool letzterExistierte_ = false;
  std::int32_t letzterBogen_ = 0;
  // A vertex whose segment from the previous one would cross outside the community:
  // it starts the next chain.
  bool gemerkt_ = false;
  double gemerktR_ = 0, gemerktH_ = 0;
  std::int32_t gemerktBogen_ = 0;
  // The special boundary being read: its first point-table entry, whether it is broken
  // (the next vertex starts a new one), and its community number.
  bool sgAktiv_ = false;
  bool sgUnterbrochen_ = false;
  std::int32_t sgAnfang_ = 1;
  std::int32_t sgNummer_ = -1;
};

// The run-wide set: community boundaries of all communities of the run.
struct TKGStruktur {
  explicit TKGStruktur(double SnapToleranz);
  TVektorArray KGVektoren;
  TPunktArray KGPunkte;
  TPolyArray PGPolygone;
  TIDArray<std::int32_t> PGNummern;
};

}  // namespace parzella
