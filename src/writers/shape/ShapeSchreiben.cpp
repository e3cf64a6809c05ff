/*
 * Writes each unit's output as shapefile layers with dBASE tables into one folder, keeping every
 * layer open in a name-keyed map across units until the run ends. Oeffne must come first: it fixes
 * the folder and the projection and code-page files and, when asked, deletes earlier output. Per
 * unit, SchreibeEinheit writes areas and boundaries through the base class, then boundary and
 * fixed points, filtered by point indexes that skip keys written before. EinheitGezaehlt makes a
 * unit's records final, Abbruch takes back the open unit's records and keys, and SchliesseLauf
 * adds the run-wide layers before SchliesseAlle finishes every file and copies the support files
 * for new layers.
 */
#include "writers/shape/ShapeSchreiben.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"
#include "core/StringDatei.h"
#include "geometry/Geometrie.h"
#include "platform/DbfTabelle.h"
#include "run/HauptModell.h"
#include "topology/CodeTabellen.h"
#include "topology/TopologieStufen.h"
#include "writers/Eigentuemerdateien.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

// Half the length of the display lines of numbers and land-use symbols.
constexpr double kHalbeLinie = 6.0;

// Field builders: C is a text field of width b, N a 9-wide number without decimals, and F an
// 18-wide number with 8 decimals for rotations, scales and offsets.
TDbfFeld C(const char* n, int b) { return {n, 'C', b, 0}; }
TDbfFeld N(const char* n) { return {n, 'N', 9, 0}; }
TDbfFeld F(const char* n) { return {n, 'N', 18, 8}; }

// A missing integer is written as -1 and a missing text as an empty field.
std::string Opt(const std::optional<std::int32_t>& v) { return DbfGanz(v ? *v : -1); }
std::string Opt(const std::optional<std::string>& v) { return v ? *v : std::string(); }

// gst_text and gst_text_zusatz take the same value rows, as do nutz_fl and gebäude, so each pair
// must keep one layout.
const std::vector<TDbfFeld> kTextFelder = {N("GST"), C("DKM_TYP", 3), F("DREHUNG"), F("SKALIERUNG"), C("DKM_TEXT", 254)};
const std::vector<TDbfFeld> kNFFelder = {N("GST"), N("NUTZ_AB"), C("NUTZ_ART", 80), N("STATISTIK"), N("FLAECHE")};
const std::vector<TDbfFeld> kVisFelder = {N("GST"), C("DKM_TEXT", 254)};

// LoescheAusgabe removes these layer names with each of the seven side extensions. A new name
// passed to Ebene must be added here or to the table list below, else a replacing run leaves its
// old files in place.
const char* const kEbenen[] = {"pg",       "kg",       "gst",      "gst_symb", "gst_text",   "nutz_fl",
                               "gebäude",  "sg",       "fp",       "gp",       "mbl",        "gst_zusatz",
                               "gst_text_linie", "gst_text_zusatz", "vis_gn_g", "vis_gn_s", "vis_gn_u",
                               "vis_gn_gk", "vis_sb",  "vis_ns",   "vis_ss",   "vis_pn"};

}  // namespace

TShapeSchreiber::TShapeSchreiber(THauptModell& Modell, TTopologieStufen& Stufen) : TEbenenSchreiber(Modell, Stufen) {}

TShapeSchreiber::~TShapeSchreiber() = default;

// The error_code overload lets a missing or undeletable file pass silently, and the code in ec is
// never read.
void TShapeSchreiber::LoescheAusgabe(const std::string& Ordner) {
  const std::string o = MitTrenner(Ordner);
  std::error_code ec;
  for (const char* e : kEbenen)
    for (const char* x : {".shp", ".shx", ".sbn", ".sbx", ".dbf", ".prj", ".cpg"}) fs::remove(o + e + x, ec);
  for (const char* d : {"fp_indx.dbf", "fp_indx.mdx", "gp_indx.dbf", "gp_indx.mdx", "mbl_indx.dbf", "mbl_indx.mdx",
                        "ez_eigentuemer.dbf", "nutz_ab.dbf", "gst_adresse.dbf", "MaxID.TAB"})
    fs::remove(o + d, ec);
}

