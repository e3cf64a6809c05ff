// The land-register extracts (GDB) in memory: the land-use sections of every parcel
// ("GST" files) and the owners ("EIG" files), read from the fixed-column or the CSV
// layout, per community or all at once ("SHAPE_EXP").
//
// The section table is sorted by parcel key (not unique), so the sections of one parcel
// are adjacent; the owner table has unique keys, and the owners' texts live in one
// shared pool so that every owner record has the same small size. Both tables live
// from their loading to the next load or FreigebenGDB; the matching with the map
// (GDBAbgleich.h) writes the parcel links (`Polygon`) into the sections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/StrukturHeader.h"

namespace parzella {

// One land-use section of a parcel.
struct TGDBAbschnitt {
  // Community number (5 digits), then the parcel number: "." for a building parcel,
  // the main number, "/" and the sub-number when there is one.
  ShortString<20> Schluessel;
  ShortString<1> Grenzkataster;  // "G": the parcel is in the boundary cadastre
  ShortString<1> Benuetzungsart;
  ShortString<3> Nutzung;
  ShortString<1> Flaechenindikator;
  std::int32_t Flaeche = -1;  // square metres; -1 when empty
  std::int32_t EMZ = -1;      // yield figure; -1 when empty
  ShortString<18> BKZ;
  ShortString<5> Zusatzcode;  // CSV layout only
  std::int32_t GB = 0;        // land-register district
  std::int32_t EZ = 0;        // folio number
  // The parcel polygon matched to the section: -1 none, -2 more than one.
  std::int32_t Polygon = -1;
};

// The texts of an owner, in the order of their positions in the pool.
enum class TEigentuemerText { TITEL_VOR, NAME, VORNAME, TITEL_NACH, VERTRETUNG, REGISTERCODE, ADRESSE1, ADRESSE2 };
inline constexpr int kAnzahlEigentuemerTexte = 8;

// One owner line of a folio.
struct TGDBEigentuemer {
  // GB (5 characters as delivered), EZ with leading zeros to 5, LNR with leading zeros
  // to 4.
  ShortString<20> Schluessel;
  std::int64_t ZAEHLER = 0;
  std::int64_t NENNER = 0;
  ShortString<10> GEBURTSDATUM;
  ShortString<4> IST_JURISTISCH;
  ShortString<3> REGISTERART;
  // 1-based start positions of the eight texts in the pool, then the position after
  // the last: text k runs from Text[k] to Text[k + 1].
  std::int32_t Text[kAnzahlEigentuemerTexte + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// How the extracts are read: the settings GDBCSV, GDBEigUTF8, GDBEigFilterAustria.
struct TGDBOptionen {
  bool CSV = true;
  bool EigUTF8 = true;
  bool FilterAustria = false;
};

class TGDBDaten {
 public:
  TGDBDaten();

  // The parcel (owner) files of a unit in Ordner and its subfolders: a community
  // number, or "SHAPE_EXP" for every file. Raises EFehler ("Keine GDB-GST-Dateien
  // gefunden!", "Keine GDB-GST-Dateien für KG: …", a file's own error with
  // "fehlerhafte Zeile" and the line); the records read before a failure stay.
  void LadeGSTDaten(const std::string& Ordner, const std::string& Einheit, const TGDBOptionen& O);
  void LadeEIGDaten(const std::string& Ordner, const std::string& Einheit, const TGDBOptionen& O);
  // One file of the layout the options name, whatever its name.
  void LeseGSTDatei(const std::string& Datei, const TGDBOptionen& O);
  void LeseEIGDatei(const std::string& Datei, const TGDBOptionen& O);

  // Both tables and the pool emptied; FreigebenEigentuemer only the owners and pool.
  void FreigebenGDB();
  void FreigebenEigentuemer();
  // Every section's Polygon back to -1 (after each community).
  void PolygoneZuruecksetzen();

  TIDArray<TGDBAbschnitt>& Abschnitte() { return abschnitte_; }
  const TIDArray<TGDBAbschnitt>& Abschnitte() const { return abschnitte_; }
  const TIDArray<TGDBEigentuemer>& Eigentuemer() const { return eigentuemer_; }

  // An owner's text (UTF-8), empty when it has none.
  std::string_view Text(const TGDBEigentuemer& E, TEigentuemerText T) const;
  std::string_view TITEL_VOR(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::TITEL_VOR); }
  std::string_view NAME(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::NAME); }
  std::string_view VORNAME(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::VORNAME); }
  std::string_view TITEL_NACH(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::TITEL_NACH); }
  std::string_view VERTRETUNG(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::VERTRETUNG); }
  std::string_view REGISTERCODE(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::REGISTERCODE); }
  std::string_view ADRESSE1(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::ADRESSE1); }
  std::string_view ADRESSE2(const TGDBEigentuemer& E) const { return Text(E, TEigentuemerText::ADRESSE2); }

 private:
  TIDArray<TGDBAbschnitt> abschnitte_;
  TIDArray<TGDBEigentuemer> eigentuemer_;
  std::string pool_;  // UTF-8
};

// Removes ", Österreich", ",Österreich", "/Österreich" and " Österreich" from an
// address text.
std::string OhneOesterreich(std::string_view Adresse);

// ---------------------------------------------------------------------------------
// The line parsers of the four layouts, also for the companion tool. Each takes one line
// without its line end, as UTF-8 (the file readers convert Windows-1252 lines first);
// fixed columns are counted in characters from 1. A number that is none raises
// EKonvertierungsFehler, a line that does not fit its layout EEingabeFehler; the
// message names the field, the caller adds file and line.

// A fixed-column parcel line: false when the section is not stored (GB or EZ not above
// 0). Layout2012 tells the layout the line was in (column 21 blank).
bool LeseGSTZeileFest(std::string_view Zeile, TGDBAbschnitt& A, bool& Layout2012);
// A CSV parcel line (not the header): false when the section is not stored.
bool LeseGSTZeileCSV(std::string_view Zeile, TGDBAbschnitt& A);

// An owner as read, before its texts go into a pool. The strings keep their capacity
// from line to line when the caller reuses the object.
struct TEIGSatz {
  std::string Schluessel;  // GB, EZ (5), LNR (4)
  std::int64_t ZAEHLER = 0;
  std::int64_t NENNER = 0;
  std::string GEBURTSDATUM;
  std::string IST_JURISTISCH;
  std::string REGISTERART;
  std::string Texte[kAnzahlEigentuemerTexte];  // in the order of TEigentuemerText
};

// One line of the fixed-column owner layout: its key, share and trimmed text piece.
struct TEIGZeileFest {
  std::string Schluessel;
  std::int64_t ZAEHLER = 0;
  std::int64_t NENNER = 1;
  std::string Text;
};
// KonvertiereText: the piece came from a Windows-1252 file and goes through the
// character conversion table.
void LeseEIGZeileFest(std::string_view Zeile, bool KonvertiereText, TEIGZeileFest& Z);
// The joined text of a fixed-column owner split at "_" into NAME, VORNAME, GEBURTSDATUM,
// ADRESSE1 and ADRESSE2; the other texts are emptied.
void TeileEIGTextFest(std::string_view Text, bool FilterAustria, TEIGSatz& S);
// A CSV owner line (not the header).
void LeseEIGZeileCSV(std::string_view Zeile, bool FilterAustria, TEIGSatz& S);
// An owner address split into street and place: at the first comma, else before the
// postcode (the last blank before the last digit).
void TeileAdresse(std::string_view Adresse, bool FilterAustria, std::string& Adresse1, std::string& Adresse2);

}  // namespace parzella
