/*
 * Writes the Oracle Spatial output of a run as "|"-separated data files, with each geometry as
 * text from geo_, and keeps per-table extents and point indexes beside them. Oeffne must come
 * first: it checks the templates and the property table, optionally clears old output, loads the
 * point indexes and sets offen_. For each unit, SchreibeEinheit fills the present unit's lines and
 * extents, EinheitGezaehlt commits them into boxen_, the data files and the indexes, and Abbruch
 * drops them. SchliesseLauf then writes the PG and owner rows, one _DIM.SQL per extent, the index
 * files, the control files, the update scripts and LOAD.BAT/load.sh.
 */
#include "writers/spatial/SpatialSchreiben.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"
#include "writers/Eigentuemerdateien.h"
#include "writers/Ladetext.h"
#include "core/StringDatei.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "run/HauptModell.h"
#include "topology/CodeTabellen.h"
#include "topology/TopologieStufen.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

// Removed by LoescheAusgabe when output is replaced, together with the .TXT and _DIM.SQL of each
// name in kGeometrieTabellen.
const char* const kAlteDateien[] = {"PG.TXT",      "PG_ATT.TXT",  "KG.TXT",        "KG_ATT.TXT",  "GST.TXT",
                                    "GST_ATT.TXT", "PKT.TXT",     "PKT_ATT.TXT",   "FP.TXT",      "FP_ATT.TXT",
                                    "TF.TXT",      "TF_EIG.TXT",  "EZ.TXT",        "EZ_EIG.TXT",  "EZ_EIG_EZ.TXT",
                                    "GST_EZ.TXT",  "NA.TXT",      "fp_indx.dbf",   "fp_indx.mdx", "gp_indx.dbf",
                                    "gp_indx.mdx"};
// Each of these tables has a data file "<name>.TXT" and a metadata script "<name>_DIM.SQL" in the
// output folder.
const char* const kGeometrieTabellen[] = {"PG_KF",  "KG_KF", "GST_KF", "GST_TEXT", "GST_SYMBOL",
                                          "NF_KF",  "SG_KL", "PKT_KP", "FP_KP",    "TF_KF"};

std::string Ganz(std::int64_t w) { return std::to_string(w); }
// An absent value becomes an empty field, so the column count of a line never changes.
std::string Opt(const std::optional<std::int32_t>& v) { return v ? Ganz(*v) : std::string(); }
std::string Opt(const std::optional<std::string>& v) { return v ? *v : std::string(); }

// Whole units of a script, "." whatever the data files use: SQL*Plus reads them as
// numbers of the statement.
std::string Einheit(double w) { return Ganz(static_cast<std::int64_t>(std::llround(w))); }

// Throws EDateiFehler naming the path when the file is missing, so callers never read an absent
// file as empty text.
std::string LeseDatei(const std::string& Datei) {
  if (!DateiExistiert(Datei)) throw EDateiFehler(Datei + "\nnicht gefunden!");
  return LeseGanzeDatei(Datei);
}

}  // namespace

// The first box is copied and marks the TBox as set; every later one widens it to the union. For
// example, {0,0,10,10} then {5,-2,20,8} gives {0,-2,20,10}.
void TSpatialSchreiber::TBox::Dazu(const TXYBounds& x) {
  if (!gesetzt) {
    b = x;
    gesetzt = true;
    return;
  }
  b.RechtsMin = std::min(b.RechtsMin, x.RechtsMin);
  b.HochMin = std::min(b.HochMin, x.HochMin);
  b.RechtsMax = std::max(b.RechtsMax, x.RechtsMax);
  b.HochMax = std::max(b.HochMax, x.HochMax);
}

TSpatialSchreiber::TSpatialSchreiber(THauptModell& Modell, TTopologieStufen& Stufen) : TEbenenSchreiber(Modell, Stufen) {}

// Failures are collected in ec and ignored, so files that do not exist are no error.
void TSpatialSchreiber::LoescheAusgabe(const std::string& Ordner) {
  const std::string o = MitTrenner(Ordner);
  std::error_code ec;
  for (const char* d : kAlteDateien) fs::remove(o + d, ec);
  for (const char* t : kGeometrieTabellen) {
    fs::remove(o + t + ".TXT", ec);
    fs::remove(o + t + "_DIM.SQL", ec);
  }
}

