/*
 * Wraps one SQLite connection and the statements prepared on it for the GeoPackage writer.
 * TGpkgDatenbank turns each failing SQLite code into an EDateiFehler naming the file and records
 * the code for LetzterFehler. TGpkgAnweisung prepares, binds and steps one statement and hands
 * every non-OK code to Fehler. The destructor uses sqlite3_close_v2, which defers the close until
 * every statement on the connection is finalized.
 */
#include "writers/geopackage/GpkgDatenbank.h"

#include <sqlite3.h>

#include "core/Fehler.h"

namespace parzella {

TGpkgDatenbank::TGpkgDatenbank(const std::string& Datei) : datei_(Datei) {
  // The flags lack SQLITE_OPEN_CREATE, so a missing file fails here. NOMUTEX leaves it to the
  // caller to keep threads from sharing the connection at once.
  const int rc = sqlite3_open_v2(Datei.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails and keeps the message on it. Only
    // without a handle is the generic text for rc used.
    const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw EDateiFehler("Das GeoPackage \"" + Datei + "\" kann nicht geöffnet werden: " + text);
  }
  // With extended codes on, LetzterFehler can hold a primary code plus a subcode, which is why
  // callers mask it with 0xff.
  sqlite3_extended_result_codes(db_, 1);
  // Another program holding the file gets a moment, then the run reports it.
  sqlite3_busy_timeout(db_, 2000);
}

TGpkgDatenbank::~TGpkgDatenbank() { sqlite3_close_v2(db_); }

void TGpkgDatenbank::Fehler(int rc, const std::string& Was) {
  letzterFehler_ = rc;
  std::string text = sqlite3_errmsg(db_);
  // When the failing call left no message, errmsg reads "not an error", so the generic text for rc
  // replaces it.
  if (text.empty() || text == "not an error") text = sqlite3_errstr(rc);
  throw EDateiFehler("GeoPackage \"" + datei_ + "\": " + (Was.empty() ? "" : Was + ": ") + text);
}

void TGpkgDatenbank::Ausfuehren(const std::string& Sql) {
  char* meldung = nullptr;
  const int rc = sqlite3_exec(db_, Sql.c_str(), nullptr, nullptr, &meldung);
  if (rc == SQLITE_OK) return;
  const std::string text = meldung ? meldung : sqlite3_errstr(rc);
  sqlite3_free(meldung);
  letzterFehler_ = rc;
  throw EDateiFehler("GeoPackage \"" + datei_ + "\": " + text);
}

std::int64_t TGpkgDatenbank::Ganz(const std::string& Sql) {
  TGpkgAnweisung a(*this, Sql);
  return a.Schritt() ? a.SpalteGanz(0) : 0;
}

bool TGpkgDatenbank::InTransaktion() { return sqlite3_get_autocommit(db_) == 0; }

std::optional<std::string> TGpkgDatenbank::LadeErweiterung(const std::string& Name) {
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
  char* meldung = nullptr;
  const int rc = sqlite3_load_extension(db_, Name.c_str(), nullptr, &meldung);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  if (rc == SQLITE_OK) return std::nullopt;
  std::string text = meldung ? meldung : sqlite3_errstr(rc);
  sqlite3_free(meldung);
  return text;
}

TGpkgAnweisung::TGpkgAnweisung(TGpkgDatenbank& Db, const std::string& Sql) : db_(Db) {
  const int rc = sqlite3_prepare_v2(db_.Handle(), Sql.c_str(), -1, &st_, nullptr);
  if (rc != SQLITE_OK) db_.Fehler(rc);
}

TGpkgAnweisung::~TGpkgAnweisung() { sqlite3_finalize(st_); }

void TGpkgAnweisung::Pruefe(int rc) {
  if (rc != SQLITE_OK) db_.Fehler(rc);
}

void TGpkgAnweisung::Null(int i) { Pruefe(sqlite3_bind_null(st_, i)); }
void TGpkgAnweisung::Ganz(int i, std::int64_t Wert) { Pruefe(sqlite3_bind_int64(st_, i, Wert)); }
void TGpkgAnweisung::Zahl(int i, double Wert) { Pruefe(sqlite3_bind_double(st_, i, Wert)); }
void TGpkgAnweisung::Text(int i, const std::string& Wert) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so Wert may go away right after binding.
  Pruefe(sqlite3_bind_text(st_, i, Wert.data(), static_cast<int>(Wert.size()), SQLITE_TRANSIENT));
}
// The buffer is reused for the next row, so SQLite copies it.
void TGpkgAnweisung::Blob(int i, std::span<const std::uint8_t> Wert) {
  Pruefe(sqlite3_bind_blob(st_, i, Wert.data(), static_cast<int>(Wert.size()), SQLITE_TRANSIENT));
}

bool TGpkgAnweisung::Schritt() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  // The statement is reset on DONE and on error alike, so it can be stepped again for the next
  // row. A ROW result leaves it positioned on that row.
  sqlite3_reset(st_);
  if (rc != SQLITE_DONE) db_.Fehler(rc);
  return false;
}

void TGpkgAnweisung::Ausfuehren() {
  while (Schritt()) {
  }
  // Clearing the bindings makes every parameter that is not bound for the next row NULL.
  // Verzeichne relies on this for tables without an envelope.
  sqlite3_clear_bindings(st_);
}

std::int64_t TGpkgAnweisung::SpalteGanz(int i) const { return sqlite3_column_int64(st_, i); }
double TGpkgAnweisung::SpalteZahl(int i) const { return sqlite3_column_double(st_, i); }
bool TGpkgAnweisung::SpalteNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
std::span<const std::uint8_t> TGpkgAnweisung::SpalteBlob(int i) const {
  // The pointer is valid only until the next step or reset, and for an empty blob it may be null
  // with size 0.
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, i));
  return {p, static_cast<std::size_t>(sqlite3_column_bytes(st_, i))};
}

}  // namespace parzella
