// Appending rows to an Access (Jet 4) file through our Jet layer, next to SQLite writing
// the same rows in one transaction.
//
// The table is a feature table as the geodatabase writer fills it: an automatic object
// ID with its unique index, a long key with a second (non-unique) index, and a 200-byte
// long binary shape. 10^6 rows. The two sides run alternately in one process, each
// first in turn, ROUNDS times (at least 3); medians, rows per second, file sizes and
// the ratio are printed. The Jet file is checked by our index checker.
//
// Fair terms: both sides may hold the same memory for their indexes (the Jet layer
// keeps up to 8192 pages of 4 KB per index, so SQLite gets a page cache of the same
// 64 MB), and both promise the same durability: the rows are on the disk when the
// commit returns (Jet: rollback journal and fsync at closing; SQLite: its rollback
// journal with synchronous=FULL at COMMIT).
//
//   bench_jet [ROUNDS]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/jet/JetDatenbank.h"
#include "platform/jet/JetPruefung.h"

namespace fs = std::filesystem;
using namespace parzella::jet;

namespace {

constexpr std::int64_t kZeilen = 1000000;

struct TZeilen {
  std::vector<std::int32_t> schluessel;
  std::vector<std::vector<std::uint8_t>> formen;
};

const TZeilen& Daten() {
  static const TZeilen d = [] {
    TZeilen z;
    std::mt19937 rng(3);
    z.schluessel.resize(kZeilen);
    z.formen.resize(kZeilen);
    for (std::int64_t i = 0; i < kZeilen; ++i) {
      z.schluessel[i] = static_cast<std::int32_t>(rng() % 2000000000);
      z.formen[i].resize(200);
      for (auto& b : z.formen[i]) b = static_cast<std::uint8_t>(rng());
    }
    return z;
  }();
  return d;
}

std::string Datei(const char* name) { return (fs::temp_directory_path() / name).string(); }

double Sekunden(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds for the whole file, from creating it to closing it.
double JetAnhaengen(std::uintmax_t& Bytes) {
  const TZeilen& d = Daten();
  const std::string datei = Datei("parzella-bench-jet.mdb");
  fs::remove(datei);
  const auto t0 = std::chrono::steady_clock::now();
  {
    auto db = TJetDatenbank::Erzeuge(datei);
    TJetTabelle& t = db->ErzeugeTabelle(
        {"DKM_GST",
         {{"OBJECTID", TJetTyp::Long, 0, true}, {"GST", TJetTyp::Long}, {"SHAPE", TJetTyp::LangBinaer}},
         {{"FDO_OBJECTID", {"OBJECTID"}, {}, true}, {"GST", {"GST"}, {}}}});
    std::vector<TJetWert> w(3);
    for (std::int64_t i = 0; i < kZeilen; ++i) {
      w[0] = TJetWert();
      w[1] = d.schluessel[i];
      w[2] = TJetWert(d.formen[i]);
      t.FuegeEin(w);
    }
    db->Schliesse();
  }
  const double s = Sekunden(t0);
  Bytes = fs::file_size(datei);
  const TJetPruefBericht b = PruefeJetDatei(datei);
  if (!b.Ok()) throw std::runtime_error("Indexprüfung: " + b.Text());
  fs::remove(datei);
  return s;
}

void Sql(sqlite3* db, const char* s) {
  char* fehler = nullptr;
  if (sqlite3_exec(db, s, nullptr, nullptr, &fehler) != SQLITE_OK) {
    std::string m = fehler ? fehler : "?";
    sqlite3_free(fehler);
    throw std::runtime_error(m);
  }
}

double SqliteAnhaengen(std::uintmax_t& Bytes) {
  const TZeilen& d = Daten();
  const std::string datei = Datei("parzella-bench.sqlite");
  fs::remove(datei);
  const auto t0 = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open(datei.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
  Sql(db, "PRAGMA cache_size = -65536");
  Sql(db, "PRAGMA journal_mode = DELETE");
  Sql(db, "PRAGMA synchronous = FULL");
  Sql(db, "CREATE TABLE DKM_GST (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT, GST INTEGER, SHAPE BLOB)");
  Sql(db, "CREATE INDEX GST ON DKM_GST (GST)");
  Sql(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO DKM_GST (GST, SHAPE) VALUES (?, ?)", -1, &st, nullptr);
  for (std::int64_t i = 0; i < kZeilen; ++i) {
    sqlite3_bind_int(st, 1, d.schluessel[i]);
    sqlite3_bind_blob(st, 2, d.formen[i].data(), 200, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Sql(db, "COMMIT");
  sqlite3_close(db);
  const double s = Sekunden(t0);
  Bytes = fs::file_size(datei);
  fs::remove(datei);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int runden = std::max(3, argc > 1 ? std::atoi(argv[1]) : 3);
  Daten();
  std::vector<double> jet, sqlite;
  std::uintmax_t jetBytes = 0, sqliteBytes = 0;
  for (int r = 0; r < runden; ++r) {
    if (r % 2 == 0) {
      jet.push_back(JetAnhaengen(jetBytes));
      sqlite.push_back(SqliteAnhaengen(sqliteBytes));
    } else {
      sqlite.push_back(SqliteAnhaengen(sqliteBytes));
      jet.push_back(JetAnhaengen(jetBytes));
    }
  }
  const double j = Median(jet), q = Median(sqlite);
  std::printf("10^6 Zeilen, Mediane aus %d Runden, abwechselnd; Indexcache je Seite 64 MB, dauerhaft beim Abschluss:\n",
              runden);
  std::printf("  Jet:    %.3f s, %.0f Zeilen/s, %.1f MB\n", j, kZeilen / j, jetBytes / 1048576.0);
  std::printf("  SQLite: %.3f s, %.0f Zeilen/s, %.1f MB\n", q, kZeilen / q, sqliteBytes / 1048576.0);
  std::printf("VERHAELTNIS jet_durch_sqlite %.3f\n", j / q);
  return 0;
}