// Rebuilds eigenschaften_ from the SDOEigTab file, resolving a relative path against ExePfad. Line
// ends lose a trailing CR, lines that are empty or start with "Rem" or "REM" are skipped, and the
// rest are converted from ANSI to UTF-8. Each kept line is "name<TAB>value[<TAB>...]". The key is
// at most the first six characters of the name, and a later duplicate overwrites an earlier one.
// For example, "ABCDEFGH\t12\tx" stores "ABCDEF" = 12.
void TSpatialSchreiber::LeseEigenschaften() {
  eigenschaften_.clear();
  auto pfad = [&](const std::string& d) { return fs::path(d).is_absolute() ? d : m_.ExePfad + d; };
  auto zeilen = [&](const std::string& d) {
    std::vector<std::string> r;
    std::istringstream s(LeseDatei(pfad(d)));
    for (std::string z; std::getline(s, z);) {
      if (!z.empty() && z.back() == '\r') z.pop_back();
      // rfind with position 0 tests for a prefix only.
      if (z.rfind("Rem", 0) == 0 || z.rfind("REM", 0) == 0 || z.empty()) continue;
      r.push_back(AnsiToUtf8(z));
    }
    return r;
  };
  for (const std::string& z : zeilen(m_.E.SDOEigTab)) {
    const std::size_t tab = z.find('\t');
    if (tab == std::string::npos) continue;
    // Six characters, because SchreibeEinheit and SchreibeNF look symbols up by substr(0, 6).
    const std::string name = z.substr(0, std::min<std::size_t>(tab, 6));
    std::string wert = z.substr(tab + 1);
    wert = wert.substr(0, wert.find('\t'));
    // atoi yields 0 for text that is not a number, and the check below drops it along with
    // negative values.
    const std::int32_t w = std::atoi(wert.c_str());
    if (w > 0) eigenschaften_[name] = w;
  }
  // The block table serves the part areas only; it must exist all the same.
  zeilen(m_.E.SDOTFBlockTab);
}

// Order matters: every check that can throw comes before LoescheAusgabe. An open that fails
// therefore leaves the earlier output in place.
void TSpatialSchreiber::Oeffne() {
  ordner_ = MitTrenner(m_.SpatialOrdner);
  dateien_.Beginne(ordner_);
  boxen_.clear();
  boxenEinheit_.clear();
  kgUpdate_ = false;
  // Part areas are not formed by this build: a run that asks for them stops before it
  // writes anything rather than ending without them as if complete.
  if (m_.E.SDOTF) throw EFehler("In dieser Version nicht verfügbar: Teilflächen (SDOTF). Der Lauf wurde nicht gestartet.");
  // Templates are copied from here by SchreibeSkripte at the end of the run, so their absence
  // stops the run at the start.
  const std::string vorlagen = m_.ExePfad + "Spatial/ControlFiles/";
  if (!fs::is_directory(vorlagen))
    throw EDateiFehler("Der Ordner \"" + vorlagen + "\" befindet sich nicht im Programmordner!");
  // Throws if either table file is missing, before anything has been deleted.
  LeseEigenschaften();
  { TSichereDatei probe(ordner_ + "LOAD.BAT"); }
  // Deletion comes after the probe write of LOAD.BAT has shown that the folder takes files.
  if (m_.E.SDOErsetzen) LoescheAusgabe(ordner_);
  // The indexes are loaded only after the optional deletion, so replaced output does not read the
  // removed index files.
  gp_.Lade(ordner_ + "gp_indx.dbf");
  fp_.Lade(ordner_ + "fp_indx.dbf");
  geo_.Dezimal = m_.E.SDODezTenner;
  geo_.Stellen = m_.E.KommaExp;
  geo_.BogenAufl = m_.E.SDOBogen;
  geo_.PunktFuellen = m_.E.SDOPoint;
  // SchliesseLauf does nothing unless this is set.
  offen_ = true;
}

// Fields that follow the key in every main-table line: from-date, to-date, project.
std::vector<std::string> TSpatialSchreiber::Basis() const { return {m_.E.SDOVonDatum, m_.E.SDOBisDatum, projekt_}; }

// The first field is the identifier character; callers pass 'R' for geometry marked GeomMod.
std::vector<std::string> TSpatialSchreiber::Attribut(char Kennung) const {
  return {std::string(1, Kennung), m_.E.SDOVonDatum, m_.E.SDOBisDatum, m_.E.SDOVonAZ, m_.E.SDOBisAZ, projekt_};
}

void TSpatialSchreiber::Zeile(const std::string& Datei, const std::vector<std::string>& Felder,
                              const std::string& Geometrie) {
  dateien_.Zeile(Datei, Felder, Geometrie);
}

