// A generated delivery: the parcel network (Netz.h) and everything the survey authority
// draws on it, as format-neutral lists. The writers (DXF, shapefiles, land register,
// manifest) only encode these lists, so every format carries the same content and the
// same injected faults.
#pragma once
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Netz.h"
#include "Zufall.h"

namespace dkmgen {

struct TOptionen {
  std::uint64_t Seed = 1;
  int Grundstuecke = 300;  // target number of parcels per community
  std::vector<std::pair<std::string, std::string>> Gemeinden{{"14168", "Umbach"}};  // number, name
  std::string PG = "31507";
  std::string PGName = "Dunkelsteinerwald";
  int Meridian = 34;
  TPunkt Ursprung{-63800.0, 352300.0};  // centre of the generated area (MGI GK M34)
  std::string Datum = "20240401";       // reference date (YYYYMMDD)
  std::set<std::string> Fehler;         // injected faults
};

struct TGemeinde {
  std::string Nummer, Name;
  TPunkt Ortsmitte;
  double Radius = 0;  // radius of a circle of the community's area
  double Flaeche = 0;
};

struct TGrundstueck {
  int Gemeinde = -1;
  std::string Haupt, Unter;  // "123" and "4"; building plots ".17"
  bool G = false;            // boundary cadastre
  TArt Art = TArt::Normal;
  TZone Zone = TZone::Feld;
  std::vector<int> Flaechen;  // land-use faces
  std::vector<int> Ring;      // outer ring, counterclockwise
  double Flaeche = 0;
  int EZ = 0;
  TPunkt NummerPos;  // insertion point of its number (also when a fault removed the number)
  // How the land register deviates from the map (injected faults only): the parcel is
  // not registered, it is registered with the other boundary-cadastre marker, or a land
  // use of it is registered under other codes (symbol -> benefit kind, use).
  bool GdbFehlt = false;
  bool GdbGVertauscht = false;
  std::map<std::string, std::pair<std::string, std::string>> GdbUmcodiert;
  std::string Nummer() const { return Unter.empty() ? Haupt : Haupt + "/" + Unter; }
};

// A land-register section of a parcel that the map does not have (injected fault).
struct TGdbAbschnitt {
  int Gemeinde = -1;
  std::string Haupt, Unter;
  std::string BA, NU;
  long Flaeche = 0, EMZ = -1;
  int EZ = 0;
  std::string Nummer() const { return Unter.empty() ? Haupt : Haupt + "/" + Unter; }
};

// A boundary line as drawn: vertices with the bulge of the segment that starts there.
struct TLinie {
  std::string Layer;
  std::vector<TPunkt> P;
  std::vector<double> Bulge;  // one per segment (P.size() - 1, or P.size() when closed)
  bool Geschlossen = false;
  std::array<int, 2> Gemeinden{-1, -1};
  std::array<int, 2> Grundstuecke{-1, -1};
};

struct TNummer {
  int Gemeinde = -1, Grundstueck = -1;
  std::string Haupt, Unter;
  bool G = false;
  bool Pfeil = false;  // number placed outside with an arrow (GNP)
  TPunkt Pos, TextPos;
  double Drehung = 0;  // text rotation, degrees
  double PfeilDrehung = 0;
  std::string Block() const;
  std::string Layer() const { return Pfeil ? "PN" : "GN"; }
};

struct TNutzSymbol {
  std::string Name;  // FIGnnn
  std::string Layer = "NS";
  TPunkt Pos;
  double Drehung = 0, Massstab = 1;
  int Gemeinde = -1, Flaeche = -1, Gebaeude = -1;
  std::string Adresse;  // address object number of a building symbol
};

struct TGrenzpunkt {
  std::string Name;  // FIG020 ...
  TPunkt Pos;
  std::string Kg, Nummer, Ind, Gfn, KzNatur, SgpNr;
  TPunkt Versatz{0.8, 0.8};
  std::vector<int> Gemeinden;
  std::string Tag() const;  // first attribute's tag as the authority writes it
};

struct TFestpunkt {
  std::string Typ;  // TP, EP, PP, HP
  TPunkt Pos;
  std::string Pnr, Oek, KzInd, Hoehe, Gfn;
  bool Unterstrichen = false;  // number written with the "%%u" control sequence
  int Gemeinde = -1;
  std::string Block() const;
  std::string Nummer() const;
  std::string Tag() const;
};

struct TText {
  std::string Text;  // UTF-8
  TPunkt Pos;
  double Hoehe = 2.5, Drehung = 0;
  int Gemeinde = -1;
};

struct TSonstSymbol {
  std::string Name;
  TPunkt Pos;
  double Drehung = 0;
  int Gemeinde = -1;
};

struct TFehler {
  TFehler(std::string Art_, std::string Beschreibung_, TPunkt Pos_)
      : Art(std::move(Art_)), Beschreibung(std::move(Beschreibung_)), Pos(Pos_) {}
  std::string Art, Beschreibung;
  TPunkt Pos;
  bool OhnePos = false;  // a fault of the land register alone has no place in the map
  // Land-register faults: community, parcel number, land-use symbol, and the line the
  // join has to report.
  std::string Kg, Parzelle, Symbol, Meldung;
};

struct TBlatt {
  long Spalte = 0, Zeile = 0;  // lower left corner = (Spalte * 625, Zeile * 500)
  std::string Nummer;          // sheet number without separators
  std::string Datum;
  double X0() const { return static_cast<double>(Spalte) * 625.0; }
  double Y0() const { return static_cast<double>(Zeile) * 500.0; }
  std::string Datei() const { return "G" + Nummer + ".DXF"; }
};

// The sheet number of a point (quarter sheets of 625 m x 500 m of the DKM sheet grid).
std::string Blattnummer(int Meridian, bool MitTrennern, double Rechts, double Hoch);

class TLieferung {
 public:
  explicit TLieferung(const TOptionen& Optionen);
  void Erzeuge();

