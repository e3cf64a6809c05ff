/*
 * Creates, opens, commits and closes a database file built on TJetSeitenDatei, and keeps the table
 * catalog in memory. Erzeuge reserves the header and global-map pages, writes the header, creates
 * four system tables with MSysObjects on page 2, and fills the catalog and access rows. Oeffne
 * checks the header, seeds the free-page list from the global map and reads the catalog. Tables
 * are loaded lazily through Tabelle and share gemeinsam_. Sichere writes each loaded table,
 * rebuilds the page-1 usage map and commits the file; Schliesse commits before releasing
 * everything, while Verwerfe drops every change since the last commit.
 */
#include "platform/jet/JetDatenbank.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/jet/JetText.h"

namespace parzella::jet {

namespace {

// Fixed catalog ids of the root and the three containers; a table's id is its definition page
// number instead.
constexpr std::uint32_t ContainerWurzel = 0x0F000000;
constexpr std::uint32_t ContainerTabellen = 0x0F000001;
constexpr std::uint32_t ContainerDatenbanken = 0x0F000002;
constexpr std::uint32_t ContainerBeziehungen = 0x0F000003;
constexpr std::uint32_t ObjektDatenbank = 0x10000000;
constexpr std::uint32_t FlagSystemObjekt = 0x80000000u;
constexpr std::uint32_t FlagSystemTabelle = 0x80000002u;
// Values of the Type column; LadeKatalog compares them against the low 7 bits only.
constexpr int TypTabelle = 1;
constexpr int TypDatenbank = 2;
constexpr int TypContainer = 3;
constexpr std::uint32_t VollerZugriff = 1048575;
// The built-in owner of objects in a database without user-level security.
const TJetWert::Bytes StandardBesitzer{0xA6, 0x33};

// RC4: a key schedule over 256 entries, then each data byte is XORed with the keystream. Applying
// it twice restores the input, so the same call scrambles in SchreibeKopf and unscrambles in
// LiesKopf.
void Rc4(const std::uint8_t* schluessel, std::size_t sl, std::uint8_t* daten, std::size_t n) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // schluessel[i % sl] repeats the key across all 256 steps; sl must be nonzero.
    j = static_cast<std::uint8_t>(j + s[i] + schluessel[i % sl]);
    std::swap(s[i], s[j]);
  }
  std::uint8_t a = 0;
  j = 0;
  for (std::size_t k = 0; k < n; ++k) {
    a = static_cast<std::uint8_t>(a + 1);
    j = static_cast<std::uint8_t>(j + s[a]);
    std::swap(s[a], s[j]);
    daten[k] ^= s[static_cast<std::uint8_t>(s[a] + s[j])];
  }
}

// The header is scrambled with a fixed key.
void KopfSchluessel(std::uint8_t* seite) {
  const std::uint8_t schluessel[4] = {0xC7, 0xDA, 0x39, 0x6B};
  Rc4(schluessel, 4, seite + KopfVerschluesseltOffset, KopfVerschluesseltLaenge);
}

double Jetzt() {
  const std::time_t t = std::time(nullptr);
  std::tm lokal{};
  localtime_r(&t, &lokal);
  return JetDatum(lokal.tm_year + 1900, lokal.tm_mon + 1, lokal.tm_mday, lokal.tm_hour, lokal.tm_min, lokal.tm_sec);
}

TJetTabellenDef DefObjekte() {
  return {"MSysObjects",
          {{"Id", TJetTyp::Long},
           {"ParentId", TJetTyp::Long},
           {"Name", TJetTyp::Text, 255},
           {"Type", TJetTyp::Integer},
           {"DateCreate", TJetTyp::Datum},
           {"DateUpdate", TJetTyp::Datum},
           {"Owner", TJetTyp::Binaer, 255},
           {"Flags", TJetTyp::Long},
           {"Database", TJetTyp::Memo},
           {"Connect", TJetTyp::Memo},
           {"ForeignName", TJetTyp::Text, 255},
           {"RmtInfoShort", TJetTyp::Binaer, 255},
           {"RmtInfoLong", TJetTyp::LangBinaer},
           {"Lv", TJetTyp::LangBinaer},
           {"LvProp", TJetTyp::LangBinaer},
           {"LvModule", TJetTyp::LangBinaer},
           {"LvExtra", TJetTyp::LangBinaer}},
          {{"Id", {"Id"}, {}, true},
           {"ParentIdName", {"ParentId", "Name"}, {}, false, true}}};
}

