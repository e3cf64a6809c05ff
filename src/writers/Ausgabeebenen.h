// The logical output layers: what every target writes, as rows derived from the
// community's structure set, the run-wide set and the land-register tables. The rows
// carry values only; a target decides field names, types, what an absent value becomes
// ("-1", empty, NULL) and how geometry is encoded from the record indices the rows name.
// Targets never look into the structure set for attribute values themselves, so the
// derivations cannot drift apart between them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace parzella {

class TStruktur;
struct TKGStruktur;
class TGDBDaten;
class TKGLage;
class TPolyArray;
struct TGSTNummer;

// What the derivations need besides the structure set.
struct TAusgabeQuelle {
  const TStruktur* S = nullptr;
  const TKGStruktur* Lauf = nullptr;       // political communities (end of run)
  const TGDBDaten* GDB = nullptr;          // land-register tables, when loaded
  bool GDBGrundstuecke = false;            // land-register parcel data apply
  TKGLage* Lage = nullptr;                 // community at a position (parcels without number)
  std::int32_t GF_ID = 0;
  std::int32_t NA_ID = 0;
  bool GKKennungUnterstrich = true;
};

// The reference to a parcel polygon: index + GF_ID, absent for a link of 0 or less.
std::optional<std::int32_t> GSTReferenz(std::int32_t Verweis, std::int32_t GF_ID);

// Area in whole square metres as text ("." decimal character).
std::string FlaecheText(double Flaeche);

struct TPGZeile {
  std::vector<std::int32_t> Polygone;  // the group's non-hole records; the first carries box and area
  std::optional<std::int32_t> PG;
  std::optional<std::string> Name;
  double Flaeche = 0;
};

struct TKGZeile {
  std::int32_t Polygon = 0;
  std::int32_t KG = 0;  // the community number, or 100001 + position without one
  bool MitNummer = false;
  std::optional<std::string> Name;
  std::optional<std::int32_t> PG;
  double Flaeche = 0;
};

struct TGSTZeile {
  std::int32_t Polygon = 0;
  std::int32_t ID = 0;              // polygon index + GF_ID
  std::int32_t NummernText = -1;    // the identifying number text, -1 none
  std::optional<std::string> KG;    // five-digit text; from the position without a number text
  bool ZentrumGefunden = false;     // without number text: a centre point was found
  std::string Nummer;               // "123" or "123/4"
  std::string GSTNR;                // KG + Nummer (with a number text)
  std::optional<std::string> G;     // boundary-cadastre marker
  std::optional<std::int32_t> GB, EZ;
  std::optional<std::string> GFN, GFT, EZNR;
  bool GDBDaten = false;            // the land-register part applied
  std::optional<std::int32_t> GDBFlaeche;
  double Flaeche = 0;
};

// A number text row of the text layer. Typ: "S", "U", "G", "K1", "K2", "GK", "B".
struct TGSTTextZeile {
  std::string Typ;
  std::string Text;
  double Rechts = 0, Hoch = 0, Drehung = 0;
  std::optional<std::int32_t> GST;
  std::int32_t Quelle = 0;  // number text (or, for "B", other text) index
};

struct TGSTSymbolZeile {
  bool Nutzung = true;  // land-use symbol, else other symbol
  std::int32_t Quelle = 0;
  std::optional<std::int32_t> GST;
  std::string Layer, Symbol;
  double Rechts = 0, Hoch = 0, Drehung = 0;
};

struct TNFZeile {
  std::int32_t Polygon = 0;
  std::int32_t Symbol = -1;  // land-use symbol index, -1 none
  std::string SymbolName;
  std::optional<std::string> NutzungsArt;
  std::optional<std::int32_t> GST;
  std::optional<std::int32_t> NutzAb;  // land-use-section link + NA_ID
  std::optional<std::int32_t> Statistik;
  double Flaeche = 0;
};

struct TNAZeile {
  std::int32_t Position = 0;  // in the land-register table, from 1
  std::int32_t ID = 0;        // Position + NA_ID
  std::optional<std::int32_t> GST;
  std::optional<std::string> Benuetzungsart, Nutzung, Flaechenindikator;
  std::optional<std::int32_t> EMZ;
  std::optional<double> BKZ;
  std::int32_t EMZRoh = -1;
  std::int32_t Flaeche = -1;
};