// Codes 28, 31 and 34 and their +100 variants each have their own file. Any other code, including
// one not yet set, gets the Lambert file.
std::string TShapeSchreiber::PrjDatei(std::int32_t Code) {
  switch (Code) {
    case 28: return "MGI M28.prj";
    case 31: return "MGI M31.prj";
    case 34: return "MGI M34.prj";
    case 128: return "MGI M28 BMN.prj";
    case 131: return "MGI M31 BMN.prj";
    case 134: return "MGI M34 BMN.prj";
    default: return "MGI Austria Lambert.prj";
  }
}

// SchliesseAlle first finishes any layer still open from an earlier run. The support files are
// checked before anything is deleted, so a missing one throws, leaves earlier output untouched and
// does not set offen_.
void TShapeSchreiber::Oeffne() {
  SchliesseAlle();
  ordner_ = MitTrenner(m_.ShapeOrdner);
  // prj_ here follows the code known at opening; SchreibeEinheit recomputes it for each unit after
  // SetUmbildungZiel.
  prj_ = m_.ExePfad + "Shape/" + PrjDatei(m_.UmbildungZiel);
  cpg_ = m_.ExePfad + (m_.E.ShapeUTF8 ? "Shape/UTF8.cpg" : "Shape/ANSI.cpg");
  for (const std::string& q : {prj_, cpg_})
    if (!DateiExistiert(q)) throw EDateiFehler("Die Datei \"" + q + "\" befindet sich nicht im Programmordner!");
  if (m_.E.ShapeErsetzen) LoescheAusgabe(ordner_);
  offen_ = true;
}

void TShapeSchreiber::KopiereHilfsdatei(const std::string& Quelle, const std::string& Ziel) {
  SchreibeDateiSicher(Ziel, LeseGanzeDatei(Quelle));
}

// Creates a layer on its first request and returns that same layer afterwards. Typ and Felder of
// later calls are ignored, so the first call for a name fixes its layout for the whole run.
TShapeEbene& TShapeSchreiber::Ebene(const std::string& Name, int Typ, const std::vector<TDbfFeld>& Felder) {
  auto& e = ebenen_[Name];
  if (!e) e = std::make_unique<TShapeEbene>(ordner_ + Name, Typ, Felder, m_.E.ShapeUTF8, false);
  return *e;
}

// Builds each point index once. Keys from an existing gp_indx.dbf or fp_indx.dbf are loaded first:
// records count from 1, deleted ones are skipped, and text is turned from ANSI to UTF-8. A run
// continuing a folder therefore skips those points, and SchliesseAlle's reset makes the next call
// reread the file.
TPunktindex& TShapeSchreiber::Index(bool GP) {
  auto& idx = GP ? gpIndex_ : fpIndex_;
  if (idx) return *idx;
  idx = std::make_unique<TPunktindex>();
  const std::string datei = ordner_ + (GP ? "gp_indx.dbf" : "fp_indx.dbf");
  if (DateiExistiert(datei)) {
    TDbfTabelle t(datei);
    for (std::int32_t i = 1; i <= t.AnzahlSaetze(); ++i)
      if (!t.Geloescht(i)) idx->Einfuegen(AnsiToUtf8(t.Text(i, "ID")));
  }
  return *idx;
}