TJetTabellenDef DefZugriff() {
  return {"MSysACEs",
          {{"ObjectId", TJetTyp::Long},
           {"SID", TJetTyp::Binaer, 255},
           {"ACM", TJetTyp::Long},
           {"FInheritable", TJetTyp::Boolean}},
          {{"ObjectId", {"ObjectId"}, {}, false, false, false, true}}};
}

TJetTabellenDef DefAbfragen() {
  return {"MSysQueries",
          {{"ObjectId", TJetTyp::Long},
           {"Attribute", TJetTyp::Byte},
           {"Order", TJetTyp::Binaer, 255},
           {"Name1", TJetTyp::Text, 255},
           {"Name2", TJetTyp::Text, 255},
           {"Expression", TJetTyp::Memo},
           {"Flag", TJetTyp::Integer},
           {"LvExtra", TJetTyp::Long}},
          {{"ObjectIdAttribute", {"ObjectId", "Attribute", "Order"}, {}, false, true}}};
}

TJetTabellenDef DefBeziehungen() {
  return {"MSysRelationships",
          {{"szRelationship", TJetTyp::Text, 255},
           {"grbit", TJetTyp::Long},
           {"ccolumn", TJetTyp::Long},
           {"icolumn", TJetTyp::Long},
           {"szObject", TJetTyp::Text, 255},
           {"szColumn", TJetTyp::Text, 255},
           {"szReferencedObject", TJetTyp::Text, 255},
           {"szReferencedColumn", TJetTyp::Text, 255}},
          {{"szObject", {"szObject"}, {}, false, false, true},
           {"szReferencedObject", {"szReferencedObject"}, {}, false, false, true},
           {"szRelationship", {"szRelationship"}, {}, false, false, true}}};
}

}  // namespace

bool TJetDatenbank::NurLesen() const { return datei_->NurLesen(); }

std::unique_ptr<TJetDatenbank> TJetDatenbank::Erzeuge(const std::string& pfad) {
  std::unique_ptr<TJetDatenbank> db(new TJetDatenbank());
  db->pfad_ = pfad;
  // Neu mode empties the file and holds the exclusive lock from here on.
  db->datei_ = std::make_unique<TJetSeitenDatei>(pfad, TJetSeitenDatei::TModus::Neu);
  db->offen_ = true;
  // Neu only numbers the pages; pages 0 and 1 get their contents from SchreibeKopf and
  // SchreibeGlobaleKarte.
  db->datei_->Neu();  // 0: header
  db->datei_->Neu();  // 1: global usage map
  db->erstellt_ = Jetzt();
  db->SchreibeKopf(db->erstellt_);
  // The catalog must start on page 2, where every reader looks for it.
  TJetTabelle& objekte = db->NeueTabelle(DefObjekte(), true, FlagSystemTabelle);
  // If creating the table allocated pages in another order, the catalog would land elsewhere, so
  // creation fails here instead of producing a file readers cannot use.
  if (objekte.TdefSeite() != 2) throw EJetFehler("Der Katalog liegt nicht auf Seite 2");
  db->NeueTabelle(DefZugriff(), true, FlagSystemTabelle);
  db->NeueTabelle(DefAbfragen(), true, FlagSystemTabelle);
  db->NeueTabelle(DefBeziehungen(), true, FlagSystemTabelle);
  db->Katalogzeile(ContainerTabellen, ContainerWurzel, "Tables", TypContainer, FlagSystemObjekt);
  db->Katalogzeile(ContainerDatenbanken, ContainerWurzel, "Databases", TypContainer, FlagSystemObjekt);
  db->Katalogzeile(ContainerBeziehungen, ContainerWurzel, "Relationships", TypContainer, FlagSystemObjekt);
  db->Katalogzeile(ObjektDatenbank, ContainerDatenbanken, "MSysDb", TypDatenbank, FlagSystemObjekt);
  // The containers get inheritable rights, while the database object and the tables get plain
  // ones.
  for (std::uint32_t id : {ContainerTabellen, ContainerDatenbanken, ContainerBeziehungen})
    db->Zugriffsrecht(id, true);
  db->Zugriffsrecht(ObjektDatenbank, false);
  // The catalog rows for the system tables can be written only now, after MSysObjects exists;
  // their ids are the definition pages stored in eintraege_.
  for (const auto& e : db->eintraege_) {
    if (e.Typ != TypTabelle) continue;
    db->Katalogzeile(e.Id, ContainerTabellen, e.Name, TypTabelle, FlagSystemTabelle);
    db->Zugriffsrecht(e.Id, false);
  }
  // Everything above sits in memory or under the journal. This commit writes the global map and
  // makes the new file durable.
  db->Sichere();
  return db;
}

