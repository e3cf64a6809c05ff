#include "platform/DbfTabelle.h"

#include <shapefil.h>

#include <charconv>
#include <cmath>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/StringDatei.h"

namespace parzella {

namespace {

DBFHandle H(void* p) { return static_cast<DBFHandle>(p); }

// shapelib reports its read faults through a hook; the message goes into the error the
// table raises instead of onto the standard error stream.
thread_local std::string letzterFehler;

void MerkeFehler(const char* Meldung) {
  letzterFehler = Meldung != nullptr ? Meldung : "";
  while (!letzterFehler.empty() && (letzterFehler.back() == '.' || letzterFehler.back() == '\n')) letzterFehler.pop_back();
}

SAHooks Hooks() {
  SAHooks h;
  SASetupDefaultHooks(&h);
  h.Error = MerkeFehler;
  return h;
}

}  // namespace

std::string FeldFehltText(const std::string& Name) {
  return "fehlerhafte dBASE-Struktur: Feld \"" + Name + "\" nicht vorhanden!";
}

TDbfTabelle::TDbfTabelle(std::string Pfad) : pfad_(std::move(Pfad)) {
  SAHooks hooks = Hooks();
  letzterFehler.clear();
  dbf_ = DBFOpenLL(pfad_.c_str(), "rb", &hooks);
  if (dbf_ == nullptr)
    throw EEingabeFehler("Die dBASE-Tabelle \"" + pfad_ + "\" kann nicht geöffnet werden." +
                       (letzterFehler.empty() ? "" : " (" + letzterFehler + ")"));
}

TDbfTabelle::~TDbfTabelle() {
  if (dbf_ != nullptr) DBFClose(H(dbf_));
}

std::int32_t TDbfTabelle::AnzahlSaetze() const { return DBFGetRecordCount(H(dbf_)); }

int TDbfTabelle::Feld(const std::string& Name) const {
  const auto it = felder_.find(Name);
  if (it != felder_.end()) return it->second;
  // shapelib compares field names without regard to case.
  const int f = DBFGetFieldIndex(H(dbf_), Name.c_str());
  felder_.emplace(Name, f);
  return f;
}

int TDbfTabelle::FeldPflicht(const std::string& Name) const {
  const int f = Feld(Name);
  if (f < 0) throw EEingabeFehler(FeldFehltText(Name) + "\n" + pfad_);
  return f;
}

void TDbfTabelle::PruefeSatz(std::int32_t Satz) const {
  if (Satz < 1 || Satz > AnzahlSaetze())
    throw EEingabeFehler("Die dBASE-Tabelle hat keinen Datensatz " + std::to_string(Satz) + ".\n" + pfad_);
}

bool TDbfTabelle::Geloescht(std::int32_t Satz) const {
  PruefeSatz(Satz);
  return DBFIsRecordDeleted(H(dbf_), Satz - 1) != 0;
}

std::string TDbfTabelle::Text(std::int32_t Satz, const std::string& Name) const {
  const int f = FeldPflicht(Name);
  PruefeSatz(Satz);
  letzterFehler.clear();
  const char* w = DBFReadStringAttribute(H(dbf_), Satz - 1, f);
  if (w == nullptr)
    throw EEingabeFehler("Der Datensatz " + std::to_string(Satz) + " der dBASE-Tabelle kann nicht gelesen werden" +
                  (letzterFehler.empty() ? "" : " (" + letzterFehler + ")") + ".\n" + pfad_);
  return Trim(w);
}

double TDbfTabelle::Zahl(std::int32_t Satz, const std::string& Name) const {
  const std::string t = Text(Satz, Name);
  if (t.empty()) return 0.0;
  double w = 0;
  const char* ende = t.data() + t.size();
  const char* a = t.data();
  if (*a == '+') ++a;
  const auto r = std::from_chars(a, ende, w);
  if (r.ec != std::errc() || r.ptr != ende || !std::isfinite(w))
    throw EKonvertierungsFehler("Das Feld \"" + Name + "\" im Datensatz " + std::to_string(Satz) +
                                " enthält keine Zahl: \"" + AnsiToUtf8(t) + "\".\n" + pfad_);
  return w;
}

std::int32_t TDbfTabelle::Ganz(std::int32_t Satz, const std::string& Name) const {
  const double w = Zahl(Satz, Name);
  if (w < -2147483648.0 || w > 2147483647.0)
    throw EKonvertierungsFehler("Das Feld \"" + Name + "\" im Datensatz " + std::to_string(Satz) +
                                " enthält keine ganze Zahl im zulässigen Bereich.\n" + pfad_);
  return static_cast<std::int32_t>(std::trunc(w));
}

}  // namespace parzella