// Collects every ring of every listed polygon, each as its points Anfang..Ende inclusive looked up
// through the point table, with Rechts as x and Hoch as y. ShapeFlaeche builds the record and
// fills the four box values handed to Schreibe.
void TShapeSchreiber::Flaeche(TShapeEbene& E, const TPolyArray& A, const std::vector<std::int32_t>& Polygone,
                              const std::vector<std::string>& Werte) {
  std::vector<std::vector<std::pair<double, double>>> ringe;
  const TPunktArray& p = *A.PunktArray();
  for (std::int32_t i : Polygone)
    for (std::int32_t r : Ringe(A, i)) {
      const TPolyArrayPoly& poly = A.Item(r);
      auto& ring = ringe.emplace_back();
      for (std::int32_t k = poly.Anfang; k <= poly.Ende; ++k) {
        const TPunktArrayPunkt& q = p.Item(A.PunktTab().Item(k).Punkt);
        ring.emplace_back(q.Rechts, q.Hoch);
      }
    }
  double box[4];
  const std::string inhalt = ShapeFlaeche(ringe, box);
  E.Schreibe(inhalt, box[0], box[1], box[2], box[3], Werte);
}

void TShapeSchreiber::Punkt(TShapeEbene& E, double X, double Y, const std::vector<std::string>& Werte) {
  // A point's box is the point itself: X, Y, X, Y.
  E.Schreibe(ShapePunkt(X, Y), X, Y, X, Y, Werte);
}

// Writes a straight two-point line of length 2·Halb, centred on X,Y and turned by Drehung. With
// Halb 6 and Drehung 0 the ends are (X−6, Y) and (X+6, Y).
void TShapeSchreiber::Linie(TShapeEbene& E, double X, double Y, double Halb, double Drehung,
                            const std::vector<std::string>& Werte) {
  double r1 = 0, h1 = 0, r2 = 0, h2 = 0;
  DreheVektor(r1, h1, -Halb, 0.0, Drehung);
  DreheVektor(r2, h2, Halb, 0.0, Drehung);
  double box[4];
  const std::string inhalt = ShapeLinie({{X + r1, Y + h1}, {X + r2, Y + h2}}, box);
  E.Schreibe(inhalt, box[0], box[1], box[2], box[3], Werte);
}

// ---------------------------------------------------------------------------------

// The unit has gone through every target and is counted: its records and point keys
// are final. Until then a fault anywhere in the unit takes them back, and only them.
void TShapeSchreiber::EinheitGezaehlt() {
  // Marking each layer moves its rollback point past this unit. Clearing the key list keeps
  // Abbruch from taking these keys out of the indexes.
  for (auto& [n, e] : ebenen_) e->MerkeEinheit();
  neueSchluessel_.clear();
}

void TShapeSchreiber::SchreibeEinheit(const std::string& Einheit) {
  // Without a structure the unit writes nothing, not even the protocol line.
  if (!stufen_.Struktur()) return;
  // The meridian of the data is known once the first unit is read.
  m_.SetUmbildungZiel();
  // Layers created from now on get the projection file matching the code now set; it is copied
  // only in SchliesseAlle.
  prj_ = m_.ExePfad + "Shape/" + PrjDatei(m_.UmbildungZiel);
  m_.Protokolliere("*** Shape ***");
  const TAusgabeQuelle q = Quelle();
  SchreibeFlaechenUndGrenzen(q, Einheit);
  m_.Protokolliere("exportiere Grenzpunkte");
  // Boundary points go before fixed points, and both append their new keys to neueSchluessel_ for
  // Abbruch.
  SchreibeGP(q);
  m_.Protokolliere("exportiere Festpunkte");
  SchreibeFP(q);
}

void TShapeSchreiber::SchreibeKG(const TAusgabeQuelle& Q) {
  // An ID is written only when the row carries a number, and PG stays empty when absent.
  TShapeEbene& e = Ebene("kg", 5, {N("ID"), C("NAME", 50), N("PG"), N("FLAECHE")});
  for (const TKGZeile& z : KGZeilen(Q))
    Flaeche(e, Q.S->KGPolygone, {z.Polygon},
            {z.MitNummer ? DbfGanz(z.KG) : "", Opt(z.Name), z.PG ? DbfGanz(*z.PG) : "", FlaecheText(z.Flaeche)});
}