std::unique_ptr<TJetDatenbank> TJetDatenbank::Oeffne(const std::string& pfad, bool nurLesen) {
  std::unique_ptr<TJetDatenbank> db(new TJetDatenbank());
  db->pfad_ = pfad;
  db->datei_ = std::make_unique<TJetSeitenDatei>(
      pfad, nurLesen ? TJetSeitenDatei::TModus::Lesen : TJetSeitenDatei::TModus::Schreiben);
  // Open only once the file has shown itself a Jet 4 database: closing a file that
  // failed to open would write the usage map into it.
  db->LiesKopf();
  // pages the file already marks as free stay free
  TSeite s1;
  // Row 0 of page 1 is the global map, and its set bits mark free pages.
  db->datei_->Lies(1, s1.data());
  if (s1[0] == SeiteDaten && ZeilenAnzahl(s1.data()) >= 1) {
    std::uint32_t a, e;
    ZeilenGrenzen(s1.data(), 0, a, e);
    for (std::uint32_t p : KartenSeiten(*db->datei_, s1.data() + a, e - a))
      if (p > 2 && p < db->datei_->Seiten()) db->gemeinsam_.FreieSeiten.push_back(p);
  }
  db->LadeKatalog();
  // offen_ is set only after the catalog has loaded, so a failure above leaves the destructor
  // without anything to commit.
  db->offen_ = true;
  return db;
}

// Closing commits, and any error from it is swallowed here; a caller that needs to see a commit
// error must call Schliesse itself.
TJetDatenbank::~TJetDatenbank() {
  try {
    if (offen_) Schliesse();
  } catch (...) {
  }
}

void TJetDatenbank::SchreibeKopf(double datum) {
  TSeite s{};
  s[0] = SeiteKopf;
  s[1] = 0x01;
  std::memcpy(&s[4], "Standard Jet DB", 15);
  s[KopfVersionOffset] = 0x01;  // Jet 4
  // Header words the engine writes; their meaning is not known.
  const std::uint8_t vorspann[24] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                     0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
  std::memcpy(&s[KopfVerschluesseltOffset], vorspann, sizeof vorspann);
  Schreibe16(&s[KopfCodepageOffset], 1252);
  Schreibe32(&s[KopfSchluesselOffset], 0);  // pages are not encrypted
  // No password: the password field holds its mask, made from the creation date.
  const auto maske = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(datum)));
  for (std::uint32_t i = 0; i < KopfKennwortLaenge; i += 4) Schreibe32(&s[KopfKennwortOffset + i], maske);
  Schreibe16(&s[KopfSortierungOffset], SortierungAllgemein);
  SchreibeDouble(&s[KopfDatumOffset], datum);
  // Scrambling runs after every field in the scrambled range is set; the values written after it
  // lie outside that range.
  KopfSchluessel(s.data());
  // Further header values the engine writes (after the scrambled part); their meaning
  // is not known.
  Schreibe32(&s[0x98], 0x0654);
  std::memcpy(&s[0x9C], "4.0", 4);
  for (std::uint32_t i = 0xE00; i < SeitenGroesse; i += 2) s[i + 1] = 0x01;
  s[0xE00] = 0x01;
  datei_->Schreibe(0, s.data());
}

