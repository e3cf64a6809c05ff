/*
 * Writes the cadastral layers of each unit into an existing GeoPackage template and registers them
 * at the end of the run. Oeffne connects, checks the template and creates the tables. Each
 * SchreibeEinheit opens a write transaction, lifts any registration and inserts rows through
 * statements cached per table, while Geometrie folds each blob's envelope into huellen_.
 * EinheitGezaehlt commits the unit. SchliesseLauf adds the run-wide layers and calls Verzeichne,
 * which fills the metadata tables, the R-trees with their triggers and the feature counts. On a
 * fault, Abbruch rolls back and registers again what was committed.
 */
#include "writers/geopackage/GpkgSchreiben.h"

#include <sqlite3.h>

#include <cstring>

#include "core/Fehler.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "run/HauptModell.h"
#include "topology/TopologieStufen.h"
#include "writers/geopackage/GPWriterStruktur.h"
#include "writers/geopackage/GpkgDatenbank.h"

namespace parzella {

namespace {

// The key columns are INTEGER in capitals: a GeoPackage reader takes the declared type
// as written, and only "INTEGER PRIMARY KEY" marks the feature id.
const char* const kTabellen[] = {
    "create table DKM_POL_GEM(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOLYGON, PG MEDIUMINT, NAME TEXT)",
    "create table DKM_KAT_GEM(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOLYGON, KG MEDIUMINT, NAME TEXT, "
    "PG MEDIUMINT)",
    "create table DKM_GST(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOLYGON, GST MEDIUMINT, KG MEDIUMINT, "
    "NUMMER TEXT, G TEXT, GB MEDIUMINT, EZ MEDIUMINT, GFN TEXT, GFT TEXT, FLAECHE DOUBLE, GSTNR TEXT, EZNR TEXT)",
    "create table DKM_GST_TEXT(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOINT, GST MEDIUMINT, "
    "DKM_TYP TEXT, GEOM_RO DOUBLE, GEOM_TEXT TEXT)",
    "create table DKM_GST_SYMBOL(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOINT, GST MEDIUMINT, "
    "DKM_SYMBOL TEXT, DKM_LAYER TEXT, GEOM_OR DOUBLE)",
    "create table DKM_NUTZ_FL(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOLYGON, GST MEDIUMINT, "
    "NUTZUNGSART TEXT, STATISTIK MEDIUMINT, FLAECHE DOUBLE)",
    "create table DKM_SG(GDO_GID INTEGER primary key autoincrement, GEOM MULTILINESTRING, GST MEDIUMINT)",
    "create table DKM_GRENZPUNKT(GDO_GID INTEGER primary key autoincrement, GEOM MULTIPOINT, NUMMER TEXT, GFN TEXT, "
    "TYP TEXT, SUBTYP TEXT, GEOM_OR DOUBLE)",
    "create table GDB_NUTZUNGSAB(ID INTEGER primary key autoincrement, GST MEDIUMINT, BENUETZUNGSART TEXT, "
    "NUTZUNG TEXT, FLAECHENINDIKATOR TEXT, EMZ MEDIUMINT, BKZ DOUBLE, FLAECHE MEDIUMINT)",
    "create table GDB_EIGENTUEMER(ID INTEGER primary key autoincrement, GB MEDIUMINT, EZ MEDIUMINT, LNR MEDIUMINT, "
    "ZAEHLER INTEGER, NENNER INTEGER, NAME TEXT, VORNAME TEXT, ADRESSE1 TEXT, ADRESSE2 TEXT, TITEL_VOR TEXT, "
    "TITEL_NACH TEXT, GEBURTSDATUM TEXT, IST_JURISTISCH TEXT, VERTRETUNG TEXT, REGISTERART TEXT, REGISTERCODE TEXT, "
    "EZNR TEXT)",
};

// Pairs each feature table with the type entered in gpkg_geometry_columns, which matches the
// declared GEOM type in kTabellen.
struct TEbene {
  const char* Tabelle;
  const char* Typ;
};
// Verzeichne registers exactly these eight and Entferne unregisters them. The GDB_ tables have no
// geometry and are kept apart below.
const TEbene kEbenen[] = {{"DKM_POL_GEM", "MULTIPOLYGON"},    {"DKM_KAT_GEM", "MULTIPOLYGON"},
                          {"DKM_GST", "MULTIPOLYGON"},        {"DKM_GST_TEXT", "MULTIPOINT"},
                          {"DKM_GST_SYMBOL", "MULTIPOINT"},   {"DKM_NUTZ_FL", "MULTIPOLYGON"},
                          {"DKM_SG", "MULTILINESTRING"},      {"DKM_GRENZPUNKT", "MULTIPOINT"}};
const char* const kAttributTabellen[] = {"GDB_NUTZUNGSAB", "GDB_EIGENTUEMER"};

// The R-tree of a feature table and the triggers that keep it current when the file is
// edited later (GeoPackage 1.2, R-tree spatial index extension), and the feature counts.
const char* const kIndexTrigger[] = {
    "CREATE TRIGGER rtree_<t>_<c>_insert AFTER INSERT ON <t> WHEN (new.<c> NOT NULL AND NOT ST_IsEmpty(NEW.<c>)) "
    "BEGIN INSERT OR REPLACE INTO rtree_<t>_<c> VALUES (NEW.<i>, ST_MinX(NEW.<c>), ST_MaxX(NEW.<c>), "
    "ST_MinY(NEW.<c>), ST_MaxY(NEW.<c>)); END",
    "CREATE TRIGGER rtree_<t>_<c>_update1 AFTER UPDATE OF <c> ON <t> WHEN OLD.<i> = NEW.<i> AND "
    "(NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>)) BEGIN INSERT OR REPLACE INTO rtree_<t>_<c> VALUES (NEW.<i>, "
    "ST_MinX(NEW.<c>), ST_MaxX(NEW.<c>), ST_MinY(NEW.<c>), ST_MaxY(NEW.<c>)); END",
    "CREATE TRIGGER rtree_<t>_<c>_update2 AFTER UPDATE OF <c> ON <t> WHEN OLD.<i> = NEW.<i> AND "
    "(NEW.<c> ISNULL OR ST_IsEmpty(NEW.<c>)) BEGIN DELETE FROM rtree_<t>_<c> WHERE id = OLD.<i>; END",
    "CREATE TRIGGER rtree_<t>_<c>_update3 AFTER UPDATE ON <t> WHEN OLD.<i> != NEW.<i> AND "
    "(NEW.<c> NOTNULL AND NOT ST_IsEmpty(NEW.<c>)) BEGIN DELETE FROM rtree_<t>_<c> WHERE id = OLD.<i>; "
    "INSERT OR REPLACE INTO rtree_<t>_<c> VALUES (NEW.<i>, ST_MinX(NEW.<c>), ST_MaxX(NEW.<c>), ST_MinY(NEW.<c>), "
    "ST_MaxY(NEW.<c>)); END",
    "CREATE TRIGGER rtree_<t>_<c>_update4 AFTER UPDATE ON <t> WHEN OLD.<i> != NEW.<i> AND "
    "(NEW.<c> ISNULL OR ST_IsEmpty(NEW.<c>)) BEGIN DELETE FROM rtree_<t>_<c> WHERE id IN (OLD.<i>, NEW.<i>); END",
    "CREATE TRIGGER rtree_<t>_<c>_delete AFTER DELETE ON <t> WHEN old.<c> NOT NULL BEGIN "
    "DELETE FROM rtree_<t>_<c> WHERE id = OLD.<i>; END",
    "CREATE TRIGGER trigger_delete_feature_count_<t> AFTER DELETE ON <t> BEGIN UPDATE gpkg_ogr_contents SET "
    "feature_count = feature_count - 1 WHERE table_name = '<t>'; END",
    "CREATE TRIGGER trigger_insert_feature_count_<t> AFTER INSERT ON <t> BEGIN UPDATE gpkg_ogr_contents SET "
    "feature_count = feature_count + 1 WHERE table_name = '<t>'; END",
};
// This list must name every trigger that kIndexTrigger creates, spelled the same way. Otherwise
// Entferne would leave one behind, and the next Verzeichne would fail when it creates that trigger
// again.
const char* const kTriggerNamen[] = {"rtree_<t>_<c>_insert",  "rtree_<t>_<c>_update1", "rtree_<t>_<c>_update2",
                                     "rtree_<t>_<c>_update3", "rtree_<t>_<c>_update4", "rtree_<t>_<c>_delete",
                                     "trigger_delete_feature_count_<t>", "trigger_insert_feature_count_<t>"};

// Table names are our own constants; nothing from the input reaches these statements.
std::string Setze(std::string s, const std::string& Tabelle) {
  // Each placeholder is replaced everywhere, and the search resumes after the inserted text.
  // Example: "rtree_<t>_<c>_insert" with DKM_SG gives "rtree_DKM_SG_GEOM_insert".
  for (const auto& [von, nach] : {std::pair<std::string, std::string>{"<t>", Tabelle}, {"<c>", "GEOM"}, {"<i>", "GDO_GID"}})
    for (std::size_t p = s.find(von); p != std::string::npos; p = s.find(von, p + nach.size())) s.replace(p, von.size(), nach);
  return s;
}

// Absent or empty text becomes NULL. Otherwise atoi reads the leading digits, so "12a" gives 12
// and text without digits gives 0.
std::optional<std::int32_t> Zahl(const std::optional<std::string>& t) {
  if (!t || t->empty()) return std::nullopt;
  return std::atoi(t->c_str());
}

}  // namespace

TGpkgSchreiber::TGpkgSchreiber(THauptModell& Modell, TTopologieStufen& Stufen) : TEbenenSchreiber(Modell, Stufen) {}

// A destructor must not throw. If a transaction is still open, SQLite rolls it back when the
// connection closes.
TGpkgSchreiber::~TGpkgSchreiber() {
  try {
    Schliesse();
  } catch (...) {
  }
}

void TGpkgSchreiber::Schliesse() {
  // The cached statements hold a reference to the connection, so they are finalized before it
  // closes.
  einfuegen_.clear();
  db_.reset();
  transaktion_ = false;
}

void TGpkgSchreiber::Verbinde() {
  // Returning early when already connected lets each unit and SchliesseLauf call this again after
  // an earlier Abbruch closed the file.
  if (db_) return;
  db_ = std::make_unique<TGpkgDatenbank>(datei_);
  try {
    const std::int64_t kennung = db_->Ganz("PRAGMA application_id");
    const std::int64_t tabellen =
        db_->Ganz("select count(*) from sqlite_master where type = 'table' and name in "
                  "('gpkg_contents', 'gpkg_geometry_columns', 'gpkg_spatial_ref_sys', 'gpkg_extensions', "
                  "'gpkg_ogr_contents')");
    // The template must carry the GeoPackage application id and all five metadata tables. A
    // mismatch leaves LetzterFehler untouched, so it is reported as "not a GeoPackage".
    if (kennung != 0x47504B47 || tabellen != 5) throw EFehler("keine GeoPackage-Vorlage dieses Programms");
  } catch (const std::exception& e) {
    // A file another program holds open may well be a GeoPackage: the user has to close
    // that program, not look for another file.
    const int rc = db_->LetzterFehler() & 0xff;
    // The connection is dropped before throwing, so the next Verbinde opens the file afresh.
    db_.reset();
    // The mask reduces an extended code to its primary one, so the busy and locked variants all
    // land here.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
      throw EDateiFehler("Das GeoPackage \"" + datei_ + "\" ist von einem anderen Programm gesperrt: " + e.what());
    throw EDateiFehler("Die Datei \"" + datei_ + "\" ist kein GeoPackage: " + e.what());
  }
  // A crash loses at most the community being written; the journal keeps the file sound.
  db_->Ausfuehren("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY");
  const auto fehler = db_->LadeErweiterung("mod_spatialite");
  // No error text means the extension loaded.
  spatialite_ = !fehler;
  if (spatialite_) {
    try {
      // SpatiaLite reads GeoPackage blobs only in this mode.
      db_->Ausfuehren("SELECT EnableGpkgAmphibiousMode()");
    } catch (const std::exception&) {
      spatialite_ = false;
    }
  }
  // This is reported once per run: Oeffne clears the flag, while Verbinde runs again after every
  // reconnect. When loading worked but the mode failed, fehler is empty and the fallback text is
  // shown.
  if (!spatialite_ && !spatialiteGemeldet_) {
    spatialiteGemeldet_ = true;
    m_.Protokolliere("Hinweis: mod_spatialite kann nicht geladen werden (" + fehler.value_or("GeoPackage-Funktionen fehlen") +
                     "); der räumliche Index des GeoPackages wird ohne SpatiaLite gefüllt.");
  }
}

void TGpkgSchreiber::Beginne() {
  // IMMEDIATE takes the write lock at once. A file held by another program therefore fails here,
  // after the busy timeout, before any row is written.
  db_->Ausfuehren("BEGIN IMMEDIATE");
  transaktion_ = true;
}

void TGpkgSchreiber::Bestaetige() {
  if (!transaktion_) return;
  db_->Ausfuehren("COMMIT");
  transaktion_ = false;
  // The envelopes now match the committed rows, and Abbruch restores this copy after a rollback.
  huellenBestaetigt_ = huellen_;
}

void TGpkgSchreiber::Oeffne() {
  // Every run starts from a fresh connection and empty envelopes.
  Schliesse();
  offen_ = false;
  verzeichnet_ = false;
  spatialiteGemeldet_ = false;
  huellen_.clear();
  huellenBestaetigt_.clear();
  datei_ = m_.GPKGDatei;
  if (datei_.empty()) throw EDateiFehler("Es ist kein GeoPackage angegeben (Name des GeoPackages).");
  Verbinde();
  srid_ = m_.GetSRID();
  Beginne();
  // These are plain create table statements, so the template must not hold these tables yet.
  // Otherwise the first statement throws, and offen_ stays false.
  for (const char* sql : kTabellen) db_->Ausfuehren(sql);
  Bestaetige();
  offen_ = true;
}

TGpkgAnweisung& TGpkgSchreiber::Einfuegen(const std::string& Tabelle, const std::string& Spalten, int Anzahl) {
  // One statement per table is prepared on first use, and later calls reuse it whatever Spalten
  // they pass. For example, Anzahl 3 yields "values(?,?,?)".
  auto& a = einfuegen_[Tabelle];
  if (!a) {
    std::string werte;
    for (int i = 0; i < Anzahl; ++i) werte += i ? ",?" : "?";
    a = std::make_unique<TGpkgAnweisung>(*db_, "insert into " + Tabelle + "(" + Spalten + ") values(" + werte + ")");
  }
  return *a;
}

void TGpkgSchreiber::Geometrie(TGpkgAnweisung& A, const std::string& Tabelle, const TStrukturToGP& S) {
  // Parameter 1 is always the geometry, so every geometric insert lists GEOM first.
  A.Blob(1, S.GetBuf());
  // FXmin to FYmax already cover all earlier blobs of this writer, so folding them in per row
  // gives the same result as folding once at the end.
  THuelle& h = huellen_[Tabelle];
  h.MinX = std::min(h.MinX, S.FXmin);
  h.MaxX = std::max(h.MaxX, S.FXmax);
  h.MinY = std::min(h.MinY, S.FYmin);
  h.MaxY = std::max(h.MaxY, S.FYmax);
}

// ---------------------------------------------------------------------------------

void TGpkgSchreiber::SchreibeEinheit(const std::string& Einheit) {
  if (!offen_ || !stufen_.Struktur()) return;
  Verbinde();
  // The transaction stays open across all of the unit's layers until EinheitGezaehlt commits it or
  // Abbruch rolls it back.
  Beginne();
  // A registration left by an earlier Abbruch is lifted first. Otherwise the inserts would fire
  // its R-tree and count triggers, whose ST_ functions exist only with SpatiaLite. Verzeichne
  // rebuilds everything at the end.
  if (verzeichnet_) Entferne();
  m_.SetUmbildungZiel();
  srid_ = m_.GetSRID();
  m_.Protokolliere("*** GeoPackage ***");
  const TAusgabeQuelle q = Quelle();
  SchreibeFlaechenUndGrenzen(q, Einheit);
  m_.Protokolliere("exportiere Grenzpunkte");
  SchreibeGP(q);
}

// The unit has gone through every target and is counted: it is final now. Until then a
// fault anywhere in the unit drops its rows, and only its rows.
void TGpkgSchreiber::EinheitGezaehlt() {
  // Without a connection nothing is pending.
  if (db_) Bestaetige();
}

void TGpkgSchreiber::SchreibeKG(const TAusgabeQuelle& Q) {
  TStrukturToGPPolygon s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  s.SetPolyArray(&Q.S->KGPolygone);
  TGpkgAnweisung& a = Einfuegen("DKM_KAT_GEM", "GEOM, KG, NAME, PG", 4);
  for (const TKGZeile& z : KGZeilen(Q)) {
    s.WritePolygone({z.Polygon});
    Geometrie(a, "DKM_KAT_GEM", s);
    // Parameters 2 to 4 follow the column order KG, NAME, PG, and a row without a number gets NULL
    // for KG.
    if (z.MitNummer) a.Ganz(2, z.KG); else a.Null(2);
    a.Text(3, z.Name);
    a.Ganz(4, z.PG);
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibeGST(const TAusgabeQuelle& Q) {
  TStrukturToGPPolygon s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  s.SetPolyArray(&Q.S->GSTPolygone);
  TGpkgAnweisung& a =
      Einfuegen("DKM_GST", "GEOM, GST, KG, NUMMER, G, GB, EZ, GFN, GFT, FLAECHE, GSTNR, EZNR", 12);
  for (const TGSTZeile& z : GSTZeilen(Q)) {
    s.WritePolygone({z.Polygon});
    Geometrie(a, "DKM_GST", s);
    a.Ganz(2, z.ID);
    // An empty KG text is stored as NULL rather than 0.
    a.Ganz(3, Zahl(z.KG));
    a.Text(4, z.Nummer);
    a.Text(5, z.G);
    a.Ganz(6, z.GB);
    a.Ganz(7, z.EZ);
    a.Text(8, z.GFN);
    a.Text(9, z.GFT);
    // Whole square metres; the column's numeric affinity stores the text as a number.
    a.Text(10, FlaecheText(z.Flaeche));
    a.Text(11, z.GSTNR);
    a.Text(12, z.EZNR);
    a.Ausfuehren();
  }
  // Symbols and label points follow the parcels in the same transaction.
  SchreibeGSTSymbol(Q);
  SchreibeGSTText(Q);
}

void TGpkgSchreiber::SchreibeGSTSymbol(const TAusgabeQuelle& Q) {
  TStrukturToGPPoint s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  TGpkgAnweisung& a = Einfuegen("DKM_GST_SYMBOL", "GEOM, GST, DKM_SYMBOL, DKM_LAYER, GEOM_OR", 5);
  for (const TGSTSymbolZeile& z : GSTSymbolZeilen(Q)) {
    // The arguments are M, Z, Hoch, Rechts, and only Rechts and Hoch reach the two-dimensional
    // blob.
    s.WritePoint(0, -1, z.Hoch, z.Rechts);
    Geometrie(a, "DKM_GST_SYMBOL", s);
    a.Ganz(2, z.GST);
    a.Text(3, z.Symbol);
    a.Text(4, z.Layer);
    a.Zahl(5, z.Drehung);
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibeGSTText(const TAusgabeQuelle& Q) {
  TStrukturToGPPoint s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  TGpkgAnweisung& a = Einfuegen("DKM_GST_TEXT", "GEOM, GST, DKM_TYP, GEOM_RO, GEOM_TEXT", 5);
  for (const TGSTTextZeile& z : GSTTextZeilen(Q)) {
    s.WritePoint(0, -1, z.Hoch, z.Rechts);
    Geometrie(a, "DKM_GST_TEXT", s);
    a.Ganz(2, z.GST);
    a.Text(3, z.Typ);
    a.Zahl(4, z.Drehung);
    a.Text(5, z.Text);
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibeNF(const TAusgabeQuelle& Q) {
  TStrukturToGPPolygon s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  s.SetPolyArray(&Q.S->NFPolygone);
  TGpkgAnweisung& a = Einfuegen("DKM_NUTZ_FL", "GEOM, GST, NUTZUNGSART, STATISTIK, FLAECHE", 5);
  for (const TNFZeile& z : NFZeilen(Q)) {
    s.WritePolygone({z.Polygon});
    Geometrie(a, "DKM_NUTZ_FL", s);
    a.Ganz(2, z.GST);
    a.Text(3, z.NutzungsArt);
    a.Ganz(4, z.Statistik);
    a.Text(5, FlaecheText(z.Flaeche));
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibeNA(const TAusgabeQuelle& Q, const std::string& Einheit) {
  // This is an attribute table without geometry, so parameters start at 1 with GST.
  TGpkgAnweisung& a = Einfuegen("GDB_NUTZUNGSAB",
                                "GST, BENUETZUNGSART, NUTZUNG, FLAECHENINDIKATOR, EMZ, BKZ, FLAECHE", 7);
  for (const TNAZeile& z : NAZeilen(Q, Einheit)) {
    a.Ganz(1, z.GST);
    a.Text(2, z.Benuetzungsart);
    a.Text(3, z.Nutzung);
    a.Text(4, z.Flaechenindikator);
    a.Ganz(5, z.EMZ);
    if (z.BKZ) a.Zahl(6, *z.BKZ); else a.Null(6);
    a.Ganz(7, z.Flaeche);
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibeSG(const TAusgabeQuelle& Q) {
  TStrukturToGPPolyline s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  const TPolylineArray& l = Q.S->SGLinien;
  // The writer reads points through the line array's own point table, and each row writes the
  // entries Anfang..Ende of its line.
  s.SetPunktArray(l.PunktArray());
  s.SetPunktTab(&l.PunktTab());
  TGpkgAnweisung& a = Einfuegen("DKM_SG", "GEOM, GST", 2);
  for (const TSGZeile& z : SGZeilen(Q)) {
    const TPolylineArrayLinie& li = l.Item(z.Linie);
    s.WritePolyline(li.Anfang, li.Ende);
    Geometrie(a, "DKM_SG", s);
    a.Ganz(2, z.GST);
    a.Ausfuehren();
  }
}

// No duplicate check: a point on the border of two communities is a row of each.
void TGpkgSchreiber::SchreibeGP(const TAusgabeQuelle& Q) {
  TStrukturToGPPoint s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  TGpkgAnweisung& a = Einfuegen("DKM_GRENZPUNKT", "GEOM, NUMMER, GFN, TYP, SUBTYP", 5);
  for (const TGPZeile& z : GPZeilen(Q)) {
    s.WritePoint(0, -1, z.Hoch, z.Rechts);
    Geometrie(a, "DKM_GRENZPUNKT", s);
    a.Text(2, z.Nummer);
    a.Text(3, z.GFN);
    a.Text(4, z.Typ);
    a.Text(5, z.Subtyp);
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibePG(const TAusgabeQuelle& Q) {
  // PG polygons exist only with a run context; without one, DKM_POL_GEM stays empty.
  if (!Q.Lauf) return;
  TStrukturToGPPolygon s;
  s.ImmerMulti = true;
  s.SetSRID(srid_);
  s.SetPolyArray(&Q.Lauf->PGPolygone);
  TGpkgAnweisung& a = Einfuegen("DKM_POL_GEM", "GEOM, PG, NAME", 3);
  for (const TPGZeile& z : PGZeilen(Q, true)) {
    // A community without polygons gets no row. WritePolygone would otherwise leave its envelope
    // at 1e300 and -1e300.
    if (z.Polygone.empty()) continue;
    s.WritePolygone(z.Polygone);
    Geometrie(a, "DKM_POL_GEM", s);
    a.Ganz(2, z.PG);
    a.Text(3, z.Name);
    a.Ausfuehren();
  }
}

void TGpkgSchreiber::SchreibeEigentuemer(const TAusgabeQuelle& Q) {
  TGpkgAnweisung& a = Einfuegen("GDB_EIGENTUEMER",
                                "GB, EZ, LNR, ZAEHLER, NENNER, NAME, VORNAME, ADRESSE1, ADRESSE2, TITEL_VOR, "
                                "TITEL_NACH, GEBURTSDATUM, IST_JURISTISCH, VERTRETUNG, REGISTERART, REGISTERCODE, EZNR",
                                17);
  for (const TEigentuemerZeile& z : EigentuemerZeilen(Q)) {
    a.Ganz(1, z.GBZahl);
    a.Ganz(2, z.EZZahl);
    a.Ganz(3, z.LNRZahl);
    a.Ganz(4, z.Zaehler);
    a.Ganz(5, z.Nenner);
    // Twelve text columns follow as parameters 6 to 17, in the order of the column list above.
    int i = 6;
    for (const std::string* t : {&z.NAME, &z.VORNAME, &z.ADRESSE1, &z.ADRESSE2, &z.TITEL_VOR, &z.TITEL_NACH,
                                 &z.GEBURTSDATUM, &z.IST_JURISTISCH, &z.VERTRETUNG, &z.REGISTERART, &z.REGISTERCODE,
                                 &z.EZNR})
      a.Text(i++, *t);
    a.Ausfuehren();
  }
}

// ---------------------------------------------------------------------------------
// Registration: contents, geometry columns, spatial index, feature counts.

void TGpkgSchreiber::Verzeichne() {
  TGpkgAnweisung srs(*db_, "select count(*) from gpkg_spatial_ref_sys where srs_id = ?");
  srs.Ganz(1, srid_);
  const bool bekannt = srs.Schritt() && srs.SpalteGanz(0) > 0;
  if (srs.Schritt()) {
  }
  if (!bekannt) {
    // An identifier set in the settings that the template does not list.
    TGpkgAnweisung neu(*db_,
                       "insert into gpkg_spatial_ref_sys(srs_name, srs_id, organization, organization_coordsys_id, "
                       "definition) values(?, ?, 'EPSG', ?, 'undefined')");
    neu.Text(1, "EPSG:" + std::to_string(srid_));
    neu.Ganz(2, srid_);
    neu.Ganz(3, srid_);
    neu.Ausfuehren();
  }
  TGpkgAnweisung inhalt(*db_,
                        "insert into gpkg_contents(table_name, data_type, identifier, last_change, srs_id, min_x, "
                        "max_x, min_y, max_y) values(?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?, ?, ?, ?, ?)");
  TGpkgAnweisung spalte(*db_,
                        "insert into gpkg_geometry_columns(table_name, column_name, geometry_type_name, srs_id, z, m) "
                        "values(?, 'GEOM', ?, ?, 0, 0)");
  TGpkgAnweisung erweiterung(*db_,
                             "insert into gpkg_extensions(table_name, column_name, extension_name, definition, scope) "
                             "values(?, 'GEOM', 'gpkg_rtree_index', "
                             "'http://www.geopackage.org/spec120/#extension_rtree', 'write-only')");
  // All four statements are prepared once and reused for each table.
  TGpkgAnweisung anzahl(*db_, "insert into gpkg_ogr_contents(table_name, feature_count) values(?, ?)");
  for (const TEbene& e : kEbenen) {
    const std::string t = e.Tabelle;
    inhalt.Text(1, t);
    inhalt.Text(2, std::string("features"));
    inhalt.Text(3, t);
    inhalt.Ganz(4, srid_);
    // Parameters 5 to 8 are bound only for tables that received rows. For the others, the cleared
    // bindings leave the extent NULL rather than the previous table's.
    const auto h = huellen_.find(t);
    if (h != huellen_.end()) {
      inhalt.Zahl(5, h->second.MinX);
      inhalt.Zahl(6, h->second.MaxX);
      inhalt.Zahl(7, h->second.MinY);
      inhalt.Zahl(8, h->second.MaxY);
    }
    inhalt.Ausfuehren();
    anzahl.Text(1, t);
    // The count is taken from the table as it stands, inside the same transaction.
    anzahl.Ganz(2, db_->Ganz("select count(*) from " + t));
    anzahl.Ausfuehren();
    spalte.Text(1, t);
    spalte.Text(2, std::string(e.Typ));
    spalte.Ganz(3, srid_);
    spalte.Ausfuehren();
    erweiterung.Text(1, t);
    erweiterung.Ausfuehren();
    db_->Ausfuehren(Setze("CREATE VIRTUAL TABLE rtree_<t>_<c> USING rtree(id, minx, maxx, miny, maxy)", t));
    // The R-tree is filled before its triggers exist, and from then on the triggers keep it
    // current.
    FuelleRTree(t);
    for (const char* trigger : kIndexTrigger) db_->Ausfuehren(Setze(trigger, t));
  }
  // Attribute tables get a contents row without srs or extent, plus a feature count, but no index.
  for (const char* t : kAttributTabellen) {
    TGpkgAnweisung a(*db_,
                     "insert into gpkg_contents(table_name, data_type, identifier, last_change) "
                     "values(?, 'attributes', ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))");
    a.Text(1, std::string(t));
    a.Text(2, std::string(t));
    a.Ausfuehren();
    anzahl.Text(1, std::string(t));
    anzahl.Ganz(2, db_->Ganz(std::string("select count(*) from ") + t));
    anzahl.Ausfuehren();
  }
  // This marks the file as registered. SchreibeEinheit and SchliesseLauf call Entferne first when
  // the flag is set, since the R-tree tables and triggers created here already exist.
  verzeichnet_ = true;
}

void TGpkgSchreiber::FuelleRTree(const std::string& Tabelle) {
  if (spatialite_) {
    // With SpatiaLite the extent of each non-empty geometry is computed in SQL.
    db_->Ausfuehren(Setze("INSERT OR REPLACE INTO rtree_<t>_<c> SELECT <i>,ST_MinX(<c>),ST_MaxX(<c>),ST_MinY(<c>),"
                          "ST_MaxY(<c>) FROM <t> WHERE <c> NOT NULL AND NOT ST_IsEmpty(<c>)",
                          Tabelle));
    return;
  }
  // Without SpatiaLite the envelope comes from the blob header, which every blob of
  // this writer carries.
  TGpkgAnweisung lesen(*db_, Setze("select <i>, <c> from <t> where <c> not null", Tabelle));
  TGpkgAnweisung schreiben(*db_, Setze("insert or replace into rtree_<t>_<c> values(?, ?, ?, ?, ?)", Tabelle));
  while (lesen.Schritt()) {
    const auto blob = lesen.SpalteBlob(1);
    // A usable blob has the magic, envelope indicator 1 (minx, maxx, miny, maxy), the empty flag
    // clear, and at least 40 bytes: 8 of header and srs_id plus 32 of envelope. Other blobs get no
    // index entry.
    if (blob.size() < 40 || blob[0] != 0x47 || blob[1] != 0x50 || ((blob[3] >> 1) & 7) != 1 || (blob[3] & 0x10))
      continue;
    double h[4];
    for (int k = 0; k < 4; ++k) {
      std::uint64_t u = 0;
      // Bytes are read little-endian, highest offset first. For k = 2 the loop takes bytes 31 down
      // to 24, which hold miny.
      for (int b = 7; b >= 0; --b) u = (u << 8) | blob[static_cast<std::size_t>(8 + 8 * k + b)];
      // memcpy moves the bit pattern into the double unchanged.
      std::memcpy(&h[k], &u, 8);
    }
    schreiben.Ganz(1, lesen.SpalteGanz(0));
    // Parameters 2 to 5 are minx, maxx, miny, maxy, the column order of the R-tree table.
    for (int k = 0; k < 4; ++k) schreiben.Zahl(2 + k, h[k]);
    schreiben.Ausfuehren();
  }
}

// Undoes the registration of a file that an aborted unit left registered, so that the
// run can continue into it.
void TGpkgSchreiber::Entferne() {
  for (const TEbene& e : kEbenen) {
    // Triggers and R-trees go first, then the metadata rows of all ten tables.
    for (const char* n : kTriggerNamen) db_->Ausfuehren("DROP TRIGGER IF EXISTS " + Setze(n, e.Tabelle));
    db_->Ausfuehren(Setze("DROP TABLE IF EXISTS rtree_<t>_<c>", e.Tabelle));
  }
  // Child rows are deleted before gpkg_contents, which gpkg_geometry_columns refers to in the
  // GeoPackage schema.
  for (const char* t : {"gpkg_extensions", "gpkg_geometry_columns", "gpkg_ogr_contents", "gpkg_contents"})
    db_->Ausfuehren(std::string("delete from ") + t +
                    " where table_name in ('DKM_POL_GEM', 'DKM_KAT_GEM', 'DKM_GST', 'DKM_GST_TEXT', 'DKM_GST_SYMBOL', "
                    "'DKM_NUTZ_FL', 'DKM_SG', 'DKM_GRENZPUNKT', 'GDB_NUTZUNGSAB', 'GDB_EIGENTUEMER')");
  verzeichnet_ = false;
}

void TGpkgSchreiber::SchliesseLauf() {
  // There is nothing to finish when Oeffne failed or the run was already closed.
  if (!offen_) return;
  Verbinde();
  // Commits whatever is still pending, then opens one transaction for the run-wide layers and the
  // registration.
  Bestaetige();
  Beginne();
  if (verzeichnet_) Entferne();
  m_.Protokolliere("*** GeoPackage ***");
  try {
    const TAusgabeQuelle q = Quelle();
    // The owners before the registration, so that their count is that of the file.
    SchreibePGUndEigentuemer(q);
    // The registration and these rows commit together, so a fault in between leaves neither.
    Verzeichne();
    Bestaetige();
  } catch (...) {
    // offen_ is cleared after Abbruch, so later units and a second SchliesseLauf do nothing.
    Abbruch();
    offen_ = false;
    throw;
  }
  Schliesse();
  offen_ = false;
}

void TGpkgSchreiber::Abbruch() {
  if (!db_) return;
  try {
    einfuegen_.clear();
    // SQLite may have rolled back already (a full disk, say).
    if (db_->InTransaktion()) db_->Ausfuehren("ROLLBACK");
    transaktion_ = false;
    // Whether the file is registered is read back from the file, since the rollback may have
    // undone an Entferne or a Verzeichne. A DKM_GST contents row stands for the whole
    // registration.
    verzeichnet_ = db_->Ganz("select count(*) from gpkg_contents where table_name = 'DKM_GST'") > 0;
    // The envelopes go back to the committed state, so the extents match the rows that survived.
    huellen_ = huellenBestaetigt_;
    // What the units before wrote stays a GeoPackage a reader can open.
    if (!verzeichnet_) {
      Beginne();
      Verzeichne();
      Bestaetige();
    }
  } catch (const std::exception& e) {
    // Faults here are only logged, so they do not replace the fault that SchliesseLauf rethrows
    // after calling this.
    m_.Protokolliere(e.what());
  }
  Schliesse();
}

}  // namespace parzella
