#include "platform/jet/Ado.h"

#include <algorithm>
#include <cctype>

#include "platform/jet/JetText.h"

namespace parzella::jet {

namespace {

std::string GrossAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string TextGross(const std::string& s) {
  std::u16string u = Utf16(s);
  for (char16_t& c : u) c = NamensGross(c);
  return Utf8(u);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TeileVerbindung(const std::string& v) {
  std::vector<std::pair<std::string, std::string>> r;
  std::size_t i = 0;
  while (i < v.size()) {
    const std::size_t gleich = v.find('=', i);
    if (gleich == std::string::npos) break;
    const std::string schluessel = GrossAscii(Trim(v.substr(i, gleich - i)));
    i = gleich + 1;
    while (i < v.size() && v[i] == ' ') ++i;
    std::string wert;
    if (i < v.size() && (v[i] == '"' || v[i] == '\'')) {
      const char q = v[i++];
      while (i < v.size()) {
        if (v[i] == q) {
          if (i + 1 < v.size() && v[i + 1] == q) {
            wert += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        wert += v[i++];
      }
      while (i < v.size() && v[i] != ';') ++i;
    } else {
      const std::size_t ende = v.find(';', i);
      wert = Trim(v.substr(i, ende == std::string::npos ? std::string::npos : ende - i));
      i = ende == std::string::npos ? v.size() : ende;
    }
    if (i < v.size() && v[i] == ';') ++i;
    if (!schluessel.empty()) r.emplace_back(schluessel, wert);
  }
  return r;
}

// --- connection ---------------------------------------------------------------------------

TAdoVerbindung::~TAdoVerbindung() {
  try {
    Schliesse();
  } catch (...) {
  }
}

void TAdoVerbindung::Oeffne(const std::string& v) {
  if (db_) throw EJetFehler("Die Verbindung " + Name + " ist schon offen");
  std::string datei;
  bool nurLesen = false;
  if (v.find('=') == std::string::npos) {
    datei = v;
  } else {
    for (const auto& [k, w] : TeileVerbindung(v)) {
      if (k == "DATA SOURCE") datei = w;
      if (k == "MODE" && GrossAscii(w) == "READ") nurLesen = true;
      if (k == "PROVIDER" && GrossAscii(w).rfind("MICROSOFT.JET.OLEDB.4.0", 0) != 0)
        throw EJetFehler("Anbieter \"" + w + "\" wird nicht unterstützt (nur Microsoft.Jet.OLEDB.4.0)");
      if (k == "JET OLEDB:DATABASE PASSWORD" && !w.empty())
        throw EJetFehler("Datenbanken mit Kennwort werden nicht unterstützt");
    }
  }
  if (datei.empty()) throw EJetFehler("Die Verbindungszeichenfolge nennt keine Datei (Data Source)");
  db_ = TJetDatenbank::Oeffne(datei, nurLesen);
  ++generation_;
}

void TAdoVerbindung::Schliesse() {
  if (!db_) return;
  ++generation_;
  auto db = std::move(db_);
  try {
    db->Schliesse();
  } catch (...) {
    // A commit that failed (a full disk) leaves the file as at the commit before, not
    // retried half by the destructor.
    try {
      db->Verwerfe();
    } catch (...) {
    }
    throw;
  }
}

void TAdoVerbindung::Sichere() {
  if (!db_) throw EJetFehler("Die Verbindung " + Name + " ist nicht offen");
  db_->Sichere();
}

void TAdoVerbindung::Verwerfe() {
  if (!db_) return;
  ++generation_;
  auto db = std::move(db_);
  db->Verwerfe();
}

TJetDatenbank& TAdoVerbindung::Datenbank() {
  if (!db_) throw EJetFehler("Die Verbindung " + Name + " ist nicht offen");
  return *db_;
}

std::vector<std::string> TAdoVerbindung::TabellenNamen() const {
  if (!db_) throw EJetFehler("Die Verbindung " + Name + " ist nicht offen");
  return db_->TabellenNamen();
}

// --- fields ---------------------------------------------------------------------------------

const std::string& TAdoFeld::Name() const { return tabelle_->Tabelle().Spalten()[nr_].Name; }
TJetTyp TAdoFeld::Typ() const { return tabelle_->Tabelle().Spalten()[nr_].Typ; }
std::uint32_t TAdoFeld::Groesse() const { return tabelle_->Tabelle().Spalten()[nr_].Laenge(); }
bool TAdoFeld::AutoWert() const { return tabelle_->Tabelle().Spalten()[nr_].AutoWert(); }

const TJetWert& TAdoFeld::Wert() const {
  if (!tabelle_->Offen())
    throw EJetFehler("Die Tabelle \"" + tabelle_->TabellenName + "\" ist nicht offen");
  if (tabelle_->zustand_ == TAdoTabelle::TZustand::Lesen && tabelle_->ende_)
    throw EJetFehler("Die Tabelle \"" + tabelle_->TabellenName + "\" steht auf keinem Datensatz");
  return tabelle_->werte_[nr_];
}

bool TAdoFeld::IstNull() const { return Wert().IstNull(); }
std::int64_t TAdoFeld::AlsInteger() const { return Wert().IstNull() ? 0 : Wert().AlsGanz(); }
double TAdoFeld::AlsDouble() const { return Wert().IstNull() ? 0.0 : Wert().AlsReal(); }
std::string TAdoFeld::AlsText() const { return Wert().AlsText(); }

void TAdoFeld::Setze(const TJetWert& w) {
  auto& t = *tabelle_;
  if (t.zustand_ != TAdoTabelle::TZustand::Anhaengen && t.zustand_ != TAdoTabelle::TZustand::Bearbeiten)
    throw EJetFehler("Tabelle \"" + t.TabellenName + "\": Feld \"" + Name() +
                     "\" kann nur beim Anhängen oder Bearbeiten gesetzt werden");
  const auto& s = t.Tabelle().Spalten()[nr_];
  if (s.AutoWert()) throw EJetFehler("Tabelle \"" + t.TabellenName + "\": das Feld \"" + s.Name + "\" ist ein Autowert");
  t.werte_[nr_] = WertFuerSpalte(w, s.Typ, s.Laenge(), s.Name);
}

// --- table ------------------------------------------------------------------------------------

TAdoTabelle::TAdoTabelle(TAdoVerbindung& v) : verbindung_(v) {}
TAdoTabelle::~TAdoTabelle() = default;

bool TAdoTabelle::Offen() const {
  return zustand_ != TZustand::Geschlossen && tabelle_ && generation_ == verbindung_.Generation();
}

TJetTabelle& TAdoTabelle::Tabelle() const {
  if (!Offen()) throw EJetFehler("Die Tabelle \"" + TabellenName + "\" ist nicht offen");
  return *tabelle_;
}

void TAdoTabelle::Pruefe(TZustand soll, const char* was) const {
  if (zustand_ != soll) throw EJetFehler(std::string("Tabelle \"") + TabellenName + "\": " + was);
}

void TAdoTabelle::Oeffne() {
  if (zustand_ != TZustand::Geschlossen) Schliesse();
  tabelle_ = &verbindung_.Datenbank().TabelleOderFehler(TabellenName);
  generation_ = verbindung_.Generation();
  felder_.assign(tabelle_->Spalten().size(), TAdoFeld());
  for (std::size_t i = 0; i < felder_.size(); ++i) {
    felder_[i].tabelle_ = this;
    felder_[i].nr_ = i;
  }
  zustand_ = TZustand::Lesen;
  ParseFilter();
  Erste();
}

void TAdoTabelle::Schliesse() {
  tabelle_ = nullptr;
  zustand_ = TZustand::Geschlossen;
  felder_.clear();
  werte_.clear();
  ende_ = true;
}

int TAdoTabelle::FeldAnzahl() const { return static_cast<int>(Tabelle().Spalten().size()); }

int TAdoTabelle::FindeFeld(const std::string& name) const { return Tabelle().SpaltenIndex(name); }

TAdoFeld& TAdoTabelle::Feld(int nr) {
  if (nr < 0 || nr >= FeldAnzahl())
    throw EJetFehler("Tabelle \"" + TabellenName + "\": Feld Nummer " + std::to_string(nr) + " gibt es nicht");
  return felder_[static_cast<std::size_t>(nr)];
}

TAdoFeld& TAdoTabelle::FeldNachName(const std::string& name) {
  const int i = FindeFeld(name);
  if (i < 0) throw EJetFehler("Tabelle \"" + TabellenName + "\": Feld \"" + name + "\" nicht gefunden");
  return felder_[static_cast<std::size_t>(i)];
}

std::vector<TAdoTabelle::TIndexDef> TAdoTabelle::IndexDefs() const {
  std::vector<TIndexDef> r;
  const auto& t = Tabelle();
  for (const auto& i : t.Indizes()) {
    TIndexDef d;
    d.Name = i.Name;
    for (std::size_t s : i.Spalten) d.Felder.push_back(t.Spalten()[s].Name);
    d.Primaer = i.Primaer;
    d.Eindeutig = i.Eindeutig;
    r.push_back(std::move(d));
  }
  return r;
}

std::uint32_t TAdoTabelle::Zeilen() const { return Tabelle().Zeilen(); }

void TAdoTabelle::ParseFilter() {
  bedingungen_.clear();
  if (!Gefiltert || Trim(Filter).empty()) return;
  const std::string& f = Filter;
  std::size_t i = 0;
  auto fehler = [&](const std::string& was) {
    throw EJetFehler("Tabelle \"" + TabellenName + "\": Filter \"" + Filter + "\" " + was);
  };
  auto leer = [&] {
    while (i < f.size() && std::isspace(static_cast<unsigned char>(f[i]))) ++i;
  };
  while (true) {
    leer();
    std::string feld;
    if (i < f.size() && f[i] == '[') {
      const std::size_t e = f.find(']', i);
      if (e == std::string::npos) fehler("hat kein ']'");
      feld = f.substr(i + 1, e - i - 1);
      i = e + 1;
    } else {
      while (i < f.size() && !std::isspace(static_cast<unsigned char>(f[i])) && f[i] != '=') feld += f[i++];
    }
    leer();
    if (i >= f.size() || f[i] != '=') fehler("ist nicht von der Form Feld = Wert");
    ++i;
    leer();
    TJetWert wert;
    if (i < f.size() && (f[i] == '\'' || f[i] == '"')) {
      const char q = f[i++];
      std::string t;
      bool zu = false;
      while (i < f.size()) {
        if (f[i] == q) {
          if (i + 1 < f.size() && f[i + 1] == q) {
            t += q;
            i += 2;
            continue;
          }
          ++i;
          zu = true;
          break;
        }
        t += f[i++];
      }
      if (!zu) fehler("hat einen offenen Text");
      wert = TJetWert(t);
    } else {
      std::string t;
      while (i < f.size() && !std::isspace(static_cast<unsigned char>(f[i]))) t += f[i++];
      if (t.empty()) fehler("hat keinen Wert");
      wert = TJetWert(t);
      try {
        wert = TJetWert(wert.AlsReal());
      } catch (const EJetFehler&) {
        fehler("hat einen ungültigen Wert \"" + t + "\"");
      }
    }
    const int nr = FindeFeld(feld);
    if (nr < 0) fehler("nennt das unbekannte Feld \"" + feld + "\"");
    bedingungen_.push_back({static_cast<std::size_t>(nr), wert});
    leer();
    if (i >= f.size()) break;
    std::string und;
    while (i < f.size() && std::isalpha(static_cast<unsigned char>(f[i]))) und += f[i++];
    if (GrossAscii(und) != "AND") fehler("verbindet Bedingungen nur mit AND");
  }
}

bool TAdoTabelle::PasstFilter(const std::vector<TJetWert>& w) const {
  for (const auto& b : bedingungen_) {
    const TJetWert& v = w[b.Feld];
    if (v.IstNull()) return false;
    if (b.Wert.IstText()) {
      if (TextGross(v.AlsText()) != TextGross(b.Wert.Text())) return false;
    } else {
      try {
        if (v.AlsReal() != b.Wert.AlsReal()) return false;
      } catch (const EJetFehler&) {
        return false;
      }
    }
  }
  return true;
}

void TAdoTabelle::LadeAktuelle() {
  TJetZeilenId id;
  while (Tabelle().Naechste(pos_, id)) {
    std::vector<TJetWert> w = tabelle_->Lies(id);
    if (!PasstFilter(w)) continue;
    werte_ = std::move(w);
    aktuell_ = id;
    ende_ = false;
    return;
  }
  ende_ = true;
  aktuell_ = {};
  werte_.assign(Tabelle().Spalten().size(), TJetWert());
}

void TAdoTabelle::Erste() {
  if (zustand_ == TZustand::Anhaengen || zustand_ == TZustand::Bearbeiten) Verwerfe();
  Pruefe(TZustand::Lesen, "ist nicht offen");
  ParseFilter();
  pos_ = {};
  LadeAktuelle();
}

void TAdoTabelle::Naechste() {
  Pruefe(TZustand::Lesen, "wird gerade bearbeitet");
  if (!ende_) LadeAktuelle();
}

void TAdoTabelle::Anhaengen() {
  if (!Offen()) throw EJetFehler("Die Tabelle \"" + TabellenName + "\" ist nicht offen");
  if (zustand_ != TZustand::Lesen) Verwerfe();
  werte_.assign(Tabelle().Spalten().size(), TJetWert());
  zustand_ = TZustand::Anhaengen;
}

void TAdoTabelle::Bearbeite() {
  Pruefe(TZustand::Lesen, "wird schon bearbeitet");
  if (ende_) throw EJetFehler("Tabelle \"" + TabellenName + "\": kein Datensatz zum Bearbeiten");
  zustand_ = TZustand::Bearbeiten;
}

void TAdoTabelle::Speichere() {
  if (zustand_ == TZustand::Anhaengen) {
    std::vector<TJetWert> w = werte_;
    aktuell_ = Tabelle().FuegeEin(w);
    werte_ = std::move(w);
    ende_ = false;
  } else if (zustand_ == TZustand::Bearbeiten) {
    Tabelle().Aendere(aktuell_, werte_);
    werte_ = tabelle_->Lies(aktuell_);
  } else {
    throw EJetFehler("Tabelle \"" + TabellenName + "\": nichts zu speichern");
  }
  zustand_ = TZustand::Lesen;
}

void TAdoTabelle::Verwerfe() {
  if (zustand_ == TZustand::Anhaengen || zustand_ == TZustand::Bearbeiten) {
    zustand_ = TZustand::Lesen;
    if (!ende_ && aktuell_.Gueltig())
      werte_ = Tabelle().Lies(aktuell_);
    else
      werte_.assign(Tabelle().Spalten().size(), TJetWert());
  }
}

bool TAdoTabelle::Suche(const std::vector<TJetWert>& schluessel) {
  if (zustand_ == TZustand::Anhaengen || zustand_ == TZustand::Bearbeiten) Verwerfe();
  Pruefe(TZustand::Lesen, "ist nicht offen");
  const int nr = Tabelle().IndexNummer(IndexName);
  if (nr < 0) throw EJetFehler("Tabelle \"" + TabellenName + "\": Index \"" + IndexName + "\" gibt es nicht");
  const auto id = tabelle_->Suche(static_cast<std::size_t>(nr), schluessel);
  if (!id) {
    ende_ = true;
    aktuell_ = {};
    werte_.assign(Tabelle().Spalten().size(), TJetWert());
    return false;
  }
  aktuell_ = *id;
  werte_ = tabelle_->Lies(*id);
  ende_ = false;
  // Naechste goes on in storage order after the record found
  const auto& seiten = tabelle_->DatenSeiten();
  pos_.Seite = static_cast<std::size_t>(std::lower_bound(seiten.begin(), seiten.end(), id->Seite) - seiten.begin());
  pos_.Zeile = id->Zeile + 1u;
  return true;
}

}  // namespace parzella::jet