void TShapeSchreiber::SchreibeGST(const TAusgabeQuelle& Q) {
  const TStruktur& S = *Q.S;
  const bool gdb = Q.GDBGrundstuecke && Q.GDB;
  {
    std::vector<TDbfFeld> felder = {N("ID"),      C("NUMMER", 20), C("G_KENNUNG", 1), N("GB"),
                                    N("EZ"),      C("GFN", 18),    C("GFT", 5),       N("FLAECHE"),
                                    C("GSTNR", 20), C("EZNR", 20)};
    // KG goes second, giving 11 fields, or 12 with GDBFLAECHE; the value rows below follow that
    // order.
    felder.insert(felder.begin() + 1, N("KG"));
    if (m_.E.ShapeGDBFlaeche) felder.push_back(N("GDBFLAECHE"));
    TShapeEbene& e = Ebene("gst", 5, felder);
    for (const TGSTZeile& z : GSTZeilen(Q)) {
      // When KG is absent, the field is empty if the row has a number text and -1 otherwise.
      std::vector<std::string> w = {DbfGanz(z.ID),
                                    z.KG ? *z.KG : (z.NummernText > 0 ? "" : "-1"),
                                    z.Nummer,
                                    Opt(z.G),
                                    Opt(z.GB),
                                    Opt(z.EZ),
                                    Opt(z.GFN),
                                    Opt(z.GFT),
                                    FlaecheText(z.Flaeche),
                                    z.GSTNR,
                                    Opt(z.EZNR)};
      // The twelfth value is added only when the GDBFLAECHE field exists, keeping values and
      // fields equal in count.
      if (felder.size() == 12) w.push_back(z.GDBFlaeche ? DbfGanz(*z.GDBFlaeche) : "-1");
      Flaeche(e, S.GSTPolygone, {z.Polygon}, w);
    }
    (void)gdb;
  }
  // Symbols: land-use symbols with a parcel, then all others.
  {
    TShapeEbene& e = Ebene("gst_symb", 1,
                           {N("GST"), C("DKM_TYP", 2), C("DKM_SYMBOL", 6), F("DREHUNG"), F("SKALIERUNG"), C("TEXT", 1)});
    for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
      // Land-use symbols without a parcel are left out, as SchreibeNF also draws only those with a
      // parcel.
      if (z.Nutzung && !z.GST) continue;
      double faktor = 1.0;
      std::string zeichen;
      // SymbolZeichen may change faktor and zeichen. TEXT keeps at most the first character, and
      // an empty one stays empty.
      SymbolZeichen(z.Symbol, faktor, zeichen);
      Punkt(e, z.Rechts, z.Hoch,
            {Opt(z.GST), z.Layer, z.Symbol, DbfZahl(z.Drehung), DbfZahl(faktor), zeichen.substr(0, 1)});
    }
  }
  // Number texts as the map prints them.
  TShapeEbene& text = Ebene("gst_text", 1, kTextFelder);
  TShapeEbene& linie = Ebene("gst_text_linie", 3, {N("GST")});
  TShapeEbene& zusatz = Ebene("gst_text_zusatz", 1, kTextFelder);
  const bool unterstrich = Q.GKKennungUnterstrich;
  // Turns an offset along the number's own axes by its rotation and adds it to the anchor. With
  // Drehung 0 and dh 1.6, the point lies 1.6 further in Hoch.
  auto versetzt = [](const TGSTNummer& n, double dr, double dh, double& r, double& h) {
    double x = 0, y = 0;
    DreheVektor(x, y, dr, dh, n.Drehung);
    r = n.Rechts + x;
    h = n.Hoch + y;
  };
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    const TGSTNummer& n = S.GSTNummern.Item(i);
    // Numbers with no parcel, no layer or a failed text test are not drawn as map text.
    if (n.Verweis <= 0 || n.Layer.Laenge == 0 || !TextTestBestanden(S, i)) continue;
    // GF_ID is added to the parcel reference here, as for every GST value below.
    const std::string gst = DbfGanz(n.Verweis + Q.GF_ID);
    const std::string dreh = DbfZahl(n.Drehung);
    const bool geteilt = n.Unternummer.Laenge > 0;
    double r = 0, h = 0;
    // A split number puts the main number 1.6 above and the sub-number 1.6 below the anchor, or
    // both on the anchor in underscore mode. The fraction line runs from 1.75 before to 2.29 after
    // the anchor along the text direction.
    if (geteilt) {
      versetzt(n, 0, unterstrich ? 0 : 1.6, r, h);
      Punkt(text, r, h, {gst, "S", dreh, DbfZahl(2.0), n.Nummer.Text()});
      versetzt(n, 0, unterstrich ? 0 : -1.6, r, h);
      Punkt(text, r, h, {gst, "U", dreh, DbfZahl(2.0), n.Unternummer.Text()});
      double r1, h1, r2, h2;
      versetzt(n, -1.75, 0, r1, h1);
      versetzt(n, 2.29, 0, r2, h2);
      double box[4];
      const std::string inhalt = ShapeLinie({{r1, h1}, {r2, h2}}, box);
      linie.Schreibe(inhalt, box[0], box[1], box[2], box[3], {gst});
    } else {
      Punkt(text, n.Rechts, n.Hoch, {gst, "G", dreh, DbfZahl(2.0), n.Nummer.Text()});
    }
    // Art G numbers get a marker. In underscore mode it is "_ _ _" on the anchor (K2 when split,
    // K1 otherwise). Otherwise it is "---" 1.6 below, or 3.6 below a split number whose sub-number
    // sits at −1.6.
    if (n.Art.Ansi() == "G") {
      if (unterstrich) {
        Punkt(zusatz, n.Rechts, n.Hoch, {gst, geteilt ? "K2" : "K1", dreh, DbfZahl(2.0), "_ _ _"});
      } else {
        versetzt(n, 0, geteilt ? -3.6 : -1.6, r, h);
        Punkt(zusatz, r, h, {gst, "GK", dreh, DbfZahl(2.0), "---"});
      }
    }
  }
  // Free texts are written as type SB, with their height as scale and their polygon, shifted by
  // GF_ID, as GST.
  for (std::int32_t i = 1; i <= S.Texte.NumItems(); ++i) {
    const TText& t = S.Texte.Item(i);
    Punkt(text, t.Rechts, t.Hoch,
          {DbfGanz(t.Polygon + Q.GF_ID), "SB", DbfZahl(t.Drehung), DbfZahl(t.Hoehe), t.Text.Text()});
  }
  if (m_.E.ShapeVis) {
    TShapeEbene& vs = Ebene("vis_gn_s", 3, kVisFelder);
    TShapeEbene& vu = Ebene("vis_gn_u", 3, kVisFelder);
    TShapeEbene& vg = Ebene("vis_gn_g", 3, kVisFelder);
    TShapeEbene& vgk = Ebene("vis_gn_gk", 3, kVisFelder);
    for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
      const TGSTNummer& n = S.GSTNummern.Item(i);
      if (n.Verweis <= 0) continue;
      const std::string gst = DbfGanz(n.Verweis + Q.GF_ID);
      const bool geteilt = n.Unternummer.Laenge > 0;
      if (geteilt) {
        Linie(vs, n.Rechts, n.Hoch, kHalbeLinie, n.Drehung, {gst, n.Nummer.Text()});
        Linie(vu, n.Rechts, n.Hoch, kHalbeLinie, n.Drehung, {gst, n.Unternummer.Text()});
      } else {
        Linie(vg, n.Rechts, n.Hoch, kHalbeLinie, n.Drehung, {gst, n.Nummer.Text()});
      }
      // The marker line still needs a layer, as the map marker does.
      if (n.Layer.Laenge > 0 && n.Art.Ansi() == "G") {
        double r = 0, h = 0;
        versetzt(n, 0, geteilt ? -3.6 : -1.6, r, h);
        Linie(vgk, r, h, kHalbeLinie, n.Drehung, {gst, "---"});
      }
    }
    TShapeEbene& sb = Ebene("vis_sb", 3, kVisFelder);
    for (std::int32_t i = 1; i <= S.Texte.NumItems(); ++i) {
      const TText& t = S.Texte.Item(i);
      // Free texts get a longer line, 24 in all.
      Linie(sb, t.Rechts, t.Hoch, 12.0, t.Drehung, {DbfGanz(t.Polygon + Q.GF_ID), t.Text.Text()});
    }
    TShapeEbene& pn = Ebene("vis_pn", 3, {N("GST"), C("TEXT", 254), F("SKALIERUNG")});
    for (std::int32_t i = 1; i <= S.Symbole.NumItems(); ++i) {
      const TSymbol& s = S.Symbole.Item(i);
      // Only PN symbols go here; SchreibeNF leaves them out of vis_ss.
      if (s.Name.Ansi() != "PN") continue;
      double faktor = 1.0;
      std::string zeichen;
      SymbolZeichen(s.Name.Text(), faktor, zeichen);
      Linie(pn, s.Rechts, s.Hoch, 2.0, s.Drehung, {Opt(GSTReferenz(s.Polygon, Q.GF_ID)), zeichen, DbfZahl(faktor)});
    }
  }
  if (m_.E.ShapeZusatz) {
    TShapeEbene& e = Ebene("gst_zusatz", 1,
                           {N("GST"), N("KG"), C("NUMMER", 20), C("G_KENNUNG", 1), N("GB"), N("EZ"), C("GFN", 18),
                            C("GFT", 5), C("MBL_BEZ", 9), N("FLAECHE")});
    for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
      const TGSTNummer& n = S.GSTNummern.Item(i);
      // References beyond the parcel polygons are skipped, since Item(n.Verweis) needs them in
      // range.
      if (n.Verweis <= 0 || n.Verweis > S.GSTPolygone.ArrayGr()) continue;
      std::string g = n.Art.Text(), gb = "-1", ez = "-1";
      // A land register section in range replaces the marker and sets GB and EZ only where it
      // holds values; otherwise GB and EZ stay -1.
      if (gdb && n.GDBAnfang >= 1 && n.GDBAnfang <= Q.GDB->Abschnitte().NumItems()) {
        const TGDBAbschnitt& a = Q.GDB->Abschnitte().Item(n.GDBAnfang);
        if (a.Grenzkataster.Laenge > 0) g = a.Grenzkataster.Text();
        if (a.GB > 0) gb = DbfGanz(a.GB);
        if (a.EZ > 0) ez = DbfGanz(a.EZ);
      }
      // KG is the number text read with atoi, so a non-numeric text gives 0. GFN, GFT and MBL_BEZ
      // stay empty.
      Punkt(e, n.TextRechts, n.TextHoch,
            {DbfGanz(n.Verweis + Q.GF_ID), DbfGanz(std::atoi(n.KG.Text().c_str())), VolleGSTNummer(n), g, gb, ez, "",
             "", "", FlaecheText(S.GSTPolygone.Item(n.Verweis).Flaeche)});
    }
  }
}

