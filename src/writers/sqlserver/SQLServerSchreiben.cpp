/*
 * Writes the SQL Server output of a run as "|"-separated data files for bcp, with each geometry
 * appended as hex from the TStrukturToSQL writers. Oeffne must come first: it sets the ISO dates,
 * checks the templates, optionally clears old output, loads the point indexes and sets offen_.
 * Each unit's lines wait in dateien_ until EinheitGezaehlt commits them or Abbruch drops them.
 * SchliesseLauf writes the PG and owner rows, gives every table in Tabellen a file, writes the
 * index files, copies the format files and builds LOAD.BAT and load.sh with one bcp call per
 * table. No extents or metadata scripts are kept.
 */
#include "writers/sqlserver/SQLServerSchreiben.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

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
#include "writers/sqlserver/SQLWriterStruktur.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

// Removed by LoescheAusgabe when output is replaced: the data files and the point-index files.
const char* const kAlteDateien[] = {
    "PG.TXT",       "PG_ATT.TXT",     "PG_KF.TXT",     "KG.TXT",         "KG_ATT.TXT",       "KG_KF.TXT",
    "GST.TXT",      "GST_ATT.TXT",    "GST_KF.TXT",    "GST_TEXT.TXT",   "GST_SYMBOL.TXT",   "NF_KF.TXT",
    "SG_KL.TXT",    "PKT.TXT",        "PKT_ATT.TXT",   "PKT_KP.TXT",     "FP.TXT",           "FP_ATT.TXT",
    "FP_KP.TXT",    "EL.TXT",         "EL_EIG_IMP.TXT", "EL_EIG_EL.TXT", "GST_EL.TXT",       "NUTZUNGSABSCHNITT.TXT",
    "fp_indx.dbf",  "fp_indx.mdx",    "gp_indx.dbf",   "gp_indx.mdx"};

std::string Ganz(std::int64_t w) { return std::to_string(w); }
std::string Opt(const std::optional<std::int32_t>& v) { return v ? Ganz(*v) : std::string(); }
std::string Opt(const std::optional<std::string>& v) { return v ? *v : std::string(); }

// The alignment code is 8 for "S" and 4 for "U" or "K2". For "B" whose source lies in 1 to
// NumItems, it is the source text's alignment read as a hex digit from 0 to 15. Otherwise it is 0.
// The result sets bit 16 and puts the code from bit 24 up: code 4 gives 65536 + 67108864 =
// 67174400.
std::int32_t TextFormat(const TGSTTextZeile& Z, const TStruktur& S) {
  std::int32_t code = 0;
  if (Z.Typ == "S") code = 8;
  else if (Z.Typ == "U" || Z.Typ == "K2") code = 4;
  else if (Z.Typ == "B" && Z.Quelle >= 1 && Z.Quelle <= S.Texte.NumItems()) {
    const char16_t a = S.Texte.Item(Z.Quelle).Ausrichtung;
    if (a >= u'0' && a <= u'9') code = a - u'0';
    else if (a >= u'A' && a <= u'F') code = a - u'A' + 10;
  }
  return static_cast<std::int32_t>((1u << 16) | (static_cast<std::uint32_t>(code) << 24));
}

}  // namespace

TSQLServerSchreiber::TSQLServerSchreiber(THauptModell& Modell, TTopologieStufen& Stufen) : TEbenenSchreiber(Modell, Stufen) {}

// Only the listed files are removed, and failures are ignored through ec.
void TSQLServerSchreiber::LoescheAusgabe(const std::string& Ordner) {
  const std::string o = MitTrenner(Ordner);
  std::error_code ec;
  for (const char* d : kAlteDateien) fs::remove(o + d, ec);
}

// Nineteen tables always, plus two for parcel data and two for owner data. SchreibeDateien and
// SchreibeSkripte share this list, so every bcp line has a file.
std::vector<std::string> TSQLServerSchreiber::Tabellen(bool Grundstuecke, bool Eigentuemer) {
  std::vector<std::string> t = {"PG",     "PG_ATT",     "PG_KF", "KG",     "KG_ATT", "KG_KF",  "GST",
                                "GST_ATT", "GST_KF",    "GST_TEXT", "GST_SYMBOL", "SG_KL", "NF_KF", "FP",
                                "FP_ATT", "FP_KP",      "PKT",   "PKT_ATT", "PKT_KP"};
  if (Grundstuecke) t.insert(t.end(), {"NUTZUNGSABSCHNITT", "GST_EL"});
  if (Eigentuemer) t.insert(t.end(), {"EL_EIG_IMP", "EL_EIG_EL"});
  return t;
}