  TOptionen Opt;
  TNetz Netz;
  std::vector<TGemeinde> Gemeinden;
  std::vector<TGrundstueck> Grundstuecke;
  std::vector<TLinie> Linien;  // every boundary, special boundary and building outline
  std::vector<TNummer> Nummern;
  std::vector<TNutzSymbol> Symbole;
  std::vector<TGrenzpunkt> Grenzpunkte;
  std::vector<TFestpunkt> Festpunkte;
  std::vector<TText> Texte;
  std::vector<TSonstSymbol> SonstSymbole;
  std::vector<TFehler> Fehler;
  std::vector<TGdbAbschnitt> GdbOhneGrundstueck;
  std::vector<TBlatt> Blaetter;
  std::set<std::string> FehlendeBlaetter;  // sheet files left out on purpose

  // Sheet cell of a point; the cell holds [x0, x0 + 625) x [y0, y0 + 500).
  static long ZelleX(double x) { return static_cast<long>(std::floor(x / 625.0)); }
  static long ZelleY(double y) { return static_cast<long>(std::floor(y / 500.0)); }
  const TBlatt* BlattAn(TPunkt p) const;
  // Splits a line where it crosses the sheet grid; every piece lies in one sheet cell.
  // Crossing points are computed once, so both neighbouring sheets carry the same numbers.
  static std::vector<std::pair<std::pair<long, long>, TLinie>> AmRasterGeteilt(const TLinie& l);
  // The land-use code pair of a symbol (benefit kind, use), e.g. FIG048 -> "2", "01".
  static void Nutzung(const std::string& Symbol, std::string& BA, std::string& NU);
  std::vector<TPunkt> GrundstueckRing(int g) const { return Netz.RingVerdichtet(Grundstuecke[static_cast<std::size_t>(g)].Ring); }
  std::vector<std::vector<TPunkt>> GebaeudeIn(int Flaeche) const;
  // Parcels that a change-data delivery covers.
  std::vector<int> Veraenderung;

 private:
  TZufall zufall_;
  void Gebiet();
  void Gemeindegrenzen(int Start);
  void Wege(int g);
  void Teile(int Flaeche, TZone Zone);
  void Boegen();
  void Nutzungen();
  void Nummeriere();
  void Zeichne();
  void Linienzug();
  void Punkte();
  void Beschrifte();
  void BildeBlaetter();
  void InjiziereFehler();
  void InjiziereGdbFehler();
  void WaehleVeraenderung();
  TZone ZoneAn(int Gemeinde, TPunkt p, std::uint32_t Wurf) const;
};

}  // namespace dkmgen