void TJetDatenbank::LiesKopf() {
  // Fewer than 3 pages cannot hold the header, the global map and the catalog.
  if (datei_->Seiten() < 3) throw EJetFehler("\"" + pfad_ + "\" ist keine Jet-Datenbank (zu kurz)");
  TSeite s;
  datei_->Lies(0, s.data());
  if (s[0] != SeiteKopf || std::memcmp(&s[4], "Standard Jet DB", 15) != 0)
    throw EJetFehler("\"" + pfad_ + "\" ist keine Access-Datenbank (.mdb)");
  if (s[KopfVersionOffset] != 0x01)
    throw EJetFehler("\"" + pfad_ + "\" ist keine Datenbank im Format Access 2000/2003 (Jet 4)");
  // Unscrambles the local copy in place so that the key field and the date can be read.
  KopfSchluessel(s.data());
  // Encrypted pages are not supported, so a nonzero key refuses the file.
  if (Lies32(&s[KopfSchluesselOffset]) != 0) throw EJetFehler("\"" + pfad_ + "\" ist verschlüsselt");
  erstellt_ = LiesDouble(&s[KopfDatumOffset]);
}

void TJetDatenbank::LadeKatalog() {
  auto objekte = TJetTabelle::Lade(*datei_, 2, "MSysObjects", gemeinsam_);
  const int id = objekte->SpaltenIndex("Id"), name = objekte->SpaltenIndex("Name"),
            typ = objekte->SpaltenIndex("Type"), flags = objekte->SpaltenIndex("Flags"),
            eltern = objekte->SpaltenIndex("ParentId");
  if (id < 0 || name < 0 || typ < 0 || flags < 0 || eltern < 0)
    throw EJetFehler("\"" + pfad_ + "\": der Katalog MSysObjects ist unvollständig");
  TJetTabelle::TPosition pos;
  TJetZeilenId zeile;
  eintraege_.clear();
  bool katalogGefunden = false;
  while (objekte->Naechste(pos, zeile)) {
    const auto w = objekte->Lies(zeile);
    // Rows without an id, a name or a type are skipped.
    if (w[id].IstNull() || w[name].IstNull() || w[typ].IstNull()) continue;
    TEintrag e;
    e.Name = w[name].Text();
    e.Id = static_cast<std::uint32_t>(w[id].Ganz());
    // Only the low 7 bits of Type count, so a value with the high bit set still matches its type.
    e.Typ = static_cast<int>(w[typ].Ganz() & 0x7F);
    e.Flags = w[flags].IstNull() ? 0 : static_cast<std::uint32_t>(w[flags].Ganz());
    if (e.Typ == TypContainer && e.Name == "Tables") tabellenContainer_ = e.Id;
    // The top byte of an id holds flag bits and the low 24 bits the definition page, so any table
    // entry on page 2 is the catalog.
    if (e.Typ == TypTabelle && (e.Id & 0x00FFFFFF) == 2) katalogGefunden = true;
    eintraege_.push_back(std::move(e));
  }
  if (!katalogGefunden) {
    TEintrag e;
    e.Name = "MSysObjects";
    e.Id = 2;
    e.Typ = TypTabelle;
    e.Flags = FlagSystemTabelle;
    eintraege_.push_back(std::move(e));
  }
  // The loaded catalog is handed to its entry instead of being loaded again. If several entries
  // point at page 2, only the first gets it; the moved-from pointer is empty for the rest, so they
  // load lazily.
  for (auto& e : eintraege_)
    if (e.Typ == TypTabelle && (e.Id & 0x00FFFFFF) == 2) e.Tabelle = std::move(objekte);
}

TJetDatenbank::TEintrag* TJetDatenbank::Suche(const std::string& name) {
  for (auto& e : eintraege_)
    if (e.Typ == TypTabelle && GleicherName(e.Name, name)) return &e;
  return nullptr;
}

TJetTabelle* TJetDatenbank::Tabelle(const std::string& name) {
  TEintrag* e = Suche(name);
  if (!e) return nullptr;
  // Loads on first use from the definition page in the low 24 bits of the id; later calls return
  // the same object.
  if (!e->Tabelle) e->Tabelle = TJetTabelle::Lade(*datei_, e->Id & 0x00FFFFFF, e->Name, gemeinsam_);
  return e->Tabelle.get();
}

TJetTabelle& TJetDatenbank::TabelleOderFehler(const std::string& name) {
  TJetTabelle* t = Tabelle(name);
  if (!t) throw EJetFehler("Die Tabelle \"" + name + "\" gibt es in \"" + pfad_ + "\" nicht");
  return *t;
}