// A box whose minimum lies above its maximum is ignored, so it never widens an extent. Kept per
// unit until Uebernimm.
void TSpatialSchreiber::Ausdehnung(const std::string& Tabelle, double RMin, double HMin, double RMax, double HMax) {
  if (RMin > RMax || HMin > HMax) return;
  boxenEinheit_[Tabelle].Dazu({RMin, HMin, RMax, HMax});
}

// Commits the unit: pending lines, each set unit extent merged into the run extent, and the
// point-index inserts. Clearing boxenEinheit_ keeps a unit's extent from being merged twice.
void TSpatialSchreiber::Uebernimm() {
  dateien_.Uebernimm();
  for (auto& [t, b] : boxenEinheit_)
    if (b.gesetzt) boxen_[t].Dazu(b.b);
  boxenEinheit_.clear();
  gp_.Uebernimm();
  fp_.Uebernimm();
}

// The unit has gone through every target and is counted: its lines go into the data
// files. Until then a fault anywhere in the unit drops them, and only them.
void TSpatialSchreiber::EinheitGezaehlt() { Uebernimm(); }

// A unit without a structure writes nothing. The property table is reread for each unit, so
// eigenschaften_ follows the file at that moment.
void TSpatialSchreiber::SchreibeEinheit(const std::string& Einheit) {
  if (!stufen_.Struktur()) return;
  LeseEigenschaften();
  geo_.SRID = m_.GetSRID();
  m_.Protokolliere("*** Spatial ***");
  const TAusgabeQuelle q = Quelle();
  projekt_ = m_.E.SDOProjekt;
  // With SDOProjektGemNr, the PG of the first KG row that has one becomes the project; without
  // such a row, SDOProjekt stays.
  if (m_.E.SDOProjektGemNr)
    for (const TKGZeile& z : KGZeilen(q))
      if (z.PG) {
        projekt_ = Ganz(*z.PG);
        break;
      }
  m_.Protokolliere("analysiere Eigenschaftstabelle");
  // This check only logs. Symbols missing from the table still get written, with the value 0 in
  // NF_KF (see SchreibeNF).
  bool luecke = false;
  for (const TGSTSymbolZeile& z : GSTSymbolZeilen(q))
    if (z.Nutzung && z.GST && !eigenschaften_.count(z.Symbol.substr(0, 6))) luecke = true;
  if (luecke) m_.Protokolliere("Tabelle unvollständig!");
  SchreibeFlaechenUndGrenzen(q, Einheit);
  SchreibePunkte(q);
}

void TSpatialSchreiber::SchreibeKG(const TAusgabeQuelle& Q) {
  const TPolyArray& A = Q.S->KGPolygone;
  Ausdehnung("KG_KF", A.RechtsMin(), A.HochMin(), A.RechtsMax(), A.HochMax());
  for (const TKGZeile& z : KGZeilen(Q)) {
    const TPolyArrayPoly& p = A.Item(z.Polygon);
    if (z.MitNummer) {
      std::vector<std::string> f = {Ganz(z.KG)};
      for (auto& s : Basis()) f.push_back(s);
      Zeile("KG.TXT", f);
      f = {Ganz(z.Polygon + m_.IDs.KG_A_ID), Ganz(z.KG), Opt(z.Name), Opt(z.PG)};
      for (auto& s : Attribut(m_.E.SDOKennung)) f.push_back(s);
      Zeile("KG_ATT.TXT", f);
    }
    std::vector<std::string> f = {Ganz(z.Polygon + m_.IDs.KG_G_ID), Ganz(z.KG), FlaecheText(z.Flaeche)};
    for (auto& s : Attribut(p.GeomMod ? 'R' : m_.E.SDOKennung)) f.push_back(s);
    Zeile("KG_KF.TXT", f, geo_.Polygon(A, {z.Polygon}));
  }
  // Makes SchreibeSkripte write KG_UPDATE.SQL; it stays set until the next Oeffne.
  kgUpdate_ = true;
}