void TShapeSchreiber::SchreibeNF(const TAusgabeQuelle& Q) {
  const TStruktur& S = *Q.S;
  TShapeEbene& nf = Ebene("nutz_fl", 5, kNFFelder);
  TShapeEbene& geb = Ebene("gebäude", 5, kNFFelder);
  for (const TNFZeile& z : NFZeilen(Q)) {
    // Under the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
    const double gerundet = std::nearbyint(z.Flaeche);  // halves to even
    const std::vector<std::string> w = {Opt(z.GST), Opt(z.NutzAb), Opt(z.NutzungsArt),
                                        z.Symbol > 0 ? DbfGanz(S.NutzungsSymbole.Item(z.Symbol).Nummer) : "-1",
                                        FlaecheText(gerundet)};
    Flaeche(nf, S.NFPolygone, {z.Polygon}, w);
    // Areas with symbol FIG041 are written a second time, with the same values, to the buildings
    // layer.
    if (z.SymbolName == "FIG041") Flaeche(geb, S.NFPolygone, {z.Polygon}, w);
  }
  if (m_.E.ShapeVis) {
    TShapeEbene& ns = Ebene("vis_ns", 3, {N("GST"), C("DKM_TYP", 2), C("TEXT", 254), F("SKALIERUNG")});
    TShapeEbene& ss = Ebene("vis_ss", 3, {N("GST"), C("TEXT", 254), F("SKALIERUNG")});
    for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
      double faktor = 1.0;
      std::string zeichen;
      SymbolZeichen(z.Symbol, faktor, zeichen);
      // Land-use symbols with a parcel get 12-long lines in vis_ns. Other symbols get 4-long lines
      // in vis_ss, except PN, which SchreibeGST puts in vis_pn.
      if (z.Nutzung) {
        if (z.GST) Linie(ns, z.Rechts, z.Hoch, kHalbeLinie, z.Drehung, {Opt(z.GST), z.Layer, zeichen, DbfZahl(faktor)});
      } else if (z.Symbol != "PN") {
        Linie(ss, z.Rechts, z.Hoch, 2.0, z.Drehung, {Opt(z.GST), zeichen, DbfZahl(faktor)});
      }
    }
  }
}