void TSQLServerSchreiber::Oeffne() {
  ordner_ = MitTrenner(m_.SQLServerOrdner);
  dateien_.Beginne(ordner_);
  // The dates are stored in ISO form and go into every Basis and Attribut line.
  von_ = IsoDatum(m_.E.SQLServerVonDatum, "SQLServerVonDatum");
  bis_ = IsoDatum(m_.E.SQLServerBisDatum, "SQLServerBisDatum");
  const std::string vorlagen = m_.ExePfad + "SQLServer/ControlFiles/";
  if (!fs::is_directory(vorlagen))
    throw EDateiFehler("Der Ordner \"" + vorlagen + "\" befindet sich nicht im Programmordner!");
  // The folder must take files before the first community is worked on.
  { TSichereDatei probe(ordner_ + "LOAD.BAT"); }
  // Deletion comes after the template check and the probe write, so a failing open leaves the old
  // output.
  if (m_.E.SQLServerErsetzen) LoescheAusgabe(ordner_);
  gp_.Lade(ordner_ + "gp_indx.dbf");
  fp_.Lade(ordner_ + "fp_indx.dbf");
  offen_ = true;
}

// Fixed notation with Stellen decimals and "." whatever the locale. A result that is only zeros
// with a leading "-" loses the sign: -0.0001 with 2 decimals gives "-0.00", written "0.00".
std::string TSQLServerSchreiber::Zahl(double Wert, int Stellen) const {
  char puffer[64];
  const auto r = std::to_chars(puffer, puffer + sizeof puffer, Wert, std::chars_format::fixed, Stellen);
  std::string s(puffer, r.ptr);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

std::vector<std::string> TSQLServerSchreiber::Basis() const { return {von_, bis_, projekt_}; }

std::vector<std::string> TSQLServerSchreiber::Attribut(char Kennung) const {
  return {std::string(1, Kennung), von_, bis_, m_.E.SQLServerVonAZ, m_.E.SQLServerBisAZ, projekt_};
}

void TSQLServerSchreiber::Zeile(const std::string& Datei, const std::vector<std::string>& Felder) {
  dateien_.Zeile(Datei, Felder);
}

// Commits the pending lines and index inserts; this target keeps no extents.
void TSQLServerSchreiber::Uebernimm() {
  dateien_.Uebernimm();
  gp_.Uebernimm();
  fp_.Uebernimm();
}

// The unit has gone through every target and is counted: its lines go into the data
// files. Until then a fault anywhere in the unit drops them, and only them.
void TSQLServerSchreiber::EinheitGezaehlt() { Uebernimm(); }

// srid_ is set here for each unit, before any geometry writer in this unit reads it.
void TSQLServerSchreiber::SchreibeEinheit(const std::string& Einheit) {
  if (!stufen_.Struktur()) return;
  srid_ = m_.GetSRID();
  m_.Protokolliere("*** SQLServer ***");
  const TAusgabeQuelle q = Quelle();
  const std::vector<TKGZeile> kg = KGZeilen(q);
  // With SQLServerProjektGemNr, the first KG row that has a PG sets the project; otherwise
  // SQLServerProjekt stays.
  projekt_ = m_.E.SQLServerProjekt;
  if (m_.E.SQLServerProjektGemNr)
    for (const TKGZeile& z : kg)
      if (z.PG) {
        projekt_ = Ganz(*z.PG);
        break;
      }
  SchreibeFlaechenUndGrenzen(q, Einheit);
  SchreibePunkte(q);
}

// One writer serves all rows. WriteGeometry replaces its buffer, and GetBufAsHex appends that
// row's geometry as the last field.
void TSQLServerSchreiber::SchreibeKG(const TAusgabeQuelle& Q) {
  TStrukturToSQLPolygon g;
  g.SetSRID(srid_);
  g.SetBogenAufl(m_.E.SQLServerBogen);
  g.SetDoCollection(false);
  g.SetPolyArray(&Q.S->KGPolygone);
  for (const TKGZeile& z : KGZeilen(Q)) {
    const TPolyArrayPoly& p = Q.S->KGPolygone.Item(z.Polygon);
    if (z.MitNummer) {
      std::vector<std::string> f = {Ganz(z.KG)};
      for (auto& s : Basis()) f.push_back(s);
      Zeile("KG.TXT", f);
      f = {Ganz(z.Polygon + m_.IDs.KG_A_ID), Ganz(z.KG), Opt(z.Name), Opt(z.PG)};
      for (auto& s : Attribut(m_.E.SQLServerKennung)) f.push_back(s);
      Zeile("KG_ATT.TXT", f);
    }
    g.WriteGeometry(z.Polygon);
    std::vector<std::string> f = {Ganz(z.Polygon + m_.IDs.KG_G_ID), Ganz(z.KG), FlaecheText(z.Flaeche)};
    for (auto& s : Attribut(p.GeomMod ? 'R' : m_.E.SQLServerKennung)) f.push_back(s);
    f.push_back(g.GetBufAsHex());
    Zeile("KG_KF.TXT", f);
  }
}

void TSQLServerSchreiber::SchreibeGST(const TAusgabeQuelle& Q) {
  const TStruktur& S = *Q.S;
  TStrukturToSQLPolygon g;
  g.SetSRID(srid_);
  g.SetBogenAufl(m_.E.SQLServerBogen);
  g.SetDoCollection(false);
  g.SetPolyArray(&S.GSTPolygone);
  for (const TGSTZeile& z : GSTZeilen(Q)) {
    const TPolyArrayPoly& p = S.GSTPolygone.Item(z.Polygon);
    std::vector<std::string> f = {Ganz(z.ID)};
    for (auto& s : Basis()) f.push_back(s);
    Zeile("GST.TXT", f);
    // The geometry must be written into the buffer before the hex is read for GST_KF.TXT.
    g.WriteGeometry(z.Polygon);
    f = {Ganz(z.Polygon + m_.IDs.GF_G_ID), Ganz(z.ID), FlaecheText(z.Flaeche)};
    for (auto& s : Attribut(p.GeomMod ? 'R' : m_.E.SQLServerKennung)) f.push_back(s);
    f.push_back(g.GetBufAsHex());
    Zeile("GST_KF.TXT", f);
    const bool erkannt = z.NummernText > 0;
    // Unrecognised numbers become "MehrfachID" (UserFlag -2) or "KeinID", with G, GFN and GFT left
    // empty.
    const std::string nummer = erkannt ? z.Nummer : (p.UserFlag == -2 ? "MehrfachID" : "KeinID");
    f = {Ganz(z.Polygon + m_.IDs.GF_A_ID), Ganz(z.ID), nummer, Opt(z.KG),
         erkannt ? Opt(z.G) : "", erkannt ? Opt(z.GFN) : "", erkannt ? Opt(z.GFT) : ""};
    for (auto& s : Attribut(m_.E.SQLServerKennung)) f.push_back(s);
    Zeile("GST_ATT.TXT", f);
    if (z.GDBDaten && (z.GB || z.EZ))
      Zeile("GST_EL.TXT", {Ganz(z.Polygon + m_.IDs.GF_A_ID), Opt(z.GB), Opt(z.EZ), projekt_});
  }
  // One point writer serves texts and symbols; each WritePoint replaces the previous point before
  // the hex is read.
  TStrukturToSQLPoint pkt;
  pkt.SetSRID(srid_);
  const int k = m_.E.KommaExp;
  std::int32_t n = 0;
  for (const TGSTTextZeile& z : GSTTextZeilen(Q)) {
    pkt.WritePoint(0, 0, z.Hoch, z.Rechts);
    // The hex point is the last field here, while in GST_SYMBOL.TXT it comes before the symbol
    // character.
    Zeile("GST_TEXT.TXT", {Ganz(++n + m_.IDs.GT_ID), Opt(z.GST), z.Typ, von_, bis_, projekt_, Zahl(z.Drehung, k),
                           Ganz(TextFormat(z, S)), z.Text, pkt.GetBufAsHex()});
  }
  n = 0;
  for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
    double faktor = 1.0;
    std::string zeichen;
    SymbolZeichen(z.Symbol, faktor, zeichen);
    pkt.WritePoint(0, 0, z.Hoch, z.Rechts);
    Zeile("GST_SYMBOL.TXT", {Ganz(++n + m_.IDs.GS_ID), Opt(z.GST), z.Symbol, z.Layer, von_, bis_, projekt_,
                             Zahl(z.Drehung, k), pkt.GetBufAsHex(), zeichen});
  }
}

