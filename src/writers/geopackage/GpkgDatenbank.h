// The SQLite connection of the GeoPackage target: statements prepared once, values
// only ever bound, and every fault reported with the file it concerns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace parzella {

class TGpkgDatenbank;

class TGpkgAnweisung {
 public:
  TGpkgAnweisung(TGpkgDatenbank& Db, const std::string& Sql);
  ~TGpkgAnweisung();
  TGpkgAnweisung(const TGpkgAnweisung&) = delete;
  TGpkgAnweisung& operator=(const TGpkgAnweisung&) = delete;

  // Columns from 1.
  void Null(int i);
  void Ganz(int i, std::int64_t Wert);
  void Zahl(int i, double Wert);
  void Text(int i, const std::string& Wert);
  void Blob(int i, std::span<const std::uint8_t> Wert);
  void Ganz(int i, const std::optional<std::int32_t>& Wert) { Wert ? Ganz(i, *Wert) : Null(i); }
  void Text(int i, const std::optional<std::string>& Wert) { Wert ? Text(i, *Wert) : Null(i); }

  // One step; true while rows come. Execute-only statements are reset afterwards.
  bool Schritt();
  void Ausfuehren();
  std::int64_t SpalteGanz(int i) const;
  double SpalteZahl(int i) const;
  std::span<const std::uint8_t> SpalteBlob(int i) const;
  bool SpalteNull(int i) const;

 private:
  void Pruefe(int rc);
  TGpkgDatenbank& db_;
  sqlite3_stmt* st_ = nullptr;
};

class TGpkgDatenbank {
 public:
  // Opens an existing file for writing; it is never created here.
  explicit TGpkgDatenbank(const std::string& Datei);
  ~TGpkgDatenbank();
  TGpkgDatenbank(const TGpkgDatenbank&) = delete;
  TGpkgDatenbank& operator=(const TGpkgDatenbank&) = delete;

  void Ausfuehren(const std::string& Sql);
  std::int64_t Ganz(const std::string& Sql);
  // Loads a SQLite extension by name; the reason when it cannot be loaded.
  std::optional<std::string> LadeErweiterung(const std::string& Name);
  [[noreturn]] void Fehler(int rc, const std::string& Was = std::string());
  bool InTransaktion();
  // The SQLite code of the last fault raised (0 before any): whether another program
  // holds the file, which no message text should be parsed for.
  int LetzterFehler() const { return letzterFehler_; }
  sqlite3* Handle() { return db_; }
  const std::string& Datei() const { return datei_; }

 private:
  sqlite3* db_ = nullptr;
  std::string datei_;
  int letzterFehler_ = 0;
};

}  // namespace parzella