void TShapeSchreiber::SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) {
  // A table-only layer: rows go to the dBASE file without geometry, and BKZ is -1 when absent.
  TShapeEbene& e = Ebene("nutz_ab", 0,
                         {N("ID"), N("GST"), C("BEN_ART", 50), C("NUTZUNG", 50), C("FL_IND", 1), N("EMZ"), F("BKZ"),
                          N("FLAECHE")});
  for (const TNAZeile& z : NAZeilen(Q, Einheit))
    e.Schreibe({DbfGanz(z.ID), Opt(z.GST), Opt(z.Benuetzungsart), Opt(z.Nutzung), Opt(z.Flaechenindikator),
                DbfGanz(z.EMZRoh), DbfZahl(z.BKZ ? *z.BKZ : -1.0), DbfGanz(z.Flaeche)});
}

void TShapeSchreiber::SchreibeSG(const TAusgabeQuelle& Q) {
  TShapeEbene& e = Ebene("sg", 3, {N("GST")});
  const TPolylineArray& l = Q.S->SGLinien;
  for (const TSGZeile& z : SGZeilen(Q)) {
    const TPolylineArrayLinie& li = l.Item(z.Linie);
    std::vector<std::pair<double, double>> p;
    // Each line's points run Anfang..Ende inclusive through the point table, as for polygon rings.
    for (std::int32_t k = li.Anfang; k <= li.Ende; ++k) {
      const TPunktArrayPunkt& q = l.PunktArray()->Item(l.PunktTab().Item(k).Punkt);
      p.emplace_back(q.Rechts, q.Hoch);
    }
    double box[4];
    const std::string inhalt = ShapeLinie(p, box);
    e.Schreibe(inhalt, box[0], box[1], box[2], box[3], {Opt(z.GST)});
  }
}