std::vector<std::string> TJetDatenbank::TabellenNamen(bool mitSystem) const {
  std::vector<std::string> r;
  for (const auto& e : eintraege_)
    if (e.Typ == TypTabelle && (mitSystem || (e.Flags & FlagSystemTabelle) == 0)) r.push_back(e.Name);
  return r;
}

// Adds the table to eintraege_ only. Its catalog and access rows are written by the caller:
// ErzeugeTabelle, or Erzeuge for the system tables.
TJetTabelle& TJetDatenbank::NeueTabelle(const TJetTabellenDef& def, bool system, std::uint32_t flags) {
  if (Suche(def.Name)) throw EJetFehler("Die Tabelle \"" + def.Name + "\" gibt es schon");
  TEintrag e;
  e.Tabelle = TJetTabelle::Erzeuge(*datei_, def, system, gemeinsam_);
  e.Name = def.Name;
  e.Id = e.Tabelle->TdefSeite();
  e.Typ = TypTabelle;
  e.Flags = flags;
  eintraege_.push_back(std::move(e));
  return *eintraege_.back().Tabelle;
}

// Columns the catalog lacks are skipped, so a row still goes in when a column is missing. Ids are
// stored as signed 32-bit values; 0x80000002 becomes −2147483646.
void TJetDatenbank::Katalogzeile(std::uint32_t id, std::uint32_t eltern, const std::string& name, int typ,
                                 std::uint32_t flags) {
  TJetTabelle& o = TabelleOderFehler("MSysObjects");
  std::vector<TJetWert> w(o.Spalten().size());
  const double jetzt = Jetzt();
  auto setze = [&](const char* spalte, TJetWert v) {
    const int i = o.SpaltenIndex(spalte);
    if (i >= 0) w[static_cast<std::size_t>(i)] = std::move(v);
  };
  setze("Id", static_cast<long long>(static_cast<std::int32_t>(id)));
  setze("ParentId", static_cast<long long>(static_cast<std::int32_t>(eltern)));
  setze("Name", name);
  setze("Type", typ);
  setze("DateCreate", jetzt);
  setze("DateUpdate", jetzt);
  setze("Owner", StandardBesitzer);
  setze("Flags", static_cast<long long>(static_cast<std::int32_t>(flags)));
  o.FuegeEin(w);
}

void TJetDatenbank::Zugriffsrecht(std::uint32_t id, bool vererbbar) {
  TJetTabelle* a = Tabelle("MSysACEs");
  // Without an MSysACEs table, no access row is written and no error is raised.
  if (!a) return;
  std::vector<TJetWert> w(a->Spalten().size());
  auto setze = [&](const char* spalte, TJetWert v) {
    const int i = a->SpaltenIndex(spalte);
    if (i >= 0) w[static_cast<std::size_t>(i)] = std::move(v);
  };
  setze("ObjectId", static_cast<long long>(static_cast<std::int32_t>(id)));
  setze("SID", StandardBesitzer);
  setze("ACM", static_cast<long long>(VollerZugriff));
  setze("FInheritable", vererbbar);
  a->FuegeEin(w);
}

TJetTabelle& TJetDatenbank::ErzeugeTabelle(const TJetTabellenDef& def) {
  if (NurLesen()) throw EJetFehler("Die Datenbank \"" + pfad_ + "\" ist nur zum Lesen geöffnet");
  // Names whose first four characters match "MSys" under GleicherName are refused.
  if (def.Name.size() >= 4 && GleicherName(def.Name.substr(0, 4), "MSys"))
    throw EJetFehler("Tabellennamen mit \"MSys\" am Anfang sind dem System vorbehalten");
  TJetTabelle& t = NeueTabelle(def, false, 0);
  Katalogzeile(t.TdefSeite(), tabellenContainer_, def.Name, TypTabelle, 0);
  Zugriffsrecht(t.TdefSeite(), false);
  return t;
}