void TSQLServerSchreiber::SchreibeNF(const TAusgabeQuelle& Q) {
  TStrukturToSQLPolygon g;
  g.SetSRID(srid_);
  g.SetBogenAufl(m_.E.SQLServerBogen);
  g.SetDoCollection(false);
  g.SetPolyArray(&Q.S->NFPolygone);
  for (const TNFZeile& z : NFZeilen(Q)) {
    const TPolyArrayPoly& p = Q.S->NFPolygone.Item(z.Polygon);
    // The geometry goes into the buffer before the fields are assembled; the hex is appended last.
    g.WriteGeometry(z.Polygon);
    std::vector<std::string> f = {Ganz(z.Polygon + m_.IDs.NF_ID)};
    // The property value comes from the property table of the part areas, which this
    // target does not form: the column stays empty.
    if (z.Symbol > 0)
      f.insert(f.end(), {Opt(z.GST), Opt(z.NutzungsArt), Opt(z.NutzAb), "", FlaecheText(z.Flaeche)});
    else
      f.insert(f.end(), {"", "", "", "", ""});
    for (auto& s : Attribut(p.GeomMod ? 'R' : m_.E.SQLServerKennung)) f.push_back(s);
    f.push_back(g.GetBufAsHex());
    Zeile("NF_KF.TXT", f);
  }
}