void TShapeSchreiber::SchreibeGP(const TAusgabeQuelle& Q) {
  TShapeEbene& e = Ebene("gp", 1,
                         {C("TYP", 2), C("SUBTYP", 50), C("DKM1", 50), C("DKM2", 50), F("OFF_RECHTS"), F("OFF_HOCH")});
  TShapeEbene& idx = Ebene("gp_indx", 0, {C("ID", 19)});
  TPunktindex& pi = Index(true);
  for (const TGPZeile& z : GPZeilen(Q)) {
    // A key already in the index is skipped, whether it came from the folder's file or from an
    // earlier row or unit of this run, so each point is written once.
    if (!pi.Einfuegen(z.Schluessel)) continue;
    // The index row and the point are written together, and the key is noted so Abbruch can take
    // it out again.
    neueSchluessel_.emplace_back(true, z.Schluessel);
    idx.Schreibe({z.Schluessel});
    Punkt(e, z.Rechts, z.Hoch, {z.Typ, z.Subtyp, z.Nummer, z.GFN, DbfZahl(z.OffRechts), DbfZahl(z.OffHoch)});
  }
}

void TShapeSchreiber::SchreibeFP(const TAusgabeQuelle& Q) {
  TShapeEbene& e = Ebene("fp", 1, {C("TYP", 2), C("SUBTYP", 50), C("NUMMER", 50), N("KG"), C("KZ", 40), F("HOEHE")});
  TShapeEbene& idx = Ebene("fp_indx", 0, {C("ID", 40)});
  TPunktindex& pi = Index(false);
  for (const TFPZeile& z : FPZeilen(Q)) {
    // The key is cut to the 40 characters of the ID field before the lookup, so the index holds
    // what the file holds. Keys equal in their first 40 characters count as one point.
    const std::string schluessel = z.Schluessel.substr(0, 40);
    if (!pi.Einfuegen(schluessel)) continue;
    neueSchluessel_.emplace_back(false, schluessel);
    idx.Schreibe({schluessel});
    Punkt(e, z.Rechts, z.Hoch,
          {z.Typ, z.Subtyp.substr(0, 50), z.Nummer, DbfGanz(z.KG), z.KZ, DbfZahl(StrToFloatKomma(z.Hoehe, '.'))});
  }
}