struct TEigentuemerZeile {
  std::string GB, EZ, LNR;    // key characters 1-5, 6-10, 11-14
  std::int32_t GBZahl = 0, EZZahl = 0, LNRZahl = 0;
  std::string EZNR;           // GB text + EZ as number text
  std::int64_t Zaehler = 0, Nenner = 0;
  std::string NAME, VORNAME, ADRESSE1, ADRESSE2, TITEL_VOR, TITEL_NACH, VERTRETUNG, REGISTERCODE;
  std::string GEBURTSDATUM, IST_JURISTISCH, REGISTERART;
};

struct TSGZeile {
  std::int32_t Linie = 0;
  std::optional<std::int32_t> GST;
};

struct TGPZeile {
  std::int32_t Punkt = 0;
  double Rechts = 0, Hoch = 0;
  std::string Typ = "K";
  std::string Subtyp;   // empty without type code
  std::string Nummer;
  std::string GFN;      // reference texts, joined by "*"
  double OffRechts = 0, OffHoch = 0;
  std::string Schluessel;  // Punktindex key
};

struct TFPZeile {
  std::int32_t Festpunkt = 0;
  double Rechts = 0, Hoch = 0;
  std::string Typ = "K";
  std::string Subtyp, Nummer;
  std::int32_t KG = -1;
  std::string KZ;
  std::string Hoehe = "0.0";
  std::string Schluessel;
};

// Parcel number texts: whether a text of type "PN" is its parcel's identifying text.
bool TextTestBestanden(const TStruktur& S, std::int32_t TextIndex);
// "123" or "123/4".
std::string VolleGSTNummer(const TGSTNummer& N);

std::vector<TPGZeile> PGZeilen(const TAusgabeQuelle& Q, bool AuchOhneNummerGruppieren);
std::vector<TKGZeile> KGZeilen(const TAusgabeQuelle& Q);
std::vector<TGSTZeile> GSTZeilen(const TAusgabeQuelle& Q);
std::vector<TGSTTextZeile> GSTTextZeilen(const TAusgabeQuelle& Q);
std::vector<TGSTSymbolZeile> GSTSymbolZeilen(const TAusgabeQuelle& Q);
std::vector<TNFZeile> NFZeilen(const TAusgabeQuelle& Q);
// Einheit: the community being written; "SHAPE_EXP" takes every section.
std::vector<TNAZeile> NAZeilen(const TAusgabeQuelle& Q, const std::string& Einheit);
// The owners of the land-register table without those of line number "0000".
std::vector<TEigentuemerZeile> EigentuemerZeilen(const TAusgabeQuelle& Q);
// One owner's row from its key (GB, EZ, LNR: 5, 5 and 4 characters), share and texts
// (in the order of TEigentuemerText), as every owner table and file derives it.
TEigentuemerZeile EigentuemerZeile(std::string_view Schluessel, std::int64_t Zaehler, std::int64_t Nenner,
                                   const std::array<std::string_view, 8>& Texte, std::string_view GEBURTSDATUM,
                                   std::string_view IST_JURISTISCH, std::string_view REGISTERART);
// The same into a row whose strings keep their capacity from owner to owner.
void SetzeEigentuemerZeile(TEigentuemerZeile& Z, std::string_view Schluessel, std::int64_t Zaehler,
                           std::int64_t Nenner, const std::array<std::string_view, 8>& Texte,
                           std::string_view GEBURTSDATUM, std::string_view IST_JURISTISCH,
                           std::string_view REGISTERART);
std::vector<TSGZeile> SGZeilen(const TAusgabeQuelle& Q);
std::vector<TGPZeile> GPZeilen(const TAusgabeQuelle& Q);
std::vector<TFPZeile> FPZeilen(const TAusgabeQuelle& Q);

// The outer ring and the rings of its hole chain, in chain order.
std::vector<std::int32_t> Ringe(const TPolyArray& A, std::int32_t Index);

// Boundary and fixed points on a community border occur in both communities; the first
// community that writes one claims its key.
class TPunktindex {
 public:
  // False when the key is present already.
  bool Einfuegen(const std::string& Schluessel) { return schluessel_.insert(Schluessel).second; }
  bool Enthaelt(const std::string& Schluessel) const { return schluessel_.count(Schluessel) > 0; }
  void Entferne(const std::string& Schluessel) { schluessel_.erase(Schluessel); }
  void Leeren() { schluessel_.clear(); }

 private:
  std::unordered_set<std::string> schluessel_;
};

}  // namespace parzella