void TSQLServerSchreiber::SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) {
  for (const TNAZeile& z : NAZeilen(Q, Einheit)) {
    std::vector<std::string> f = {Ganz(z.ID),      Opt(z.GST), Opt(z.Benuetzungsart), Opt(z.Nutzung),
                                  Opt(z.Flaechenindikator), z.Flaeche >= 0 ? Ganz(z.Flaeche) : "", Opt(z.EMZ)};
    for (auto& s : Attribut(m_.E.SQLServerKennung)) f.push_back(s);
    // Same fields as the parcel-use lines of the Spatial target, in a file named after the table.
    Zeile("NUTZUNGSABSCHNITT.TXT", f);
  }
}

// Boundary lines go through a polyline writer over the SG lines, one geometry per row.
void TSQLServerSchreiber::SchreibeSG(const TAusgabeQuelle& Q) {
  TStrukturToSQLPolyline g;
  g.SetSRID(srid_);
  g.SetBogenAufl(m_.E.SQLServerBogen);
  g.SetDoCollection(false);
  g.SetPolylineArray(&Q.S->SGLinien);
  for (const TSGZeile& z : SGZeilen(Q)) {
    g.WriteGeometry(z.Linie);
    Zeile("SG_KL.TXT", {Ganz(z.Linie + m_.IDs.SG_ID), Opt(z.GST), von_, bis_, m_.E.SQLServerVonAZ,
                        m_.E.SQLServerBisAZ, projekt_, g.GetBufAsHex()});
  }
}

// Points are always written here, with no setting to turn them off. Each goes out once per run
// under the key "Hoch_Rechts" with two decimals: 5200000.123 and 100.5 give "5200000.12_100.50".
void TSQLServerSchreiber::SchreibePunkte(const TAusgabeQuelle& Q) {
  TStrukturToSQLPoint pkt;
  pkt.SetSRID(srid_);
  const char kennung = m_.E.SQLServerKennung;
  m_.Protokolliere("exportiere Punkte");
  for (const TGPZeile& z : GPZeilen(Q)) {
    if (!gp_.Einfuegen(FloatToStrKomma(z.Hoch, 2, '.') + "_" + FloatToStrKomma(z.Rechts, 2, '.'))) continue;
    const std::string id = Ganz(z.Punkt + m_.IDs.PK_ID);
    std::vector<std::string> f = {id};
    for (auto& s : Basis()) f.push_back(s);
    Zeile("PKT.TXT", f);
    f = {Ganz(z.Punkt + m_.IDs.PK_A_ID), id, z.Typ, z.Subtyp, z.Nummer, z.GFN};
    for (auto& s : Attribut(kennung)) f.push_back(s);
    Zeile("PKT_ATT.TXT", f);
    pkt.WritePoint(0, 0, z.Hoch, z.Rechts);
    f = {Ganz(z.Punkt + m_.IDs.PK_G_ID), id};
    for (auto& s : Attribut(kennung)) f.push_back(s);
    f.push_back(pkt.GetBufAsHex());
    Zeile("PKT_KP.TXT", f);
  }
  m_.Protokolliere("exportiere Festpunkte");
  for (const TFPZeile& z : FPZeilen(Q)) {
    if (!fp_.Einfuegen(z.Schluessel)) continue;
    const std::string id = Ganz(z.Festpunkt + m_.IDs.FP_ID);
    std::vector<std::string> f = {id};
    for (auto& s : Basis()) f.push_back(s);
    Zeile("FP.TXT", f);
    // The height goes out as text, unchanged.
    f = {Ganz(z.Festpunkt + m_.IDs.FP_A_ID), id, z.Typ, z.Subtyp, z.Nummer, Ganz(z.KG), z.KZ, z.Hoehe};
    for (auto& s : Attribut(kennung)) f.push_back(s);
    Zeile("FP_ATT.TXT", f);
    pkt.WritePoint(0, 0, z.Hoch, z.Rechts);
    f = {Ganz(z.Festpunkt + m_.IDs.FP_G_ID), id};
    for (auto& s : Attribut(kennung)) f.push_back(s);
    f.push_back(pkt.GetBufAsHex());
    Zeile("FP_KP.TXT", f);
  }
}

