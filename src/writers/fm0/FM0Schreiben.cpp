/*
 * Writes a community's topology into a Jet warehouse file through ADO, one table per layer (KG,
 * GST, GST_SYMBOL, GST_TEXT, NUTZ_FL, NUTZ_AB, SG, GP, FP, PG, EZ_Eigentümer). Each layer method
 * opens its table into the shared ebene_ with OeffneEbene, looks up its columns by name through
 * Spalte, then appends, fills and saves one row per row of the shared TAusgabeQuelle and closes
 * the table before the next layer opens. Oeffne checks the file or the template folder once per
 * run; SchreibeEinheit copies the template on first use, connects, finds the feature catalogue and
 * writes the unit's layers; Bestaetige commits and EinheitGezaehlt also closes. SchliesseLauf
 * writes the run-wide layers and ends the run. Every failure goes through Abbruch and then Fehler.
 */
#include "writers/fm0/FM0Schreiben.h"

#include <algorithm>
#include <filesystem>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "platform/jet/Ado.h"
#include "platform/jet/JetFormat.h"
#include "run/HauptModell.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"
#include "topology/TopologieStufen.h"
#include "writers/fm0/GMGeometrie.h"

namespace fs = std::filesystem;

namespace parzella {

using jet::EJetFehler;
using jet::EJetSchluesselFehler;
using jet::TAdoTabelle;
using jet::TAdoVerbindung;
using jet::TJetWert;

namespace {

// Names compare without regard to letter case, umlauts included ("Fläche", "FLÄCHE").
bool GleichOhneGross(const std::string& a, const std::string& b) {
  // The exact match is tried first, so only names that differ byte for byte pay for the two
  // conversions.
  return a == b || AnsiGross(Utf8ToAnsi(a)) == AnsiGross(Utf8ToAnsi(b));
}

// An absent value becomes the default TJetWert rather than zero or an empty text.
TJetWert Wert(const std::optional<std::int32_t>& v) { return v ? TJetWert(*v) : TJetWert(); }
TJetWert Wert(const std::optional<std::string>& v) { return v ? TJetWert(*v) : TJetWert(); }
// Empty texts are treated like absent values, so a column never receives an empty string from
// here.
TJetWert TextWennNichtLeer(const std::string& s) { return s.empty() ? TJetWert() : TJetWert(s); }

// The connection string of the warehouse file. The file name is quoted, so that no
// character of it reaches the other parts of the string.
std::string Verbindungstext(const std::string& Datei) {
  std::string q;
  // Each double quote is doubled inside the quoted value, e.g. the name a"b.mdb becomes
  // "a""b.mdb".
  for (char c : Datei) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + q + "\";Persist Security Info=False;Password=\"\";User ID=Admin";
}

// The alignment code of a text row: 8 the main number, 4 the sub-number and the
// underline mark, the other text's own code read as a hexadecimal digit, else 0.
std::uint8_t Ausrichtung(const TGSTTextZeile& Z, const TStruktur& S) {
  if (Z.Typ == "S") return 8;
  if (Z.Typ == "U" || Z.Typ == "K2") return 4;
  // Only "B" rows look at their source text, and only when Quelle lies in 1..NumItems; e.g. a
  // source text with alignment 'C' or 'c' gives 12, a character outside 0-9, A-F and a-f gives 0.
  if (Z.Typ == "B" && Z.Quelle >= 1 && Z.Quelle <= S.Texte.NumItems()) {
    const char16_t a = S.Texte.Item(Z.Quelle).Ausrichtung;
    if (a >= u'0' && a <= u'9') return static_cast<std::uint8_t>(a - u'0');
    if (a >= u'A' && a <= u'F') return static_cast<std::uint8_t>(a - u'A' + 10);
    if (a >= u'a' && a <= u'f') return static_cast<std::uint8_t>(a - u'a' + 10);
  }
  return 0;
}

}  // namespace

TFM0Schreiber::TFM0Schreiber(THauptModell& Modell, TTopologieStufen& Stufen)
    : TAccessSchreiber(Modell, Stufen, "FM0-Datei") {}

TFM0Schreiber::~TFM0Schreiber() {
  // Changes that no unit confirmed are not the file's.
  Abbruch();
}

void TFM0Schreiber::Oeffne() {
  // Drops whatever a previous run left uncommitted before the settings of this run are taken.
  Abbruch();
  offen_ = false;
  datei_ = m_.FM0Datei;
  // Taken for this run only: a run that stops before its first unit leaves nothing for
  // the next.
  vorlageKopieren_ = m_.FM0VorlageKopieren;
  m_.FM0VorlageKopieren = false;
  if (datei_.empty()) throw EDateiFehler("Es ist keine FM0-Datei angegeben (Name der FM0-Datei).");
  if (vorlageKopieren_) {
    // The template is copied when the first unit has told the coordinate system.
    if (!fs::is_directory(fs::u8path(m_.ExePfad + "FM0")))
      throw EDateiFehler("Der Ordner \"" + m_.ExePfad + "FM0\" befindet sich nicht im Programmordner!");
  } else {
    if (!fs::exists(fs::u8path(datei_))) throw EDateiFehler("Die FM0-Datei \"" + datei_ + "\" existiert nicht.");
    // A file that is no warehouse of this kind, locked or read-only stops the run before
    // any community is written.
    Verbinde();
    Schliesse();
  }
  // Set only after every check passed; SchreibeEinheit and SchliesseLauf do nothing while it is
  // false.
  offen_ = true;
}

void TFM0Schreiber::KopiereVorlage() {
  // Runs at most once per run: the flag is cleared only after the copy succeeded, so a copy that
  // throws is tried again on the next call.
  if (!vorlageKopieren_) return;
  // Must come first, because the template's name is chosen from UmbildungZiel.
  m_.SetUmbildungZiel();
  m_.KopiereVorlage(m_.ExePfad + AccessVorlage("FM0", m_.UmbildungZiel), datei_);
  vorlageKopieren_ = false;
}

void TFM0Schreiber::Verbinde() {
  // An open connection is reused, so calling this once per unit reconnects only after Schliesse or
  // Abbruch.
  if (verbindung_ && verbindung_->Offen()) return;
  // ebeneName_ names the table being opened while it is opened and is cleared once all succeed, so
  // a failure leaves the table's name set when the error reaches Fehler.
  ebeneName_.clear();
  try {
    verbindung_ = std::make_unique<TAdoVerbindung>();
    verbindung_->Name = "FM0Connection";
    verbindung_->Oeffne(Verbindungstext(datei_));
    ebene_ = std::make_unique<TAdoTabelle>(*verbindung_);
    punktindex_ = std::make_unique<TAdoTabelle>(*verbindung_);
    katalog_ = std::make_unique<TAdoTabelle>(*verbindung_);
    // The feature catalogue is the table GAliasTable names for "INGRFeatures".
    ebeneName_ = "GAliasTable";
    katalog_->TabellenName = "GAliasTable";
    katalog_->Oeffne();
    const int typ = katalog_->FindeFeld("TableType"), name = katalog_->FindeFeld("TableName");
    if (typ < 0 || name < 0) throw EJetFehler("die Spalten TableType und TableName fehlen");
    std::string katalog;
    // The first row whose TableType is "INGRFeatures" decides; later rows of that type are not
    // read.
    for (katalog_->Erste(); !katalog_->Ende(); katalog_->Naechste())
      if (katalog_->Feld(typ).AlsText() == "INGRFeatures") {
        katalog = katalog_->Feld(name).AlsText();
        break;
      }
    katalog_->Schliesse();
    if (katalog.empty()) throw EJetFehler("keine Zeile mit TableType \"INGRFeatures\"");
    ebeneName_ = katalog;
    katalog_->TabellenName = katalog;
    katalog_->Oeffne();
    ebeneName_.clear();
  } catch (const std::exception& e) {
    // A half-built connection is dropped before the error is reported.
    Abbruch();
    Fehler(e);
  }
}

void TFM0Schreiber::Bestaetige() {
  // Without an open connection there is nothing to commit.
  if (!verbindung_ || !verbindung_->Offen()) return;
  try {
    verbindung_->Sichere();
    // Cleared only after the commit succeeded, so a failed commit can still name the unit.
    offeneEinheit_.clear();
  } catch (const std::exception& e) {
    // The unit before was counted as written: say that it is not in the file.
    const std::string einheit = offeneEinheit_;
    Abbruch();
    ebeneName_.clear();
    Fehler(EFehler("die Einheit " + einheit + " konnte nicht gesichert werden und fehlt in der Datei: " + e.what()));
  }
}

void TFM0Schreiber::EinheitGezaehlt() {
  // Committed and closed: between units the file is complete and free.
  Bestaetige();
  Schliesse();
}

void TFM0Schreiber::Abbruch() {
  offeneEinheit_.clear();
  TAccessSchreiber::Abbruch();
}

// ---------------------------------------------------------------------------------

int TFM0Schreiber::SpaltenIndex(const std::string& Name) {
  std::string name = Name;
  // For "Geometry" the column name comes from the catalogue row whose FeatureName, or Name when
  // looking up FeatureName throws, equals the current table, taking its PrimaryGeometryFieldName;
  // without such a row name stays empty.
  if (name == "Geometry") {
    name.clear();
    const std::string tabelle = ebene_->TabellenName;
    auto suche = [&](const char* Spalte) {
      const int s = katalog_->FindeFeld(Spalte), g = katalog_->FindeFeld("PrimaryGeometryFieldName");
      if (s < 0 || g < 0) throw EJetFehler(std::string("Spalte ") + Spalte + " fehlt");
      for (katalog_->Erste(); !katalog_->Ende(); katalog_->Naechste())
        if (GleichOhneGross(katalog_->Feld(s).AlsText(), tabelle)) return katalog_->Feld(g).AlsText();
      return std::string();
    };
    try {
      name = suche("FeatureName");
    } catch (const EJetFehler&) {
      name = suche("Name");
    }
  }
  const int n = ebene_->FeldAnzahl();
  for (int i = 0; i < n; ++i) {
    const std::string& f = ebene_->Feld(i).Name();
    if (!name.empty()) {
      if (GleichOhneGross(f, name)) return i;
    } else if (f.rfind("Geometry", 0) == 0 && !(f.size() >= 3 && f.compare(f.size() - 3, 3, "_sk") == 0)) {
      return i;
    }
  }
  // -1 when no column matches; callers use this to skip optional columns.
  return -1;
}

int TFM0Schreiber::Spalte(const std::string& Name) {
  const int i = SpaltenIndex(Name);
  // Required columns fail with the asked-for name, not the catalogue's geometry column name.
  if (i < 0) throw EJetFehler("Spalte \"" + Name + "\" fehlt");
  return i;
}

void TFM0Schreiber::Setze(int Spalte, const TJetWert& Wert) { ebene_->Feld(Spalte).Setze(Wert); }

void TFM0Schreiber::Speichere() {
  try {
    ebene_->Speichere();
  } catch (...) {
    // The pending row is discarded before the error goes on, so the table is not left in the
    // middle of an edit.
    ebene_->Verwerfe();
    throw;
  }
}

// ---------------------------------------------------------------------------------

void TFM0Schreiber::SchreibeEinheit(const std::string& Einheit) {
  // No run open or no structure built: the unit leaves the file untouched.
  if (!offen_ || !stufen_.Struktur()) return;
  // Rows of a unit before that the run did not confirm (a driver without
  // EinheitGezaehlt) are final now.
  Bestaetige();
  m_.Protokolliere("*** FM0 ***");
  KopiereVorlage();
  Verbinde();
  // Recorded before any row is written, so a later failed commit can say which unit is missing.
  offeneEinheit_ = Einheit;
  try {
    const TAusgabeQuelle q = Quelle();
    SchreibeFlaechenUndGrenzen(q, Einheit);
    m_.Protokolliere("exportiere Grenzpunkte");
    SchreibeGP(q);
    m_.Protokolliere("exportiere Festpunkte");
    SchreibeFP(q);
    // Only the tables are closed; the connection stays open with the unit uncommitted until
    // Bestaetige, EinheitGezaehlt or the next unit commits it.
    ebene_->Schliesse();
    punktindex_->Schliesse();
    ebeneName_.clear();
  } catch (const std::exception& e) {
    Abbruch();
    Fehler(e);
  }
}

void TFM0Schreiber::SchliesseLauf() {
  if (!offen_) return;
  Bestaetige();
  m_.Protokolliere("*** FM0 ***");
  KopiereVorlage();
  Verbinde();
  try {
    const TAusgabeQuelle q = Quelle();
    SchreibePGUndEigentuemer(q);
    ebene_->Schliesse();
    ebeneName_.clear();
  } catch (const std::exception& e) {
    Abbruch();
    // Cleared before Fehler as well as at the end, so the run counts as closed whether or not
    // Fehler returns.
    offen_ = false;
    Fehler(e);
  }
  Schliesse();
  offen_ = false;
}

// ---------------------------------------------------------------------------------
// The layers

void TFM0Schreiber::SchreibeKG(const TAusgabeQuelle& Q) {
  OeffneEbene("KG");
  const int id = Spalte("ID"), name = Spalte("Name"), pg = Spalte("PG"), fl = Spalte("Fläche"),
            geo = Spalte("Geometry");
  const TPolyArray& a = Q.S->KGPolygone;
  for (const TKGZeile& z : KGZeilen(Q)) {
    ebene_->Anhaengen();
    // The community's number, 100000 + its position without one.
    Setze(id, z.KG);
    // Name and PG are written only for communities with a number; the others keep those columns
    // empty.
    if (z.MitNummer) {
      Setze(name, Wert(z.Name));
      // PG is stored as the decimal text of the number.
      Setze(pg, z.PG ? TJetWert(std::to_string(*z.PG)) : TJetWert());
    }
    Setze(fl, FlaecheText(z.Flaeche));
    Setze(geo, GMFlaeche(a, z.Polygon));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeGST(const TAusgabeQuelle& Q) {
  OeffneEbene("GST");
  const int id = Spalte("ID"), kg = Spalte("KG"), nummer = Spalte("Nummer"), gb = Spalte("GB"), ez = Spalte("EZ"),
            g = Spalte("Grenzkataster"), gfn = Spalte("GFN"), gft = Spalte("GFT"), fl = Spalte("Fläche"),
            gstnr = Spalte("GstNr"), eznr = Spalte("EzNr"), geo = Spalte("Geometry");
  // Written only where the table has it.
  const int gdbFl = SpaltenIndex("GDB_Fläche");
  const TPolyArray& a = Q.S->GSTPolygone;
  for (const TGSTZeile& z : GSTZeilen(Q)) {
    ebene_->Anhaengen();
    Setze(id, z.ID);
    Setze(kg, Wert(z.KG));
    if (z.NummernText > 0) {
      Setze(nummer, z.Nummer);
      Setze(gstnr, z.GSTNR);
    }
    Setze(gb, Wert(z.GB));
    Setze(ez, Wert(z.EZ));
    Setze(g, Wert(z.G));
    Setze(gfn, Wert(z.GFN));
    Setze(gft, Wert(z.GFT));
    Setze(fl, FlaecheText(z.Flaeche));
    Setze(eznr, Wert(z.EZNR));
    // The register area needs the optional column, a numbered parcel and a value that is present
    // and not negative.
    if (gdbFl >= 0 && z.NummernText > 0 && z.GDBFlaeche && *z.GDBFlaeche >= 0) Setze(gdbFl, *z.GDBFlaeche);
    Setze(geo, GMFlaeche(a, z.Polygon));
    Speichere();
  }
  ebene_->Schliesse();
  // Opened only after GST is closed, because every layer reuses the one table object ebene_.
  SchreibeGSTSymbol(Q);
  SchreibeGSTText(Q);
}

void TFM0Schreiber::SchreibeGSTSymbol(const TAusgabeQuelle& Q) {
  OeffneEbene("GST_SYMBOL");
  const int id = Spalte("ID"), gst = Spalte("GST"), layer = Spalte("DKM_Layer"), symbol = Spalte("DKM_Symbol"),
            geo = Spalte("Geometry");
  const std::int32_t nutzung = Q.S->NutzungsSymbole.NumItems();
  for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
    ebene_->Anhaengen();
    // The land-use symbols first, the other symbols continuing their count.
    Setze(id, (z.Nutzung ? z.Quelle : nutzung + z.Quelle) + m_.IDs.GS_ID);
    Setze(gst, Wert(z.GST));
    Setze(layer, z.Layer);
    Setze(symbol, z.Symbol);
    Setze(geo, GMOrientierterPunkt(z.Rechts, z.Hoch, z.Drehung));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeGSTText(const TAusgabeQuelle& Q) {
  OeffneEbene("GST_TEXT");
  const int id = Spalte("ID"), gst = Spalte("GST"), typ = Spalte("DKM_Typ"), geo = Spalte("Geometry");
  std::int32_t n = 0;
  for (const TGSTTextZeile& z : GSTTextZeilen(Q)) {
    ebene_->Anhaengen();
    // IDs run GT_ID + 1, GT_ID + 2, … in the order the rows come, not by their source.
    Setze(id, ++n + m_.IDs.GT_ID);
    Setze(gst, Wert(z.GST));
    Setze(typ, z.Typ);
    Setze(geo, GMTextpunkt(z.Rechts, z.Hoch, z.Drehung, Ausrichtung(z, *Q.S), Utf8ToAnsi(z.Text)));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeNF(const TAusgabeQuelle& Q) {
  OeffneEbene("NUTZ_FL");
  const int id = Spalte("ID"), gst = Spalte("GST"), nutzAb = Spalte("NUTZ_AB"), art = Spalte("Nutzungsart"),
            statistik = Spalte("Statistik"), fl = Spalte("Fläche"), geo = Spalte("Geometry");
  const TPolyArray& a = Q.S->NFPolygone;
  for (const TNFZeile& z : NFZeilen(Q)) {
    ebene_->Anhaengen();
    Setze(id, z.Polygon + m_.IDs.NF_ID);
    Setze(gst, Wert(z.GST));
    // A missing or non-positive NutzAb leaves the column without a value.
    Setze(nutzAb, z.NutzAb && *z.NutzAb > 0 ? TJetWert(*z.NutzAb) : TJetWert());
    Setze(art, Wert(z.NutzungsArt));
    Setze(statistik, Wert(z.Statistik));
    Setze(fl, FlaecheText(z.Flaeche));
    Setze(geo, GMFlaeche(a, z.Polygon));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) {
  OeffneEbene("NUTZ_AB");
  const int id = Spalte("ID"), gst = Spalte("GST"), ben = Spalte("Ben_art"), nutzung = Spalte("Nutzung"),
            ind = Spalte("Fl_ind"), emz = Spalte("EMZ"), bkz = Spalte("BKZ"), fl = Spalte("Fläche");
  for (const TNAZeile& z : NAZeilen(Q, Einheit)) {
    ebene_->Anhaengen();
    Setze(id, z.ID);
    Setze(gst, Wert(z.GST));
    Setze(ben, Wert(z.Benuetzungsart));
    Setze(nutzung, Wert(z.Nutzung));
    Setze(ind, Wert(z.Flaechenindikator));
    Setze(emz, Wert(z.EMZ));
    Setze(bkz, z.BKZ ? TJetWert(*z.BKZ) : TJetWert());
    // Written as given, unlike the other layers' areas, which pass through FlaecheText.
    Setze(fl, z.Flaeche);
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeSG(const TAusgabeQuelle& Q) {
  OeffneEbene("SG");
  const int id = Spalte("ID"), gst = Spalte("GST"), geo = Spalte("Geometry");
  const TPolylineArray& l = Q.S->SGLinien;
  for (const TSGZeile& z : SGZeilen(Q)) {
    const TPolylineArrayLinie& li = l.Item(z.Linie);
    ebene_->Anhaengen();
    // The ID is the line's index plus SG_ID; the geometry covers the points from Anfang to Ende in
    // the shared point table.
    Setze(id, z.Linie + m_.IDs.SG_ID);
    Setze(gst, Wert(z.GST));
    Setze(geo, GMPolyline(*l.PunktArray(), l.PunktTab(), li.Anfang, li.Ende));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeGP(const TAusgabeQuelle& Q) {
  OeffneEbene("GP");
  const int id = Spalte("ID"), typ = Spalte("Typ"), subtyp = Spalte("Subtyp"), dkm1 = Spalte("DKM1"),
            dkm2 = Spalte("DKM2"), geo = Spalte("Geometry");
  for (const TGPZeile& z : GPZeilen(Q)) {
    // Points for which InPunktindex says no for GP_INDX get no row.
    if (!InPunktindex("GP_INDX", z.Schluessel)) continue;
    ebene_->Anhaengen();
    Setze(id, z.Punkt + m_.IDs.PK_ID);
    Setze(typ, z.Typ);
    Setze(subtyp, TextWennNichtLeer(z.Subtyp));
    Setze(dkm1, TextWennNichtLeer(z.Nummer));
    Setze(dkm2, TextWennNichtLeer(z.GFN));
    Setze(geo, GMPunkt(z.Rechts, z.Hoch));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeFP(const TAusgabeQuelle& Q) {
  OeffneEbene("FP");
  const int id = Spalte("ID"), typ = Spalte("Typ"), subtyp = Spalte("Subtyp"), dkm1 = Spalte("DKM1"),
            dkm2 = Spalte("DKM2"), geo = Spalte("Geometry");
  for (const TFPZeile& z : FPZeilen(Q)) {
    if (!InPunktindex("FP_INDX", z.Schluessel)) continue;
    const TFestpunkt& f = Q.S->Festpunkte.Item(z.Festpunkt);
    ebene_->Anhaengen();
    Setze(id, z.Festpunkt + m_.IDs.FP_ID);
    Setze(typ, z.Typ);
    // The subtype is written only when the fixed point has a name.
    Setze(subtyp, f.Name.Laenge > 0 ? TextWennNichtLeer(z.Subtyp) : TJetWert());
    Setze(dkm1, TextWennNichtLeer(z.Nummer));
    // The whole "*"-separated text, not split into its fields.
    Setze(dkm2, TextWennNichtLeer(f.Tag.Text()));
    Setze(geo, GMPunkt(z.Rechts, z.Hoch));
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibePG(const TAusgabeQuelle& Q) {
  // The group layer is run-wide: without a run source there is nothing to write.
  if (!Q.Lauf) return;
  OeffneEbene("PG");
  const int oestz = Spalte("ÖSTZ"), name = Spalte("Name"), fl = Spalte("Fläche"), geo = Spalte("Geometry");
  const TPolyArray& a = Q.Lauf->PGPolygone;
  for (const TPGZeile& z : PGZeilen(Q, true)) {
    // Groups without polygons get no row at all.
    if (z.Polygone.empty()) continue;
    ebene_->Anhaengen();
    Setze(oestz, Wert(z.PG));
    Setze(name, z.Name.value_or(""));
    // The group's total, which its first member holds.
    Setze(fl, FlaecheText(z.Flaeche));
    // One polygon is written as a plain area, several as one collection of areas.
    if (z.Polygone.size() == 1) {
      Setze(geo, GMFlaeche(a, z.Polygone.front()));
    } else {
      std::vector<TGMBlob> glieder;
      for (std::int32_t p : z.Polygone) glieder.push_back(GMFlaeche(a, p));
      Setze(geo, GMSammlung(glieder));
    }
    Speichere();
  }
  ebene_->Schliesse();
}

void TFM0Schreiber::SchreibeEigentuemer(const TAusgabeQuelle& Q) {
  // Without register data there are no owners to write.
  if (!Q.GDB) return;
  OeffneEbene("EZ_Eigentümer");
  const char* const namen[] = {"ID",     "GB",        "EZ",         "EzNr",         "LNR",
                               "Zähler", "Nenner",    "Name",       "Vorname",      "Adresse1",
                               "Adresse2", "Titel_vor", "Titel_nach", "Geburtsdatum", "ist_juristisch",
                               "Vertretung", "Registerart", "Registercode"};
  int s[18];
  // All 18 columns are looked up before any row, so a missing column fails with nothing appended.
  for (int i = 0; i < 18; ++i) s[i] = Spalte(namen[i]);
  // The key is the owner record's position: the records of line number "0000", which
  // are no owners, leave gaps.
  std::vector<std::int32_t> positionen;
  const auto& e = Q.GDB->Eigentuemer();
  for (std::int32_t k = 1; k <= e.NumItems(); ++k) {
    const std::string schluessel = e.Item(k).Schluessel.Text();
    // E.g. with three records where only the second has "0000" at offsets 10 to 13, positions
    // holds 1 and 3, and the rows get IDs EIG_ID + 1 and EIG_ID + 3; keys shorter than 14
    // characters always count as owners.
    if (!(schluessel.size() >= 14 && schluessel.compare(10, 4, "0000") == 0)) positionen.push_back(k);
  }
  const std::vector<TEigentuemerZeile> zeilen = EigentuemerZeilen(Q);
  // The k-th row takes the k-th kept position, so differing counts would pair rows with wrong IDs.
  if (zeilen.size() != positionen.size()) throw EFehler("Eigentümer: Anzahl der Zeilen stimmt nicht");
  for (std::size_t k = 0; k < zeilen.size(); ++k) {
    const TEigentuemerZeile& z = zeilen[k];
    ebene_->Anhaengen();
    Setze(s[0], positionen[k] + m_.IDs.EIG_ID);
    Setze(s[1], z.GB);
    Setze(s[2], z.EZ);
    Setze(s[3], z.EZNR);
    Setze(s[4], z.LNR);
    Setze(s[5], z.Zaehler);
    Setze(s[6], z.Nenner);
    // The 11 text fields fill columns s[7] to s[17] in the order of namen.
    int i = 7;
    for (const std::string* t : {&z.NAME, &z.VORNAME, &z.ADRESSE1, &z.ADRESSE2, &z.TITEL_VOR, &z.TITEL_NACH,
                                 &z.GEBURTSDATUM, &z.IST_JURISTISCH, &z.VERTRETUNG, &z.REGISTERART, &z.REGISTERCODE})
      Setze(s[i++], TextWennNichtLeer(*t));
    try {
      Speichere();
    } catch (const std::exception& f) {
      // Only the database's message.
      throw EFehler(f.what());
    }
  }
  ebene_->Schliesse();
}

}  // namespace parzella