void TSpatialSchreiber::SchreibeGST(const TAusgabeQuelle& Q) {
  const TStruktur& S = *Q.S;
  const TPolyArray& A = S.GSTPolygone;
  // The three GST tables share the extent of the GST polygons.
  for (const char* t : {"GST_KF", "GST_TEXT", "GST_SYMBOL"})
    Ausdehnung(t, A.RechtsMin(), A.HochMin(), A.RechtsMax(), A.HochMax());
  for (const TGSTZeile& z : GSTZeilen(Q)) {
    const TPolyArrayPoly& p = A.Item(z.Polygon);
    std::vector<std::string> f = {Ganz(z.ID)};
    for (auto& s : Basis()) f.push_back(s);
    Zeile("GST.TXT", f);
    // A parcel whose number text was not recognised gets "MehrfachID" (UserFlag -2) or "KeinID" in
    // place of its number, and empty G, GFN and GFT.
    const bool erkannt = z.NummernText > 0;
    f = {Ganz(z.Polygon + m_.IDs.GF_A_ID), Ganz(z.ID), erkannt ? z.Nummer : (p.UserFlag == -2 ? "MehrfachID" : "KeinID"),
         Opt(z.KG), erkannt ? Opt(z.G) : "", erkannt ? Opt(z.GFN) : "", erkannt ? Opt(z.GFT) : ""};
    for (auto& s : Attribut(m_.E.SDOKennung)) f.push_back(s);
    Zeile("GST_ATT.TXT", f);
    // Written only with GDB data and at least one of GB or EZ present.
    if (z.GDBDaten && (z.GB || z.EZ)) Zeile("GST_EZ.TXT", {Ganz(z.Polygon + m_.IDs.GF_A_ID), Opt(z.GB), Opt(z.EZ), projekt_});
    f = {Ganz(z.Polygon + m_.IDs.GF_G_ID), Ganz(z.ID), FlaecheText(z.Flaeche)};
    for (auto& s : Attribut(p.GeomMod ? 'R' : m_.E.SDOKennung)) f.push_back(s);
    Zeile("GST_KF.TXT", f, geo_.Polygon(A, {z.Polygon}));
  }
  const int k = m_.E.KommaExp;
  // Text and symbol IDs count 1, 2, ... within this call, plus the GT_ID or GS_ID offset.
  std::int32_t n = 0;
  for (const TGSTTextZeile& z : GSTTextZeilen(Q)) {
    // Alignment code for geo_.Text: 8 for "S", 4 for "U", otherwise 0.
    const std::int32_t ausrichtung = z.Typ == "S" ? 8 : z.Typ == "U" ? 4 : 0;
    Zeile("GST_TEXT.TXT",
          {Ganz(++n + m_.IDs.GT_ID), Opt(z.GST), z.Typ, m_.E.SDOVonDatum, m_.E.SDOBisDatum, projekt_,
           geo_.Zahl(z.Drehung, k), z.Text},
          geo_.Text(z.Rechts, z.Hoch, z.Drehung, Utf8ToAnsi(z.Text), ausrichtung));
  }
  n = 0;
  for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
    double faktor = 1.0;
    std::string zeichen;
    // Fills zeichen from the symbol name; the factor is not used here.
    SymbolZeichen(z.Symbol, faktor, zeichen);
    Zeile("GST_SYMBOL.TXT",
          {Ganz(++n + m_.IDs.GS_ID), Opt(z.GST), z.Symbol, z.Layer, m_.E.SDOVonDatum, m_.E.SDOBisDatum, projekt_,
           geo_.Zahl(z.Drehung, k), zeichen},
          geo_.OrientierterPunkt(z.Rechts, z.Hoch, z.Drehung));
  }
}

// Rows with a symbol take the property value under the first six characters of the symbol name, or
// 0 when the table lacks it. Rows without a symbol get five empty fields so that the columns stay
// aligned.
void TSpatialSchreiber::SchreibeNF(const TAusgabeQuelle& Q) {
  const TPolyArray& A = Q.S->NFPolygone;
  Ausdehnung("NF_KF", A.RechtsMin(), A.HochMin(), A.RechtsMax(), A.HochMax());
  for (const TNFZeile& z : NFZeilen(Q)) {
    const TPolyArrayPoly& p = A.Item(z.Polygon);
    std::vector<std::string> f = {Ganz(z.Polygon + m_.IDs.NF_ID)};
    if (z.Symbol > 0) {
      const auto e = eigenschaften_.find(z.SymbolName.substr(0, 6));
      f.insert(f.end(), {Opt(z.GST), Opt(z.NutzungsArt), Opt(z.NutzAb), Ganz(e == eigenschaften_.end() ? 0 : e->second),
                         FlaecheText(z.Flaeche)});
    } else {
      f.insert(f.end(), {"", "", "", "", ""});
    }
    for (auto& s : Attribut(p.GeomMod ? 'R' : m_.E.SDOKennung)) f.push_back(s);
    Zeile("NF_KF.TXT", f, geo_.Polygon(A, {z.Polygon}));
  }
}