// Needs Q.Lauf. Every polygon of a row goes into one geometry through WritePolygone, and PG and
// PG_ATT lines are written once per PG number of 1 or more.
void TSQLServerSchreiber::SchreibePG(const TAusgabeQuelle& Q) {
  if (!Q.Lauf) return;
  TStrukturToSQLPolygon g;
  g.SetSRID(srid_);
  g.SetBogenAufl(m_.E.SQLServerBogen);
  g.SetPolyArray(&Q.Lauf->PGPolygone);
  std::set<std::int32_t> geschrieben;
  for (const TPGZeile& z : PGZeilen(Q, false)) {
    const std::int32_t erster = z.Polygone.front();
    // With SQLServerProjektGemNr the project follows each row and keeps the last row's value.
    if (m_.E.SQLServerProjektGemNr) projekt_ = z.PG ? Ganz(*z.PG) : m_.E.SQLServerProjekt;
    if (z.PG && *z.PG >= 1 && geschrieben.insert(*z.PG).second) {
      std::vector<std::string> f = {Ganz(*z.PG)};
      for (auto& s : Basis()) f.push_back(s);
      Zeile("PG.TXT", f);
      f = {Ganz(erster + m_.IDs.PG_A_ID), Ganz(*z.PG), Opt(z.Name)};
      for (auto& s : Attribut(m_.E.SQLServerKennung)) f.push_back(s);
      Zeile("PG_ATT.TXT", f);
    }
    g.WritePolygone(z.Polygone);
    std::vector<std::string> f = {Ganz(erster + m_.IDs.PG_G_ID), z.PG && *z.PG >= 1 ? Ganz(*z.PG) : "",
                                  FlaecheText(z.Flaeche)};
    for (auto& s : Attribut(m_.E.SQLServerKennung)) f.push_back(s);
    f.push_back(g.GetBufAsHex());
    Zeile("PG_KF.TXT", f);
  }
}

// projekt_ is "-1" for owner lines and stays so afterwards; IDs count from 1 plus EIG_ID.
void TSQLServerSchreiber::SchreibeEigentuemer(const TAusgabeQuelle& Q) {
  projekt_ = "-1";
  std::int32_t n = 0;
  for (const TEigentuemerZeile& z : EigentuemerZeilen(Q)) {
    const std::string id = Ganz(++n + m_.IDs.EIG_ID);
    Zeile("EL_EIG_IMP.TXT", SQLServerEigentuemerFelder(z, id, Attribut(m_.E.SQLServerKennung)));
    Zeile("EL_EIG_EL.TXT", EigentuemerEZFelder(z, id, projekt_));
  }
}

void TSQLServerSchreiber::SchreibeDateien() {
  // The load script names every table; a table without rows gets an empty file, which
  // bcp loads as nothing instead of failing on a missing one.
  for (const std::string& t : Tabellen(m_.Grundstuecksdaten, m_.Eigentuemerdaten)) dateien_.Vorsehen(t + ".TXT");
  // Closing puts the committed lines into the data files; it comes after Vorsehen so the empty
  // files are created too.
  dateien_.Schliesse();
}