void TShapeSchreiber::SchreibePG(const TAusgabeQuelle& Q) {
  // Without a run-wide model there is nothing to write.
  if (!Q.Lauf) return;
  TShapeEbene& e = Ebene("pg", 5, {N("ID"), C("NAME", 50), N("FLAECHE")});
  for (const TPGZeile& z : PGZeilen(Q, true))
    Flaeche(e, Q.Lauf->PGPolygone, z.Polygone, {Opt(z.PG), Opt(z.Name), FlaecheText(z.Flaeche)});
}

void TShapeSchreiber::SchreibeEigentuemer(const TAusgabeQuelle& Q) {
  TShapeEbene& e = Ebene("ez_eigentuemer", 0, EigentuemerDbfFelder());
  for (const TEigentuemerZeile& z : EigentuemerZeilen(Q)) e.Schreibe(EigentuemerDbfWerte(z));
}

// ---------------------------------------------------------------------------------

void TShapeSchreiber::SchliesseAlle() {
  // Every layer goes into place; the support files follow for the new ones.
  auto ebenen = std::move(ebenen_);
  // Moving the map out first leaves ebenen_ empty even if finishing a layer or copying throws. The
  // remaining layers are then destroyed with the local map.
  ebenen_.clear();
  for (auto& [name, e] : ebenen) {
    e->Abschliessen();
    // Support files are copied only for layers this run created, so continued layers keep their
    // earlier prj and cpg. prj_ is the one set by the latest unit.
    if (e->NeuAngelegt()) KopiereHilfsdatei(prj_, ordner_ + name + ".prj");
    if (e->DbfNeuAngelegt()) KopiereHilfsdatei(cpg_, ordner_ + name + ".cpg");
  }
  // Resetting the indexes makes the next Index call read the files again.
  gpIndex_.reset();
  fpIndex_.reset();
  neueSchluessel_.clear();
}

void TShapeSchreiber::SchliesseLauf() {
  if (!offen_) return;
  m_.Protokolliere("*** Shape ***");
  const TAusgabeQuelle q = Quelle();
  // Marking first makes the last unit's records final, so only PG and owner rows follow the mark.
  for (auto& [n, e] : ebenen_) e->MerkeEinheit();
  SchreibePGUndEigentuemer(q);
  SchliesseAlle();
  // A second call returns at once.
  offen_ = false;
}

void TShapeSchreiber::Abbruch() {
  // The failed unit's records go; what the units before it wrote goes into place.
  for (auto& [n, e] : ebenen_) e->Zurueck();
  // Each noted key was added after Index had created its pointer, so the dereference always finds
  // an index.
  for (const auto& [gp, s] : neueSchluessel_) (gp ? gpIndex_ : fpIndex_)->Entferne(s);
  SchliesseAlle();
}

}  // namespace parzella