void TSpatialSchreiber::SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) {
  for (const TNAZeile& z : NAZeilen(Q, Einheit)) {
    // A negative area is written as an empty field.
    std::vector<std::string> f = {Ganz(z.ID),      Opt(z.GST), Opt(z.Benuetzungsart), Opt(z.Nutzung),
                                  Opt(z.Flaechenindikator), z.Flaeche >= 0 ? Ganz(z.Flaeche) : "", Opt(z.EMZ)};
    for (auto& s : Attribut(m_.E.SDOKennung)) f.push_back(s);
    Zeile("NA.TXT", f);
  }
}

void TSpatialSchreiber::SchreibeSG(const TAusgabeQuelle& Q) {
  const TPolyArray& K = Q.S->KGPolygone;
  // These three tables take the extent of the KG polygons, not one of their own.
  for (const char* t : {"SG_KL", "PKT_KP", "FP_KP"}) Ausdehnung(t, K.RechtsMin(), K.HochMin(), K.RechtsMax(), K.HochMax());
  for (const TSGZeile& z : SGZeilen(Q))
    Zeile("SG_KL.TXT",
          {Ganz(z.Linie + m_.IDs.SG_ID), Opt(z.GST), m_.E.SDOVonDatum, m_.E.SDOBisDatum, m_.E.SDOVonAZ, m_.E.SDOBisAZ,
           projekt_},
          geo_.Linie(Q.S->SGLinien, z.Linie));
}

// Grid points are written only with SDOPkt, and each at most once per run. The key is
// "Hoch-Rechts" with two decimals: 5200000.123 and 100.5 give "5200000.12-100.50". When Einfuegen
// returns false the point is skipped.
void TSpatialSchreiber::SchreibePunkte(const TAusgabeQuelle& Q) {
  const char kennung = m_.E.SDOKennung;
  if (m_.E.SDOPkt) {
    m_.Protokolliere("exportiere Punkte");
    for (const TGPZeile& z : GPZeilen(Q)) {
      if (!gp_.Einfuegen(FloatToStrKomma(z.Hoch, 2, '.') + "-" + FloatToStrKomma(z.Rechts, 2, '.'))) continue;
      const std::string id = Ganz(z.Punkt + m_.IDs.PK_ID);
      std::vector<std::string> f = {id};
      for (auto& s : Basis()) f.push_back(s);
      Zeile("PKT.TXT", f);
      f = {Ganz(z.Punkt + m_.IDs.PK_A_ID), id, z.Typ, z.Subtyp, z.Nummer, z.GFN};
      for (auto& s : Attribut(kennung)) f.push_back(s);
      Zeile("PKT_ATT.TXT", f);
      f = {Ganz(z.Punkt + m_.IDs.PK_G_ID), id};
      for (auto& s : Attribut(kennung)) f.push_back(s);
      Zeile("PKT_KP.TXT", f, geo_.OrientierterPunkt(z.Rechts, z.Hoch, 0));
    }
  }
  // Fixed points are always exported, deduplicated by their key through fp_.
  m_.Protokolliere("exportiere Festpunkte");
  for (const TFPZeile& z : FPZeilen(Q)) {
    if (!fp_.Einfuegen(z.Schluessel)) continue;
    const std::string id = Ganz(z.Festpunkt + m_.IDs.FP_ID);
    std::vector<std::string> f = {id};
    for (auto& s : Basis()) f.push_back(s);
    Zeile("FP.TXT", f);
    // The height comes as text with "."; the file writes every number with its own
    // decimal character.
    std::string hoehe = z.Hoehe;
    for (char& c : hoehe)
      if (c == '.') c = m_.E.SDODezTenner;
    f = {Ganz(z.Festpunkt + m_.IDs.FP_A_ID), id, z.Typ, z.Subtyp, z.Nummer, Ganz(z.KG), z.KZ, hoehe};
    for (auto& s : Attribut(kennung)) f.push_back(s);
    Zeile("FP_ATT.TXT", f);
    f = {Ganz(z.Festpunkt + m_.IDs.FP_G_ID), id};
    for (auto& s : Attribut(kennung)) f.push_back(s);
    Zeile("FP_KP.TXT", f, geo_.OrientierterPunkt(z.Rechts, z.Hoch, 0));
  }
}