// Copies every regular file from the template folder, such as the format files named in the bcp
// lines, into the output folder.
void TSQLServerSchreiber::SchreibeSkripte() {
  const std::string vorlagen = m_.ExePfad + "SQLServer/ControlFiles/";
  for (const auto& e : fs::directory_iterator(vorlagen)) {
    if (!e.is_regular_file()) continue;
    SchreibeDateiSicher(ordner_ + e.path().filename().string(), LeseGanzeDatei(e.path().string()));
  }
  const TEinstellungen& E = m_.E;
  const std::vector<std::string> tabellen = Tabellen(m_.Grundstuecksdaten, m_.Eigentuemerdaten);
  // The password is no part of either script: it comes from the environment or is asked for.
  std::string bat = "@echo off\r\n";
  std::string sh = "#!/bin/sh\n# bcp fuer Linux; das Kennwort kommt aus PARZELLA_SQLSERVER_PSWD.\nset -e\ncd \"$(dirname \"$0\")\"\n";
  // Without a user name there is no prompt, and both scripts connect with -T instead.
  if (!E.SQLServerUser.empty()) {
    bat += "if not defined PARZELLA_SQLSERVER_PSWD set /p PARZELLA_SQLSERVER_PSWD=Kennwort fuer " + E.SQLServerUser +
           ": \r\n";
    sh += "if [ -z \"${PARZELLA_SQLSERVER_PSWD+x}\" ]; then\n  printf 'Kennwort fuer %s: ' " + Sh(E.SQLServerUser) +
          "\n  stty -echo 2>/dev/null || true\n  read -r PARZELLA_SQLSERVER_PSWD\n  stty echo 2>/dev/null || true\n  "
          "echo\nfi\n";
  }
  auto anmeldung = [&](bool Windows) {
    if (E.SQLServerUser.empty()) return std::string(" -T");
    return Windows ? " -U " + E.SQLServerUser + " -P \"%PARZELLA_SQLSERVER_PSWD%\""
                   : " -U " + Sh(E.SQLServerUser) + " -P \"$PARZELLA_SQLSERVER_PSWD\"";
  };
  // One bcp call per table in Tabellen order, with up to 200 errors, the table's format file and
  // error file, and constraint checks kept. The shell line quotes every configured value through
  // Sh.
  for (const std::string& t : tabellen) {
    const std::string ziel = " -S " + E.SQLServerServer + " -d " + E.SQLServerDatabase;
    bat += E.BCP + " " + E.SQLServerSchema + "." + t + " in " + t + ".txt" + " -m 200" + " -f " + t + ".fmt" +
           " -e " + t + ".bad" + " -R" + " -E" + " -h \"CHECK_CONSTRAINTS\"" + ziel + anmeldung(true) + "\r\n";
    sh += Sh(E.BCP) + " " + Sh(E.SQLServerSchema + "." + t) + " in '" + t + ".TXT'" + " -m 200" + " -f '" + t +
          ".fmt'" + " -e '" + t + ".bad'" + " -R" + " -E" + " -h \"CHECK_CONSTRAINTS\"" + " -S " +
          Sh(E.SQLServerServer) + " -d " + Sh(E.SQLServerDatabase) + anmeldung(false) + "\n";
  }
  // Only the Windows script waits at the end.
  bat += "PAUSE\r\n";
  // LOAD.BAT is written as ANSI, load.sh unconverted.
  SchreibeDateiSicher(ordner_ + "LOAD.BAT", Utf8ToAnsi(bat));
  m_.MasterLoadZeilen(ordner_, bat);
  SchreibeDateiSicher(ordner_ + "load.sh", sh);
  std::error_code ec;
  // Adds execute bits; a failure is ignored through ec.
  fs::permissions(ordner_ + "load.sh", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
}

// The pending unit is committed before the run-wide PG and owner rows. Those rows are committed
// before SchreibeDateien closes the files, and the scripts come last. A second call returns at
// once.
void TSQLServerSchreiber::SchliesseLauf() {
  if (!offen_) return;
  Uebernimm();
  m_.Protokolliere("*** SQLServer ***");
  const TAusgabeQuelle q = Quelle();
  SchreibePGUndEigentuemer(q);
  Uebernimm();
  SchreibeDateien();
  gp_.Schreibe();
  fp_.Schreibe();
  m_.Protokolliere("erzeuge load script");
  SchreibeSkripte();
  offen_ = false;
}

void TSQLServerSchreiber::Abbruch() {
  // The failed unit's lines go; the units before it stay for the end of the run.
  dateien_.Verwirf();
  gp_.Zurueck();
  fp_.Zurueck();
}

}  // namespace parzella
