/*
 * Writes a community's layers into a geodatabase file over an ADO connection. Oeffne checks the
 * file name and, unless the template is to be copied first, connects once as a test.
 * SchreibeEinheit copies the template at the first unit, connects, and writes areas and
 * boundaries, then boundary points and fixed points, leaving the changes open until
 * EinheitGezaehlt. SchliesseLauf writes the run-wide political communities and owners, then
 * closes. Each layer writer opens its table and resolves columns, then for each row appends
 * values, writes the geometry through a TGDBGeomUpdate, saves, and adds the row's box to the
 * spatial index; after the table is closed, the layer bounds are set if a row was written.
 */
#include "writers/gdb/GDBSchreiben.h"

#include <filesystem>

#include "core/Fehler.h"
#include "core/FormatSettings.h"
#include "core/StringDatei.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "platform/jet/Ado.h"
#include "platform/jet/JetFormat.h"
#include "platform/jet/JetTypen.h"
#include "run/HauptModell.h"
#include "topology/CodeTabellen.h"
#include "topology/Struktur.h"
#include "topology/TopologieStufen.h"
#include "writers/gdb/GDBWriterStruktur.h"

namespace fs = std::filesystem;

namespace parzella {

using jet::EJetFehler;
using jet::EJetSchluesselFehler;
using jet::TAdoTabelle;
using jet::TAdoVerbindung;
using jet::TJetWert;

namespace {

// An empty optional becomes a null column value.
TJetWert Wert(const std::optional<std::int32_t>& v) { return v ? TJetWert(*v) : TJetWert(); }
TJetWert Wert(const std::optional<std::string>& v) { return v ? TJetWert(*v) : TJetWert(); }
// Empty text is stored as null, not as an empty string.
TJetWert TextWennNichtLeer(const std::string& s) { return s.empty() ? TJetWert() : TJetWert(s); }

// Whole square metres, as the columns of the polygon tables take the area.
TJetWert Flaeche(double f) { return TJetWert(StrToFloatKomma(FlaecheText(f), '.')); }

// The connection string of the geodatabase file. The file name is quoted, so that no
// character of it reaches the other parts of the string.
std::string Verbindungstext(const std::string& Datei) {
  // Each quote in the name is doubled, so a"b becomes a""b inside the quoted Data Source.
  std::string q;
  for (char c : Datei) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + q + "\";Persist Security Info=False;Password=\"\";User ID=Admin";
}

// Only fixed points with one of these six codes get KG, KZ and HOEHE in SchreibeFP.
bool BekannterFestpunkt(const std::string& Typ) {
  for (const char* t : {"FIG011", "FIG012", "FIG013", "FIG014", "FIG017", "FIG018"})
    if (Typ == t) return true;
  return false;
}

template <typename A>
bool HatBox(const A& Array) {
  // An array whose minimum lies above its maximum has no box; layers whose bounds come from
  // another array check this before using it.
  return Array.RechtsMin() <= Array.RechtsMax() && Array.HochMin() <= Array.HochMax();
}

}  // namespace

TGDBSchreiber::TGDBSchreiber(THauptModell& Modell, TTopologieStufen& Stufen)
    : TAccessSchreiber(Modell, Stufen, "Personal GeoDatabase") {}

TGDBSchreiber::~TGDBSchreiber() {
  // Changes that no step committed are not the file's.
  Abbruch();
}

void TGDBSchreiber::Oeffne() {
  // Anything left open from before is dropped, and offen_ stays false until a file name is known.
  Abbruch();
  offen_ = false;
  datei_ = m_.GDBDatei;
  if (datei_.empty())
    throw EDateiFehler("Es ist keine Personal GeoDatabase angegeben (Name der Personal GeoDatabase).");
  offen_ = true;
  // With a template to copy, the file may not exist yet, so neither existence nor connection is
  // checked here.
  if (m_.GDBVorlageKopieren) return;
  if (!fs::exists(fs::u8path(datei_)))
    throw EDateiFehler("Die Personal GeoDatabase \"" + datei_ + "\" existiert nicht (die Vorlage wird beim Start kopiert).");
  // A file that is no geodatabase of this kind, locked or read-only stops the run before
  // any community is written.
  offen_ = false;
  // offen_ is false while the test connection runs, so a failure that leaves this call keeps the
  // target closed.
  Verbinde();
  Schliesse();
  offen_ = true;
}

// The template of the run's coordinate system, which the first unit has told, replaces
// the file.
void TGDBSchreiber::KopiereVorlage() {
  // The flag is cleared after the copy, so only the first unit copies; SchliesseLauf calls this
  // too for a run without units. SetUmbildungZiel must come first, because the template name
  // depends on UmbildungZiel.
  if (!m_.GDBVorlageKopieren) return;
  m_.SetUmbildungZiel();
  m_.KopiereVorlage(m_.ExePfad + AccessVorlage("Shape", m_.UmbildungZiel), datei_);
  m_.GDBVorlageKopieren = false;
}

void TGDBSchreiber::Verbinde() {
  // An open connection is reused; a new one is built only after Schliesse or Abbruch.
  if (verbindung_ && verbindung_->Offen()) return;
  ebeneName_.clear();
  try {
    verbindung_ = std::make_unique<TAdoVerbindung>();
    verbindung_->Name = "GDBConnection";
    verbindung_->Oeffne(Verbindungstext(datei_));
    ebene_ = std::make_unique<TAdoTabelle>(*verbindung_);
    punktindex_ = std::make_unique<TAdoTabelle>(*verbindung_);
    katalog_ = std::make_unique<TAdoTabelle>(*verbindung_);
    // ebeneName_ names the table being worked on while an error can occur, and is cleared once
    // that step succeeds.
    ebeneName_ = "GDB_GeomColumns";
    katalog_->TabellenName = "GDB_GeomColumns";
    katalog_->Oeffne();
    // SpaltenIndex reads both columns of this catalogue to resolve "SHAPE".
    if (katalog_->FindeFeld("TableName") < 0 || katalog_->FindeFeld("FieldName") < 0)
      throw EJetFehler("die Spalten TableName und FieldName fehlen");
    ebeneName_.clear();
  } catch (const std::exception& e) {
    // The half-built objects are dropped before the error is passed on.
    Abbruch();
    Fehler(e);
  }
}

// ---------------------------------------------------------------------------------

int TGDBSchreiber::SpaltenIndex(const std::string& Name) {
  std::string name = Name;
  // "SHAPE" is looked up in the catalogue row whose TableName is the open layer. If there is no
  // such row, name stays empty and the loop below takes a column literally named SHAPE.
  if (name == "SHAPE") {
    name.clear();
    const int t = katalog_->FindeFeld("TableName"), f = katalog_->FindeFeld("FieldName");
    for (katalog_->Erste(); !katalog_->Ende(); katalog_->Naechste())
      if (katalog_->Feld(t).AlsText() == ebene_->TabellenName) {
        name = katalog_->Feld(f).AlsText();
        break;
      }
  }
  const int n = ebene_->FeldAnzahl();
  for (int i = 0; i < n; ++i) {
    const std::string& f = ebene_->Feld(i).Name();
    if (!name.empty() ? jet::GleicherName(f, name) : f == "SHAPE") return i;
  }
  return -1;
}

// A column the table lacks fails at its first use, naming the column.
int TGDBSchreiber::Spalte(const std::string& Name) {
  // Positions are 0 or more; a missing column gets a negative code. The first missing name makes
  // fehlend_ hold 1 entry and returns -2, which Setze maps back to entry 0, so the error names the
  // column only when a row sets it.
  const int i = SpaltenIndex(Name);
  if (i >= 0) return i;
  fehlend_.push_back(Name);
  return -static_cast<int>(fehlend_.size()) - 1;
}

void TGDBSchreiber::Setze(int Spalte, const TJetWert& Wert) {
  if (Spalte < 0) throw EJetFehler("die Spalte \"" + fehlend_.at(static_cast<std::size_t>(-Spalte - 2)) + "\" fehlt");
  ebene_->Feld(Spalte).Setze(Wert);
}

std::unique_ptr<TGDBGeomUpdate> TGDBSchreiber::NeuesUpdate() {
  // The update works on the current layer table, so it must be made after OeffneEbene.
  return std::make_unique<TGDBGeomUpdate>(*verbindung_, *ebene_);
}

// ---------------------------------------------------------------------------------

void TGDBSchreiber::SchreibeEinheit(const std::string& Einheit) {
  // Does nothing when Oeffne failed or no structure has been built.
  if (!offen_ || !stufen_.Struktur()) return;
  // A unit before that was not counted (it cannot happen in a run) is not the file's.
  Abbruch();
  m_.Protokolliere("*** ESRI Geodatabase ***");
  KopiereVorlage();
  Verbinde();
  try {
    // Areas and boundaries come first, then boundary points, then fixed points; the tables are
    // closed, but the connection stays open with the unit's changes pending.
    const TAusgabeQuelle q = Quelle();
    SchreibeFlaechenUndGrenzen(q, Einheit);
    m_.Protokolliere("exportiere Grenzpunkte");
    SchreibeGP(q);
    m_.Protokolliere("exportiere Festpunkte");
    SchreibeFP(q);
    ebene_->Schliesse();
    punktindex_->Schliesse();
    ebeneName_.clear();
  } catch (const std::exception& e) {
    Abbruch();
    Fehler(e);
  }
}

void TGDBSchreiber::EinheitGezaehlt() {
  // The unit has gone through every target: committed and closed, the community is on
  // the disk, complete, and the file is free between units.
  Schliesse();
}

void TGDBSchreiber::SchliesseLauf() {
  if (!offen_) return;
  // A unit still pending is dropped before the run-wide layers are written.
  Abbruch();
  m_.Protokolliere("*** ESRI Geodatabase ***");
  KopiereVorlage();
  Verbinde();
  try {
    const TAusgabeQuelle q = Quelle();
    SchreibePGUndEigentuemer(q);
    ebene_->Schliesse();
    ebeneName_.clear();
  } catch (const std::exception& e) {
    Abbruch();
    // offen_ is cleared before the error is reported, so later calls do nothing.
    offen_ = false;
    Fehler(e);
  }
  offen_ = false;
  Schliesse();
}

// ---------------------------------------------------------------------------------
// The layers

void TGDBSchreiber::SchreibeKG(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_KAT_GEM");
  const int kg = Spalte("KG"), name = Spalte("NAME"), pg = Spalte("PG"), fl = Spalte("FLAECHE");
  // The shape column is resolved so it is recorded if missing; the geometry itself is written by
  // the update object.
  Spalte("SHAPE");
  const TPolyArray& a = Q.S->KGPolygone;
  auto u = NeuesUpdate();
  u->SetPolyArray(&a);
  // The arc setting of the run decides how DoPolygon writes arcs.
  u->SetBogenAufl(m_.E.GDBBogenAufl);
  bool geschrieben = false;
  for (const TKGZeile& z : KGZeilen(Q)) {
    const TPolyArrayPoly& p = a.Item(z.Polygon);
    ebene_->Anhaengen();
    Setze(kg, TJetWert(z.KG));
    if (z.Name) Setze(name, TJetWert(*z.Name));
    if (z.PG) Setze(pg, TJetWert(std::to_string(*z.PG)));
    Setze(fl, Flaeche(z.Flaeche));
    u->DoPolygon(z.Polygon);
    ebene_->Speichere();
    // The spatial index entry is added after the row is saved, with the polygon's own box.
    u->UpdateGeomIndex(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    geschrieben = true;
  }
  ebene_->Schliesse();
  // The layer bounds come from the whole array, and only if at least one row went out.
  if (geschrieben) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeGST(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_GST");
  const int gst = Spalte("GST"), kg = Spalte("KG"), nummer = Spalte("NUMMER"), gb = Spalte("GB"), ez = Spalte("EZ"),
            g = Spalte("G"), gfn = Spalte("GFN"), gft = Spalte("GFT"), fl = Spalte("FLAECHE"),
            gstnr = Spalte("GSTNR"), eznr = Spalte("EZNR");
  Spalte("SHAPE");
  const TPolyArray& a = Q.S->GSTPolygone;
  auto u = NeuesUpdate();
  u->SetPolyArray(&a);
  u->SetBogenAufl(m_.E.GDBBogenAufl);
  bool geschrieben = false;
  for (const TGSTZeile& z : GSTZeilen(Q)) {
    const TPolyArrayPoly& p = a.Item(z.Polygon);
    ebene_->Anhaengen();
    Setze(gst, TJetWert(z.ID));
    Setze(kg, Wert(z.KG));
    Setze(nummer, TextWennNichtLeer(z.Nummer));
    Setze(gb, Wert(z.GB));
    Setze(ez, Wert(z.EZ));
    Setze(g, Wert(z.G));
    // GFN comes either from the land-register data or as "STAND " and a date.
    if (z.GDBDaten) {
      Setze(gfn, Wert(z.GFN));
    } else {
      // Without the land-register part the date of the number text (for a parcel without
      // one, the latest change date of the run).
      const TDateTime datum = z.NummernText > 0 ? Q.S->GSTNummern.Item(z.NummernText).Datum : m_.DatumMax;
      Setze(gfn, TJetWert("STAND " + DatumZuText(datum)));
    }
    Setze(gft, Wert(z.GFT));
    Setze(fl, Flaeche(z.Flaeche));
    Setze(gstnr, TextWennNichtLeer(z.GSTNR));
    Setze(eznr, Wert(z.EZNR));
    u->DoPolygon(z.Polygon);
    ebene_->Speichere();
    u->UpdateGeomIndex(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    geschrieben = true;
  }
  ebene_->Schliesse();
  if (geschrieben) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
  // The polygon update is released before the symbol and text layers open their tables.
  u.reset();
  SchreibeGSTSymbol(Q);
  SchreibeGSTText(Q);
}

void TGDBSchreiber::SchreibeGSTSymbol(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_GST_SYMBOL");
  const int gst = Spalte("GST"), layer = Spalte("DKM_LAYER"), symbol = Spalte("DKM_SYMBOL"), dreh = Spalte("DREHUNG"),
            zeichen = Spalte("SYMB_TEXT");
  Spalte("SHAPE");
  auto u = NeuesUpdate();
  bool geschrieben = false;
  for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
    double faktor = 0;
    std::string glyphe;
    SymbolZeichen(z.Symbol, faktor, glyphe);
    ebene_->Anhaengen();
    Setze(gst, Wert(z.GST));
    Setze(layer, TextWennNichtLeer(z.Layer));
    Setze(symbol, TextWennNichtLeer(z.Symbol));
    Setze(dreh, TJetWert(z.Drehung));
    Setze(zeichen, TextWennNichtLeer(glyphe));
    u->DoPointXY(z.Rechts, z.Hoch);
    ebene_->Speichere();
    u->UpdateGeomIndex(z.Rechts, z.Hoch, z.Rechts, z.Hoch);
    geschrieben = true;
  }
  ebene_->Schliesse();
  const TPolyArray& a = Q.S->GSTPolygone;
  // Point layers take the parcel polygons' box as layer bounds, and only when that box is valid.
  if (geschrieben && HatBox(a)) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeGSTText(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_GST_TEXT");
  const int gst = Spalte("GST"), typ = Spalte("DKM_TYP"), dreh = Spalte("DREHUNG"), text = Spalte("TEXT_");
  Spalte("SHAPE");
  auto u = NeuesUpdate();
  bool geschrieben = false;
  for (const TGSTTextZeile& z : GSTTextZeilen(Q)) {
    ebene_->Anhaengen();
    Setze(gst, Wert(z.GST));
    Setze(typ, TJetWert(z.Typ));
    Setze(dreh, TJetWert(z.Drehung));
    Setze(text, TextWennNichtLeer(z.Text));
    u->DoPointXY(z.Rechts, z.Hoch);
    ebene_->Speichere();
    u->UpdateGeomIndex(z.Rechts, z.Hoch, z.Rechts, z.Hoch);
    geschrieben = true;
  }
  ebene_->Schliesse();
  const TPolyArray& a = Q.S->GSTPolygone;
  if (geschrieben && HatBox(a)) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeNF(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_NUTZ_FL");
  const int gst = Spalte("GST"), art = Spalte("NUTZUNGSART"), stat = Spalte("STATISTIK"), fl = Spalte("FLAECHE");
  Spalte("SHAPE");
  const TPolyArray& a = Q.S->NFPolygone;
  auto u = NeuesUpdate();
  u->SetPolyArray(&a);
  u->SetBogenAufl(m_.E.GDBBogenAufl);
  bool geschrieben = false;
  for (const TNFZeile& z : NFZeilen(Q)) {
    const TPolyArrayPoly& p = a.Item(z.Polygon);
    ebene_->Anhaengen();
    Setze(gst, Wert(z.GST));
    Setze(art, Wert(z.NutzungsArt));
    Setze(stat, Wert(z.Statistik));
    Setze(fl, Flaeche(z.Flaeche));
    u->DoPolygon(z.Polygon);
    ebene_->Speichere();
    u->UpdateGeomIndex(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    geschrieben = true;
  }
  ebene_->Schliesse();
  if (geschrieben) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) {
  OeffneEbene("GB_NUTZUNGSABSCHNITT");
  const int gst = Spalte("GST"), ben = Spalte("BENUETZUNGSART"), nutz = Spalte("NUTZUNG"),
            ind = Spalte("FLAECHENINDIKATOR"), emz = Spalte("EMZ"), bkz = Spalte("BKZ"), fl = Spalte("FLAECHE");
  // This table has no geometry, so rows are only appended and saved, with no update object.
  for (const TNAZeile& z : NAZeilen(Q, Einheit)) {
    ebene_->Anhaengen();
    Setze(gst, Wert(z.GST));
    Setze(ben, Wert(z.Benuetzungsart));
    Setze(nutz, Wert(z.Nutzung));
    Setze(ind, Wert(z.Flaechenindikator));
    Setze(emz, Wert(z.EMZ));
    Setze(bkz, z.BKZ ? TJetWert(*z.BKZ) : TJetWert());
    Setze(fl, TJetWert(z.Flaeche));
    ebene_->Speichere();
  }
  ebene_->Schliesse();
}

void TGDBSchreiber::SchreibeSG(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_SG");
  const int gst = Spalte("GST");
  Spalte("SHAPE");
  const TPolylineArray& l = Q.S->SGLinien;
  auto u = NeuesUpdate();
  u->SetPolylineArray(&l);
  // boundary lines go out with every point, whatever the setting says
  u->SetBogenAufl(true);
  bool geschrieben = false;
  for (const TSGZeile& z : SGZeilen(Q)) {
    const TPolylineArrayLinie& li = l.Item(z.Linie);
    ebene_->Anhaengen();
    Setze(gst, Wert(z.GST));
    u->DoPolyline(z.Linie);
    ebene_->Speichere();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The line's box is computed from its own point range for the index entry.
    l.BerechneMBR(li.Anfang, li.Ende, x0, y0, x1, y1);
    u->UpdateGeomIndex(x0, y0, x1, y1);
    geschrieben = true;
  }
  ebene_->Schliesse();
  const TPolyArray& a = Q.S->GSTPolygone;
  if (geschrieben && HatBox(a)) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeGP(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_GRENZPUNKT");
  const int typ = Spalte("TYP"), subtyp = Spalte("SUBTYP"), nummer = Spalte("NUMMER"), vhw = Spalte("KG_VHW"),
            offR = Spalte("OFF_RECHTS"), offH = Spalte("OFF_HOCH");
  Spalte("SHAPE");
  auto u = NeuesUpdate();
  bool geschrieben = false;
  for (const TGPZeile& z : GPZeilen(Q)) {
    if (!InPunktindex("GDB_INDX_GP", z.Schluessel)) continue;
    // Set again for each row after the InPunktindex call, so an error names the layer.
    ebeneName_ = "DKM_GRENZPUNKT";
    ebene_->Anhaengen();
    Setze(typ, TJetWert(z.Typ));
    Setze(subtyp, TextWennNichtLeer(z.Subtyp));
    Setze(nummer, TextWennNichtLeer(z.Nummer));
    Setze(vhw, TextWennNichtLeer(z.GFN));
    Setze(offR, TJetWert(z.OffRechts));
    Setze(offH, TJetWert(z.OffHoch));
    u->DoPointXY(z.Rechts, z.Hoch);
    ebene_->Speichere();
    u->UpdateGeomIndex(z.Rechts, z.Hoch, z.Rechts, z.Hoch);
    geschrieben = true;
  }
  ebene_->Schliesse();
  const TPolyArray& a = Q.S->GSTPolygone;
  if (geschrieben && HatBox(a)) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeFP(const TAusgabeQuelle& Q) {
  OeffneEbene("DKM_FESTPUNKT");
  const int typ = Spalte("TYP"), subtyp = Spalte("SUBTYP"), nummer = Spalte("NUMMER"), kg = Spalte("KG"),
            kz = Spalte("KZ"), hoehe = Spalte("HOEHE");
  Spalte("SHAPE");
  auto u = NeuesUpdate();
  bool geschrieben = false;
  for (const TFPZeile& z : FPZeilen(Q)) {
    if (!InPunktindex("GDB_INDX_FP", z.Schluessel)) continue;
    ebeneName_ = "DKM_FESTPUNKT";
    const std::string code = Q.S->Festpunkte.Item(z.Festpunkt).Name.Text();
    ebene_->Anhaengen();
    Setze(typ, TJetWert(z.Typ));
    Setze(subtyp, TextWennNichtLeer(z.Subtyp));
    Setze(nummer, TextWennNichtLeer(z.Nummer));
    if (BekannterFestpunkt(code)) {
      Setze(kg, TJetWert(z.KG));
      Setze(kz, TextWennNichtLeer(z.KZ));
      // An empty height is written as 0.0.
      Setze(hoehe, TJetWert(StrToFloatKomma(z.Hoehe.empty() ? "0.0" : z.Hoehe, '.')));
    }
    u->DoPointXY(z.Rechts, z.Hoch);
    ebene_->Speichere();
    u->UpdateGeomIndex(z.Rechts, z.Hoch, z.Rechts, z.Hoch);
    geschrieben = true;
  }
  ebene_->Schliesse();
  const TPolyArray& a = Q.S->GSTPolygone;
  if (geschrieben && HatBox(a)) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibePG(const TAusgabeQuelle& Q) {
  // Without run-wide data there are no political communities to write.
  if (!Q.Lauf) return;
  OeffneEbene("DKM_POL_GEM");
  const int pg = Spalte("PG"), name = Spalte("NAME"), fl = Spalte("FLAECHE");
  Spalte("SHAPE");
  const TPolyArray& a = Q.Lauf->PGPolygone;
  auto u = NeuesUpdate();
  u->SetPolyArray(&a);
  u->SetBogenAufl(m_.E.GDBBogenAufl);
  bool geschrieben = false;
  // One row per record: the first of a group carries the group's shape and area (the
  // forming of the political communities put them there), the others their own part.
  for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = a.Item(i);
    // Records with a negative LochIndex are skipped. A UserFlag below 1 gives number -1, so the
    // row gets PG -1 and PGName("-1").
    if (p.LochIndex < 0) continue;
    const std::int32_t nummer = p.UserFlag >= 1 ? p.UserFlag : -1;
    ebene_->Anhaengen();
    Setze(pg, TJetWert(nummer));
    Setze(name, TJetWert(PGName(std::to_string(nummer))));
    Setze(fl, Flaeche(p.Flaeche));
    u->DoPolygon(i);
    ebene_->Speichere();
    u->UpdateGeomIndex(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
    geschrieben = true;
  }
  ebene_->Schliesse();
  if (geschrieben) u->DoUpdateBounds(a.RechtsMin(), a.HochMin(), a.RechtsMax(), a.HochMax());
}

void TGDBSchreiber::SchreibeEigentuemer(const TAusgabeQuelle& Q) {
  OeffneEbene("GB_EIGENTUEMER");
  const int gb = Spalte("GB"), ez = Spalte("EZ"), eznr = Spalte("EZNR"), lnr = Spalte("LNR"),
            zaehler = Spalte("ZAEHLER"), nenner = Spalte("NENNER");
  const char* const namen[] = {"NAME",     "VORNAME",   "TITEL_VOR",  "TITEL_NACH",  "GEBURTSDATUM",
                               "ADRESSE1", "ADRESSE2", "IST_JURISTISCH", "VERTRETUNG", "REGISTERART",
                               "REGISTERCODE"};
  int spalten[11];
  // The names here and the values below are paired by position, so both lists must keep the same
  // order of 11.
  for (int k = 0; k < 11; ++k) spalten[k] = Spalte(namen[k]);
  for (const TEigentuemerZeile& z : EigentuemerZeilen(Q)) {
    ebene_->Anhaengen();
    Setze(gb, TJetWert(z.GB));
    Setze(ez, TJetWert(z.EZ));
    Setze(eznr, TJetWert(z.EZNR));
    Setze(lnr, TJetWert(z.LNR));
    Setze(zaehler, TJetWert(static_cast<long long>(z.Zaehler)));
    Setze(nenner, TJetWert(static_cast<long long>(z.Nenner)));
    const std::string* werte[] = {&z.NAME,     &z.VORNAME,  &z.TITEL_VOR,      &z.TITEL_NACH, &z.GEBURTSDATUM,
                                  &z.ADRESSE1, &z.ADRESSE2, &z.IST_JURISTISCH, &z.VERTRETUNG, &z.REGISTERART,
                                  &z.REGISTERCODE};
    for (int k = 0; k < 11; ++k)
      if (!werte[k]->empty()) Setze(spalten[k], TJetWert(*werte[k]));
    ebene_->Speichere();
  }
  ebene_->Schliesse();
}

}  // namespace parzella
