// Writes the empty GeoPackage template of the program folder ("GeoPackage/Parzella.gpkg"):
// the metadata tables of GeoPackage 1.2 and a spatial reference row for every system a
// run can write, with its WKT from PROJ's EPSG database. No layer tables: the writer
// creates them.
//
//   gpkgvorlage ORDNER
#include <proj.h>
#include <sqlite3.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

const char* const kDDL = R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10200;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE, description TEXT DEFAULT '',
  last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL,
  z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE gpkg_extensions (
  table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, definition TEXT NOT NULL, scope TEXT NOT NULL,
  CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
CREATE TABLE gpkg_ogr_contents (table_name TEXT NOT NULL PRIMARY KEY, feature_count INTEGER DEFAULT NULL);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system');
)SQL";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Aufruf: gpkgvorlage ORDNER\n";
    return 2;
  }
  const std::filesystem::path ordner = std::filesystem::path(argv[1]) / "GeoPackage";
  std::filesystem::create_directories(ordner);
  const std::filesystem::path ziel = ordner / "Parzella.gpkg";
  const std::filesystem::path neu = ordner / "Parzella.gpkg.neu";
  std::filesystem::remove(neu);
  sqlite3* db = nullptr;
  auto fehler = [&](const std::string& was) {
    std::cerr << neu.string() << ": " << was << ": " << (db ? sqlite3_errmsg(db) : "") << "\n";
    sqlite3_close(db);
    std::filesystem::remove(neu);
    return 1;
  };
  if (sqlite3_open(neu.c_str(), &db) != SQLITE_OK) return fehler("öffnen");
  // Large pages suit the bulk of polygon blobs a run appends; fixed before the first table.
  if (sqlite3_exec(db, "PRAGMA page_size = 8192", nullptr, nullptr, nullptr) != SQLITE_OK) return fehler("page_size");
  if (sqlite3_exec(db, kDDL, nullptr, nullptr, nullptr) != SQLITE_OK) return fehler("Tabellen");
  // Every identifier the settings offer by default (meridian strips, Bundesmeldenetz,
  // Lambert, UTM; WGS 84 as GeoPackage asks); others are added by the writer when a run uses them.
  const int codes[] = {4326, 31254, 31255, 31256, 31257, 31258, 31259, 31287, 25832, 25833};
  PJ_CONTEXT* ctx = proj_context_create();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO gpkg_spatial_ref_sys VALUES (?, ?, 'EPSG', ?, ?, NULL)", -1, &st, nullptr);
  int rc = 0;
  for (int c : codes) {
    PJ* crs = proj_create_from_database(ctx, "EPSG", std::to_string(c).c_str(), PJ_CATEGORY_CRS, false, nullptr);
    const char* wkt = crs ? proj_as_wkt(ctx, crs, PJ_WKT1_GDAL, nullptr) : nullptr;
    const char* name = crs ? proj_get_name(crs) : nullptr;
    if (!wkt || !name) {
      std::cerr << "EPSG:" << c << " ist in PROJ nicht bekannt\n";
      rc = 1;
    } else {
      sqlite3_bind_text(st, 1, name, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, c);
      sqlite3_bind_int(st, 3, c);
      sqlite3_bind_text(st, 4, wkt, -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) != SQLITE_DONE) rc = 1;
      sqlite3_reset(st);
    }
    proj_destroy(crs);
  }
  sqlite3_finalize(st);
  proj_context_destroy(ctx);
  if (rc != 0) return fehler("Bezugssysteme");
  if (sqlite3_close(db) != SQLITE_OK) return fehler("schließen");
  db = nullptr;
  std::filesystem::rename(neu, ziel);
  return 0;
}