// Needs the run-wide data in Q.Lauf; without it nothing is written.
void TSpatialSchreiber::SchreibePG(const TAusgabeQuelle& Q) {
  if (!Q.Lauf) return;
  const TPolyArray& A = Q.Lauf->PGPolygone;
  Ausdehnung("PG_KF", A.RechtsMin(), A.HochMin(), A.RechtsMax(), A.HochMax());
  std::set<std::int32_t> geschrieben;
  for (const TPGZeile& z : PGZeilen(Q, false)) {
    // The first polygon's index forms both the attribute and the geometry ID of the row.
    const std::int32_t erster = z.Polygone.front();
    // With SDOProjektGemNr the project is reset for each row, so it ends as the value of the last
    // row.
    if (m_.E.SDOProjektGemNr) projekt_ = z.PG ? Ganz(*z.PG) : m_.E.SDOProjekt;
    // PG.TXT and PG_ATT.TXT get one line per PG number of 1 or more; the set skips repeats. Every
    // row still gets its geometry line.
    if (z.PG && *z.PG >= 1 && geschrieben.insert(*z.PG).second) {
      std::vector<std::string> f = {Ganz(*z.PG)};
      for (auto& s : Basis()) f.push_back(s);
      Zeile("PG.TXT", f);
      f = {Ganz(erster + m_.IDs.PG_A_ID), Ganz(*z.PG), Opt(z.Name)};
      for (auto& s : Attribut(m_.E.SDOKennung)) f.push_back(s);
      Zeile("PG_ATT.TXT", f);
    }
    std::vector<std::string> f = {Ganz(erster + m_.IDs.PG_G_ID), z.PG && *z.PG >= 1 ? Ganz(*z.PG) : "",
                                  FlaecheText(z.Flaeche)};
    for (auto& s : Attribut(m_.E.SDOKennung)) f.push_back(s);
    Zeile("PG_KF.TXT", f, geo_.Polygon(A, z.Polygone));
  }
}

// projekt_ is "-1" for owner lines and keeps that value after this call. Owner IDs count from 1
// plus EIG_ID.
void TSpatialSchreiber::SchreibeEigentuemer(const TAusgabeQuelle& Q) {
  projekt_ = "-1";
  std::int32_t n = 0;
  for (const TEigentuemerZeile& z : EigentuemerZeilen(Q)) {
    const std::string id = Ganz(++n + m_.IDs.EIG_ID);
    Zeile("EZ_EIG.TXT", OracleEigentuemerFelder(z, id, Attribut(m_.E.SDOKennung)));
    Zeile("EZ_EIG_EZ.TXT", EigentuemerEZFelder(z, id, projekt_));
  }
}

// The data files are closed first. Then each set run extent gets its _DIM.SQL, overwriting any
// earlier script.
void TSpatialSchreiber::SchreibeDateien() {
  dateien_.Schliesse();
  // The extent of each table, widened by what an earlier run stored in the script.
  const std::string toleranz = "0.000100";
  // Tables that never received a valid extent get no script.
  for (auto& [t, box] : boxen_) {
    if (!box.gesetzt) continue;
    TXYBounds b = box.b;
    const std::string skript = ordner_ + t + "_DIM.SQL";
    if (DateiExistiert(skript)) {
      std::istringstream s(LeseDatei(skript));
      std::vector<double> alt;
      // The first four "Rem " lines hold, in the order written below, RMin, RMax, HMin, HMax;
      // reading stops after four.
      for (std::string z; std::getline(s, z) && alt.size() < 4;)
        if (z.rfind("Rem ", 0) == 0) alt.push_back(std::atof(z.c_str() + 4));
      // The stored values carry the margin already; it is applied once on writing.
      if (alt.size() == 4) {
        // The stored margin of 1 is taken off before merging. A stored "Rem 99" counts as 100, and
        // a new minimum of 120 gives 100, written again as 99, so the margin never grows.
        b.RechtsMin = std::min(b.RechtsMin, alt[0] + 1);
        b.RechtsMax = std::max(b.RechtsMax, alt[1] - 1);
        b.HochMin = std::min(b.HochMin, alt[2] + 1);
        b.HochMax = std::max(b.HochMax, alt[3] - 1);
      }
    }
    // A margin of one unit on each side, rounded: RMin 100.4 becomes 99.4 and is written as "99".
    const std::string x0 = Einheit(b.RechtsMin - 1), x1 = Einheit(b.RechtsMax + 1), y0 = Einheit(b.HochMin - 1),
                      y1 = Einheit(b.HochMax + 1);
    std::string inhalt = "Rem " + x0 + "\r\nRem " + x1 + "\r\nRem " + y0 + "\r\nRem " + y1 + "\r\n";
    // Argument order is table, column, SRID, x range and tolerance, then y range and tolerance.
    inhalt += "execute " + m_.E.SpatialUpdateMetadataProc + "('" + t + "','SDOGEOMETRY'," + Ganz(geo_.SRID) + "," + x0 +
              "," + x1 + ",'" + toleranz + "'," + y0 + "," + y1 + ",'" + toleranz + "')\r\ncommit;\r\nexit;\r\n";
    SchreibeDateiSicher(skript, Utf8ToAnsi(inhalt));
  }
}