void TJetDatenbank::SchreibeGlobaleKarte() {
  // Page 1, row 0: the pages of the file that are free (bit set); pages beyond the end of
  // the file count as free. Row 1 is a second, empty map the engine keeps.
  TSeite s;
  // The page is rebuilt from scratch on every save as a data page owned by page 1.
  NeueDatenSeite(s.data(), 1);
  std::vector<std::uint8_t> zeile(KarteZeilenGroesse, 0);
  auto& freie = gemeinsam_.FreieSeiten;
  // Sorting and removing duplicates let frei use a binary search.
  std::sort(freie.begin(), freie.end());
  freie.erase(std::unique(freie.begin(), freie.end()), freie.end());
  auto frei = [&](std::uint32_t p) { return p >= datei_->Seiten() || std::binary_search(freie.begin(), freie.end(), p); };
  TSeite alt;
  datei_->Lies(1, alt.data());
  std::array<std::uint32_t, KarteVerweise> verweise{};
  // Map pages already in the file are reused, but only if row 0 is a 69-byte reference row.
  if (alt[0] == SeiteDaten && ZeilenAnzahl(alt.data()) >= 1) {
    std::uint32_t a, e;
    ZeilenGrenzen(alt.data(), 0, a, e);
    if (e - a == KarteZeilenGroesse && alt[a] == KarteVerweis)
      for (std::uint32_t k = 0; k < KarteVerweise; ++k) verweise[k] = Lies32(&alt[a + 1 + 4 * k]);
  }
  // The reference form is used once the file exceeds KarteInlineSeiten pages or already had
  // reference pages; a file never goes back to inline.
  const bool verweis = verweise[0] != 0 || datei_->Seiten() > KarteInlineSeiten;
  if (!verweis) {
    zeile[0] = KarteInline;
    // The inline start stays 0 (zeile[1..4] are left zero), so bit p stands for page p.
    for (std::uint32_t p = 0; p < KarteInlineSeiten; ++p)
      if (frei(p)) zeile[5 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
  } else {
    zeile[0] = KarteVerweis;
    // allocating map pages makes the file longer: repeat until every page is covered
    for (std::uint32_t k = 0; k < KarteVerweise; ++k) {
      // Each range starting below the current end gets a map page. Neu raises Seiten(), so a page
      // allocated for range k can bring range k+1 below the end, and the same loop then handles
      // it.
      if (static_cast<std::uint64_t>(k) * KarteSeitenJeVerweis >= datei_->Seiten()) break;
      if (verweise[k] == 0) verweise[k] = datei_->Neu();
    }
    for (std::uint32_t k = 0; k < KarteVerweise; ++k) {
      Schreibe32(&zeile[1 + 4 * k], verweise[k]);
      if (verweise[k] == 0) continue;
      TSeite m{};
      m[0] = SeiteNutzung;
      m[1] = 0x01;
      const std::uint32_t von = k * KarteSeitenJeVerweis;
      // New map pages lie below the new end and are not in FreieSeiten, so they are marked as in
      // use.
      for (std::uint32_t b = 0; b < KarteSeitenJeVerweis; ++b)
        if (frei(von + b)) m[4 + b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
      datei_->Schreibe(verweise[k], m.data());
    }
  }
  // Both 69-byte rows fit on a fresh page, so the return values go unchecked.
  NeueZeile(s.data(), zeile.data(), KarteZeilenGroesse);
  std::vector<std::uint8_t> leer(KarteZeilenGroesse, 0);
  NeueZeile(s.data(), leer.data(), KarteZeilenGroesse);
  datei_->Schreibe(1, s.data());
}

void TJetDatenbank::Sichere() {
  if (!offen_ || datei_->NurLesen()) return;
  // Tables write their pages first, so that their allocations are counted in Seiten() before the
  // global map is built; one commit then covers all of it.
  for (auto& e : eintraege_)
    if (e.Tabelle) e.Tabelle->Sichere();
  SchreibeGlobaleKarte();
  datei_->Synchronisiere();
}

void TJetDatenbank::Schliesse() {
  if (!offen_) return;
  // If Sichere throws, offen_ stays true and the destructor tries again.
  Sichere();
  offen_ = false;
  // The tables are released before the file they were loaded from.
  for (auto& e : eintraege_) e.Tabelle.reset();
  datei_.reset();
}

void TJetDatenbank::Verwerfe() {
  if (!offen_) return;
  // The database is marked closed first, so the destructor will not commit. The file object is
  // moved out and destroyed when this returns, even if its Verwerfe throws.
  offen_ = false;
  for (auto& e : eintraege_) e.Tabelle.reset();
  std::unique_ptr<TJetSeitenDatei> datei = std::move(datei_);
  datei->Verwerfe();
}

}  // namespace parzella::jet