// Every regular file in the template folder is copied into the output folder, overwriting files of
// the same name.
void TSpatialSchreiber::SchreibeSkripte() {
  const std::string vorlagen = m_.ExePfad + "Spatial/ControlFiles/";
  for (const auto& e : fs::directory_iterator(vorlagen)) {
    if (!e.is_regular_file()) continue;
    SchreibeDateiSicher(ordner_ + e.path().filename().string(), LeseDatei(e.path().string()));
  }
  // Builds SQL that fills projekt in t and t_att where it is 0 or null, taken from the t_kf rows
  // with the same key. With Kennung, only kf rows whose Kennung is not 'R' count for the exists
  // test. For "kg", the key is kg.id for the main table and kg_att.kg for the attribute table.
  auto update = [&](const std::string& t, bool Kennung) {
    const std::string k = Kennung ? " and Kennung <> 'R'" : "";
    std::string s;
    for (const std::string& ziel : {t, t + "_att"}) {
      const std::string schluessel = ziel == t ? t + ".id" : ziel + "." + t;
      s += "update " + ziel + " set " + ziel + ".projekt = \r\n";
      s += "(select distinct projekt from " + t + "_kf where " + t + "_kf." + t + " = " + schluessel + ")\r\n";
      s += "where (" + ziel + ".projekt = 0 or " + ziel + ".projekt is null) and exists\r\n";
      s += "(select " + t + "_kf." + t + " from " + t + "_kf where " + t + "_kf." + t + " = " + schluessel + k + ");\r\n";
    }
    return s + "commit;\r\nexit;\r\n";
  };
  // Only when KG rows were written in this run; PG_UPDATE.SQL is always written.
  if (kgUpdate_) SchreibeDateiSicher(ordner_ + "KG_UPDATE.SQL", update("kg", true));
  SchreibeDateiSicher(ordner_ + "PG_UPDATE.SQL", update("pg", false));

  const TEinstellungen& E = m_.E;
  // The service is appended as "@service" only when one is set.
  const std::string dienst = E.SDOService.empty() ? "" : "@" + E.SDOService;
  // The connection holds only a reference to the environment variable, never the password.
  const std::string batVerbindung = E.SDOUser + "/%PARZELLA_SDO_PSWD%" + dienst;
  const std::string shVerbindung = E.SDOUser + "/\"$PARZELLA_SDO_PSWD\"" + dienst;
  std::string bat = "@echo off\r\nif not defined PARZELLA_SDO_PSWD set /p PARZELLA_SDO_PSWD=Kennwort fuer " + E.SDOUser +
                    ": \r\n";
  std::string sh = "#!/bin/sh\n# SQL*Loader und SQL*Plus; das Kennwort kommt aus PARZELLA_SDO_PSWD.\nset -e\n"
                   "cd \"$(dirname \"$0\")\"\nif [ -z \"${PARZELLA_SDO_PSWD+x}\" ]; then\n  printf 'Kennwort: '\n"
                   "  stty -echo 2>/dev/null || true\n  read -r PARZELLA_SDO_PSWD\n  stty echo 2>/dev/null || true\n"
                   "  echo\nfi\n";
  // The last four characters (the extension) are cut off. "PG_ATT.TXT" gives "Control=LPG_ATT.con
  // log=LPG_ATT.log bad=LPG_ATT.bad". Direct path is used only when both the caller and SDODirekt
  // ask for it, and owner files allow 200000 errors.
  auto laden = [&](const std::string& Datei, bool Direkt, bool Fehler) {
    const std::string n = Datei.substr(0, Datei.size() - 4);
    const std::string rest = std::string(Direkt && E.SDODirekt ? " Direct=True" : "") + " Control=L" + n +
                             ".con log=L" + n + ".log bad=L" + n + ".bad" + (Fehler ? " Errors=200000" : "");
    bat += E.SQLLdr + " UserID=" + batVerbindung + rest + "\r\n";
    sh += Sh(E.SQLLdr) + " UserID=" + shVerbindung + rest + "\n";
  };
  auto dim = [&](const std::string& t) {
    bat += E.SQLPlus + " " + batVerbindung + " @" + t + "_DIM.SQL\r\n";
    sh += Sh(E.SQLPlus) + " " + shVerbindung + " @" + t + "_DIM.SQL\n";
  };
  // For each table: main, attribute, geometry, then its metadata script, so that the script runs
  // after the geometry load.
  for (const char* t : {"PG", "KG", "GST"}) {
    laden(std::string(t) + ".TXT", true, false);
    laden(std::string(t) + "_ATT.TXT", true, false);
    laden(std::string(t) + "_KF.TXT", false, false);
    dim(std::string(t) + "_KF");
  }
  for (const char* t : {"GST_TEXT", "GST_SYMBOL", "SG_KL", "NF_KF"}) {
    laden(std::string(t) + ".TXT", false, false);
    dim(t);
  }
  laden("FP.TXT", true, false);
  laden("FP_ATT.TXT", true, false);
  laden("FP_KP.TXT", false, false);
  dim("FP_KP");
  // These conditions match the files SchliesseLauf provides, so every load line has a file.
  if (m_.Grundstuecksdaten) {
    laden("NA.TXT", false, false);
    laden("GST_EZ.TXT", false, false);
  }
  if (m_.Eigentuemerdaten) {
    laden("EZ_EIG.TXT", false, true);
    laden("EZ_EIG_EZ.TXT", false, true);
  }
  if (E.SDOPkt) {
    laden("PKT.TXT", true, false);
    laden("PKT_ATT.TXT", true, false);
    laden("PKT_KP.TXT", false, false);
    dim("PKT_KP");
  }
  // LOAD.BAT is written as ANSI, load.sh as the UTF-8 text built here.
  SchreibeDateiSicher(ordner_ + "LOAD.BAT", Utf8ToAnsi(bat));
  m_.MasterLoadZeilen(ordner_, bat);
  SchreibeDateiSicher(ordner_ + "load.sh", sh);
  std::error_code ec;
  // Adds execute bits; a failure is ignored through ec.
  fs::permissions(ordner_ + "load.sh", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
}

// Order matters. Pending lines are committed first, then the run-wide PG and owner rows are
// written and committed. Only then are the files closed and the scripts built from the extents.
void TSpatialSchreiber::SchliesseLauf() {
  if (!offen_) return;
  Uebernimm();
  LeseEigenschaften();
  m_.Protokolliere("*** Spatial ***");
  const TAusgabeQuelle q = Quelle();
  SchreibePGUndEigentuemer(q);
  // Without this commit the PG and owner lines would still be pending when SchreibeDateien closes
  // the files.
  Uebernimm();
  // Every file the script loads exists, if empty, so that no load fails on a missing one.
  for (const char* d : {"PG.TXT", "PG_ATT.TXT", "PG_KF.TXT", "KG.TXT", "KG_ATT.TXT", "KG_KF.TXT", "GST.TXT",
                        "GST_ATT.TXT", "GST_KF.TXT", "GST_TEXT.TXT", "GST_SYMBOL.TXT", "SG_KL.TXT", "NF_KF.TXT",
                        "FP.TXT", "FP_ATT.TXT", "FP_KP.TXT"})
    dateien_.Vorsehen(d);
  if (m_.Grundstuecksdaten)
    for (const char* d : {"NA.TXT", "GST_EZ.TXT"}) dateien_.Vorsehen(d);
  if (m_.Eigentuemerdaten)
    for (const char* d : {"EZ_EIG.TXT", "EZ_EIG_EZ.TXT"}) dateien_.Vorsehen(d);
  if (m_.E.SDOPkt)
    for (const char* d : {"PKT.TXT", "PKT_ATT.TXT", "PKT_KP.TXT"}) dateien_.Vorsehen(d);
  // The extents are complete only here, after the last commit.
  SchreibeDateien();
  gp_.Schreibe();
  fp_.Schreibe();
  m_.Protokolliere("erzeuge load script");
  SchreibeSkripte();
  // A second call returns at once.
  offen_ = false;
}

// Drops only the failed unit's lines, extents and index inserts; the run extents and committed
// lines stay.
void TSpatialSchreiber::Abbruch() {
  dateien_.Verwirf();
  boxenEinheit_.clear();
  gp_.Zurueck();
  fp_.Zurueck();
}

}  // namespace parzella
