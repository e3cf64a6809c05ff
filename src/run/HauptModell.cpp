#include "run/HauptModell.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"
#include "core/StringDatei.h"
#include "dxftools/DXFModify.h"
#include "dxftools/KGExportDXF.h"
#include "readers/BlattAnalyse.h"
#include "readers/ShapeAnalyse.h"
#include "run/Arbeiter.h"

namespace fs = std::filesystem;

namespace parzella {

namespace {

constexpr const char* kSterne = "***************************";

bool IstDXF(TFormat f) { return f == TFormat::DXFStiMBL || f == TFormat::DXFStiKG || f == TFormat::DXFVA; }

const char* ZielText(TZiel z) {
  switch (z) {
    case TZiel::FM0: return "FM0";
    case TZiel::GeoPackage: return "GeoPackage";
    case TZiel::Shape: return "Shape";
    case TZiel::GDB: return "GDB";
    case TZiel::SQLServer: return "SQLServer";
    case TZiel::Spatial: return "Spatial";
    case TZiel::DXF: return "DXF";
  }
  return "";
}

// Reading a unit: a damaged or missing input file is an error of that unit, whatever
// the reader raised for it.
template <class F>
void LeseEinheit(F&& Lesen) {
  try {
    Lesen();
  } catch (const EEingabeFehler&) {
    throw;
  } catch (const EDateiFehler& e) {
    throw EEingabeFehler(e.what());
  } catch (const EKonvertierungsFehler& e) {
    throw EEingabeFehler(e.what());
  }
}


}  // namespace

// Templates of the Access targets by target code.
std::string AccessVorlage(const char* Ordner, std::int32_t Code) {
  switch (Code) {
    case 28: return std::string(Ordner) + "/DKM M28.mdb";
    case 128: return std::string(Ordner) + "/DKM M28 BMN.mdb";
    case 31: return std::string(Ordner) + "/DKM M31.mdb";
    case 131: return std::string(Ordner) + "/DKM M31 BMN.mdb";
    case 34: return std::string(Ordner) + "/DKM M34.mdb";
    case 134: return std::string(Ordner) + "/DKM M34 BMN.mdb";
    default: return std::string(Ordner) + "/DKM Lambert.mdb";
  }
}

std::unique_ptr<TKGAuswahl> NeueKGAuswahl() {
  auto a = std::make_unique<TKGAuswahl>(100);
  a->Unique = true;
  return a;
}

const char* FormatText(TFormat Format) {
  switch (Format) {
    case TFormat::DXFStiMBL: return "DXF (Sti. MBL)";
    case TFormat::DXFStiKG: return "DXF (Sti. KG)";
    case TFormat::DXFVA: return "DXF (VA)";
    case TFormat::ShapeSti: return "Shape (Sti.)";
    case TFormat::ShapeVA: return "Shape (VA)";
  }
  return "";
}

THauptModell::THauptModell(std::string exePfad, TEinstellungen einstellungen, TDialoge& dialoge)
    : ExePfad(MitTrenner(exePfad)),
      E(std::move(einstellungen)),
      Dialoge(dialoge),
      Koordinaten(TEPSGTabelle::AusEinstellungen(E), ExePfad + "proj/") {
  stufen_ = std::make_unique<TStufen>();
  analyse_ = std::make_unique<TLieferungsAnalyse>();
  for (auto& z : ziele_) z = std::make_unique<TZielSchreiber>();
  Stichtag = DatumZuText(Heute());
  IDs.DoClearPrimKeys();
  const int f = E.DefaultImportFormat;
  WaehleFormat(f >= 0 && f <= 4 ? static_cast<TFormat>(f) : TFormat::DXFStiKG);
}

THauptModell::~THauptModell() {
  if (codeTabellen_) parzella::SetzeCodeTabellen(nullptr);
}

void THauptModell::SetzeCodeTabellen(std::unique_ptr<TCodeTabellen> Tabellen) {
  codeTabellen_ = std::move(Tabellen);
  parzella::SetzeCodeTabellen(codeTabellen_.get());
}

void THauptModell::SetzeStufen(std::unique_ptr<TStufen> s) { stufen_ = s ? std::move(s) : std::make_unique<TStufen>(); }

void THauptModell::SetzeAnalyse(std::unique_ptr<TLieferungsAnalyse> a) {
  analyse_ = a ? std::move(a) : std::make_unique<TLieferungsAnalyse>();
}

void THauptModell::SetzeZiel(TZiel z, std::unique_ptr<TZielSchreiber> s) {
  zielInstalliert_[static_cast<std::size_t>(z)] = s != nullptr;
  ziele_[static_cast<std::size_t>(z)] = s ? std::move(s) : std::make_unique<TZielSchreiber>();
}

// ---------------------------------------------------------------------------------
// Format

void THauptModell::WaehleFormat(TFormat f) {
  Loeschen();
  Format = f;
  E.Stichtagsdaten = !(f == TFormat::DXFVA || f == TFormat::ShapeVA);
}

bool THauptModell::WaehleZiel(TZiel z, bool An) {
  auto& box = Ziele[static_cast<std::size_t>(z)];
  if (Batch) return box;
  if (An && z == TZiel::DXF && !DateiExistiert(ExePfad + "DKM_Header.DXF")) {
    Dialoge.Warnung("Die Datei\r\"DKM_Header.DXF\"\rbefindet sich nicht im Programmordner!");
    An = false;
  }
  box = An;
  return box;
}

bool THauptModell::StartParzellaAktiv() const {
  if (DateiListe.empty()) return false;
  if (KGListe.empty() && Format != TFormat::DXFStiKG && Format != TFormat::DXFVA && Format != TFormat::ShapeVA)
    return false;
  for (bool z : Ziele)
    if (z) return true;
  return false;
}

std::unique_ptr<TKGAuswahl> THauptModell::AlleKGzuKGAuswahl() const {
  auto auswahl = NeueKGAuswahl();
  for (const auto& eintrag : KGListe) {
    std::string kg = FuelleLinks(GetFeld(eintrag, ' ', KGItemOffset), "00000");
    ShortString<150> satz(kg);
    auswahl->Insert(satz.Text(), satz);
  }
  return auswahl;
}

// ---------------------------------------------------------------------------------
// Settings echo and target system

void THauptModell::ProtokolliereEinstellungen() {
  const char dez = FormatSettings().DecimalSeparator;
  Protokolliere("akutelle Einstellungen:");
  const std::pair<const char*, double> werte[] = {
      {"Abstand Sehne/Kreisbogen:", E.MinAbstand}, {"SnapToleranz:", E.SnapToleranz},
      {"Grenze für autom. Bereinigung:", E.MinKnick}, {"Grenze Fehler MB-Rand:", E.MaxKnickMBR},
      {"Grenze Fehler Linie:", E.MaxKnickL},          {"Grenze Fehler abg. NG:", E.MaxKnickNG},
  };
  for (const auto& [text, wert] : werte) {
    Protokolliere(text);
    Protokolliere(FloatToStrKomma(wert, 4, dez));
  }
  Protokolliere("Nachkommastellen Export:");
  Protokolliere(FloatToStrKomma(E.KommaExp, 0, dez));
  Protokolliere(Koordinaten.DatumsUebergangText());
}

void THauptModell::SetUmbildungZiel() {
  if (Format == TFormat::DXFVA) {
    const std::int32_t m = StrToInt(Meridian);
    MeridianDaten = m;
    UmbildungZiel = m;
  } else {
    UmbildungZiel = E.Umbildung >= 1 ? E.Umbildung : MeridianDaten;
  }
  if (E.Bundesmeldenetz) UmbildungZiel += 100;
}

// ---------------------------------------------------------------------------------
// "Start Parzella"

bool THauptModell::FrageAusgabeDatei(const std::string& Titel, const std::string& Erweiterung, std::string& Datei) {
  auto gewaehlt = Dialoge.DateiSpeichern(Titel, "", "");
  if (!gewaehlt) return false;
  Datei = *gewaehlt;
  if (DateiErweiterung(Datei).empty()) Datei += Erweiterung;
  return true;
}

void THauptModell::KopiereVorlage(const std::string& Vorlage, const std::string& Ziel) {
  if (!DateiExistiert(Vorlage))
    throw EDateiFehler("Die Vorlage \"" + Vorlage + "\" befindet sich nicht im Programmordner!");
  // Copied beside the file and put in its place once whole: a failed copy (a full
  // disk) leaves the earlier file.
  std::error_code ec;
  const std::string tmp = Ziel + ".vorlage.tmp";
  fs::copy_file(Vorlage, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, Ziel, ec);
  if (ec) {
    std::error_code weg;
    fs::remove(tmp, weg);
    throw EDateiFehler("Die Datei \"" + Ziel + "\" kann nicht angelegt werden. " + ec.message());
  }
}

void THauptModell::MasterLoadZeilen(const std::string& Ordner, const std::string& Skript) {
  if (!Batch || !MasterLoad) return;
  MasterLoad->push_back("cd " + Ordner);
  std::size_t pos = 0;
  while (pos < Skript.size()) {
    std::size_t ende = Skript.find('\n', pos);
    if (ende == std::string::npos) ende = Skript.size();
    std::string zeile = Skript.substr(pos, ende - pos);
    if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
    if (!zeile.empty() && zeile != "@echo off") MasterLoad->push_back(zeile);
    pos = ende + 1;
  }
}

void THauptModell::BereiteGPKGVor() {
  if (!Ziel(TZiel::GeoPackage) || GPKGVorlage.empty()) return;
  KopiereVorlage(GPKGVorlage, GPKGDatei);
  // A further run of the same script appends to what this one writes.
  GPKGVorlage.clear();
}

bool THauptModell::StartParzella() {
  SetUmbildungZiel();
  auto ordner = [&](TZiel z, const char* titel, const char* vorgabe, std::string& ziel) {
    if (!Ziel(z)) return true;
    auto gewaehlt = Dialoge.DateiSpeichern(titel, vorgabe, "");
    if (!gewaehlt) return false;
    ziel = DateiOrdner(*gewaehlt);
    return true;
  };
  // An existing Access or GeoPackage file: overwrite with the template, keep, or cancel.
  // With Merken the template is only noted: the run copies it (GeoPackage).
  auto datei = [&](TZiel z, const char* titel, const char* erweiterung, const std::string& vorlage,
                   std::string& ziel, std::string* merken = nullptr) {
    if (!Ziel(z)) return true;
    if (!FrageAusgabeDatei(titel, erweiterung, ziel)) return false;
    if (merken) merken->clear();
    if (DateiExistiert(ziel)) {
      const TAntwort a = Dialoge.Frage(DateiName(ziel) + " existiert bereits!\rSoll die Datei überschrieben werden?");
      if (a == TAntwort::Abbrechen) return false;
      if (a == TAntwort::Nein) return true;
    }
    try {
      if (merken) {
        if (!DateiExistiert(vorlage))
          throw EDateiFehler("Die Vorlage \"" + vorlage + "\" befindet sich nicht im Programmordner!");
        *merken = vorlage;
      } else {
        KopiereVorlage(vorlage, ziel);
      }
    } catch (const std::exception& e) {
      Dialoge.Fehler(e.what());
      return false;
    }
    return true;
  };

  if (!ordner(TZiel::DXF, "wähle Ordner für die DXF-Dateien", "Dummy.DXF", DXFOrdner)) return false;
  // The warehouse's writer copies the template once the first unit has told the
  // coordinate system, as for the geodatabase.
  std::string fm0Vorlage;
  if (!datei(TZiel::FM0, "Name der FM0-Datei:", ".mdb", ExePfad + AccessVorlage("FM0", UmbildungZiel), FM0Datei,
             &fm0Vorlage))
    return false;
  if (!ordner(TZiel::Shape, "wähle Ordner für die Shape-Dateien", "Dummy.TXT", ShapeOrdner)) return false;
  // The geodatabase's writer copies the template once the first unit has told the
  // coordinate system (map sheets give their meridian only when they are read).
  std::string gdbVorlage;
  if (!datei(TZiel::GDB, "Name der Personal GeoDatabase:", ".mdb", ExePfad + AccessVorlage("Shape", UmbildungZiel),
             GDBDatei, &gdbVorlage))
    return false;
  if (Ziel(TZiel::GDB)) GDBVorlageKopieren = !gdbVorlage.empty();
  if (!datei(TZiel::GeoPackage, "Name des GeoPackages:", ".gpkg", ExePfad + "GeoPackage/Parzella.gpkg", GPKGDatei,
             &GPKGVorlage))
    return false;
  if (!ordner(TZiel::Spatial, "wähle Ordner für die Spatial-Dateien", "Dummy.TXT", SpatialOrdner)) return false;
  if (!ordner(TZiel::SQLServer, "wähle Ordner für die SQLServer BCP-Dateien", "Dummy.TXT", SQLServerOrdner))
    return false;

  FM0VorlageKopieren = Ziel(TZiel::FM0) && !fm0Vorlage.empty();
  Dialoge.Sanduhr(true);
  auto auswahl = AlleKGzuKGAuswahl();
  try {
    DoParzella(*auswahl);
  } catch (const std::exception& e) {
    // A run that failed before its warehouse writer started leaves the file to the next.
    FM0VorlageKopieren = false;
    if (Format == TFormat::DXFStiMBL) NachBlattLauf(*auswahl);
    Dialoge.Sanduhr(false);
    Dialoge.Fehler(e.what());
    return true;
  }
  if (Format == TFormat::DXFStiMBL) NachBlattLauf(*auswahl);
  Dialoge.Sanduhr(false);
  Dialoge.Piep();
  return true;
}

// ---------------------------------------------------------------------------------
// The run

void THauptModell::LadeGDBDaten(const TKGAuswahl& auswahl) {
  if (!E.Stichtagsdaten) return;
  // Nothing to load, nothing to report.
  if (!Grundstuecksdaten && !Eigentuemerdaten) return;
  stufen_->FreigebenGDB();
  Protokolliere("lade GDB Daten:");
  if (Format == TFormat::ShapeVA) {
    stufen_->LadeGDB("SHAPE_EXP", Grundstuecksdaten, Eigentuemerdaten);
    return;
  }
  for (std::int32_t i = 1; i <= auswahl.NumItems(); ++i) {
    const std::string kg = auswahl.Item(i).Text();
    Protokolliere("KG: " + kg);
    std::string name = kg;
    // Deliveries name their files "<something>_<KG>...": the first part names the
    // land-register data of the community.
    if (!(Format == TFormat::ShapeSti && !AktuellesShapeLayout)) {
      for (const auto& eintrag : DateiEintraege)
        if (GetFeld(eintrag, '_', 2).rfind(kg, 0) == 0) {
          name = GetFeld(eintrag, '_', 1);
          break;
        }
    }
    stufen_->LadeGDB(name, Grundstuecksdaten, Eigentuemerdaten);
  }
}

void THauptModell::DoParzella(const TKGAuswahl& KGAuswahl) {
  bFehlerPG = bFehlerKG = bFehlerGST = bFehlerNF = bFehlerGDB = bFehlerAllgemein = false;
  nichtGelesen_.clear();
  fehlerProtokolliert_ = false;
  try {
    Lauf(KGAuswahl);
  } catch (const std::exception& e) {
    // Also an error outside the units (a table or an output place that cannot be
    // used) leaves the run failed: no protocol of it may count as fault-free.
    bFehlerAllgemein = true;
    Zaehlertext.clear();
    if (!fehlerProtokolliert_) {
      Protokolliere("Programmfehler aufgetreten:");
      Protokolliere(e.what());
    }
    // The sheet run narrowed the sheet index to each community in turn.
    if (Format == TFormat::DXFStiMBL) analyse_->AnalyseZuruecksetzen();
    throw;
  }
  if (Format == TFormat::DXFStiMBL) analyse_->AnalyseZuruecksetzen();
  // The other units are written; the run as a whole still failed.
  if (!nichtGelesen_.empty())
    throw EEingabeFehler(std::to_string(nichtGelesen_.size()) +
                         (nichtGelesen_.size() == 1 ? " Einheit konnte" : " Einheiten konnten") +
                         " nicht gelesen werden: " + nichtGelesen_.front() + (nichtGelesen_.size() > 1 ? " ..." : ""));
}

void THauptModell::PruefeVerfuegbarkeit() const {
  std::vector<std::string> fehlt;
  for (std::size_t z = 0; z < kAnzahlZiele; ++z)
    if (Ziele[z] && !zielInstalliert_[z])
      fehlt.push_back(std::string("Topo ") + ZielText(static_cast<TZiel>(z)));
  if ((Grundstuecksdaten || Eigentuemerdaten) && !stufen_->GDBVerfuegbar()) fehlt.push_back("GDB-Abgleich");
  if ((E.Umbildung > 0 || E.Bundesmeldenetz) && !stufen_->UmbildungVerfuegbar())
    fehlt.push_back(E.Umbildung > 0 ? "Umbildung" : "Umrechnung BMN");
  if (fehlt.empty()) return;
  std::string liste;
  for (const auto& f : fehlt) liste += (liste.empty() ? "" : ", ") + f;
  throw EFehler("In dieser Version nicht verfügbar: " + liste + ". Der Lauf wurde nicht gestartet.");
}

void THauptModell::NachBlattLauf(const TKGAuswahl& KGAuswahl) {
  analyse_->AnalyseZuruecksetzen();
  KGListe.clear();
  ZeigeKGListe(false);
  std::vector<std::string> entfernen;
  for (const auto& eintrag : KGListe) {
    const std::string kg = FuelleLinks(GetFeld(eintrag, ' ', KGItemOffset), "00000");
    if (KGAuswahl.SucheID(kg) <= 0) entfernen.push_back(eintrag);
  }
  for (const auto& eintrag : entfernen) {
    analyse_->EntferneKG(GetFeld(eintrag, ' ', KGItemOffset));
    KGListe.erase(std::remove(KGListe.begin(), KGListe.end(), eintrag), KGListe.end());
  }
}

std::vector<std::unique_ptr<TOrdnerSperre>> THauptModell::LegeAusgabeordnerAn() {
  const std::pair<TZiel, std::string> ordner[] = {
      {TZiel::DXF, DXFOrdner},           {TZiel::Shape, ShapeOrdner},
      {TZiel::Spatial, SpatialOrdner},   {TZiel::SQLServer, SQLServerOrdner},
      {TZiel::FM0, DateiOrdner(FM0Datei)}, {TZiel::GDB, DateiOrdner(GDBDatei)},
      {TZiel::GeoPackage, DateiOrdner(GPKGDatei)}};
  std::vector<std::unique_ptr<TOrdnerSperre>> sperren;
  std::vector<fs::path> gesperrt;
  for (const auto& [ziel, pfad] : ordner) {
    if (!Ziel(ziel) || pfad.empty()) continue;
    std::error_code ec;
    fs::create_directories(pfad, ec);
    if (ec) throw EDateiFehler("Der Ausgabeordner \"" + pfad + "\" kann nicht angelegt werden. " + ec.message());
    // Two targets may share a folder; one lock covers both.
    const fs::path kanonisch = fs::weakly_canonical(pfad, ec);
    if (std::find(gesperrt.begin(), gesperrt.end(), kanonisch) != gesperrt.end()) continue;
    gesperrt.push_back(kanonisch);
    sperren.push_back(std::make_unique<TOrdnerSperre>(kanonisch.string()));
  }
  return sperren;
}

void THauptModell::Lauf(const TKGAuswahl& KGAuswahl) {
  SetUmbildungZiel();
  if (Batch) Protokolliere("Batch-Modus:");
  ProtokolliereEinstellungen();
  PruefeVerfuegbarkeit();
  if (KGAuswahl.NumItems() == 0 && Format != TFormat::DXFVA && Format != TFormat::ShapeVA)
    throw EFehler("Es ist keine KG zu bearbeiten: Die KG-Liste ist leer (wurde die KG-Analyse ausgeführt und hat "
                  "sie KG gefunden?).");
  LadeZeichentabelle(E.TextTab);
  // For benchmarks: the seconds of every stage, summed over the communities, go to the
  // named file when the run ends (whatever the threads; a worker's stage counts alone).
  stufenZeitenDatei_.clear();
  stufenZeiten_.clear();
  if (const char* z = std::getenv("PARZELLA_STUFENZEITEN"); z && *z) stufenZeitenDatei_ = z;
  // Held until the run ends: a second run into the same folders fails at once.
  const auto sperren = LegeAusgabeordnerAn();
  BereiteGPKGVor();
  // A warehouse file that does not exist yet gets the template, as the start question
  // does (a script names the file only); its writer copies it.
  if (Ziel(TZiel::FM0) && !FM0Datei.empty() && !DateiExistiert(FM0Datei)) FM0VorlageKopieren = true;
  // The same for the personal geodatabase; its writer copies the template when the
  // first unit has told the coordinate system.
  if (Ziel(TZiel::GDB) && !GDBDatei.empty() && !DateiExistiert(GDBDatei)) GDBVorlageKopieren = true;
  LadeGDBDaten(KGAuswahl);
  DatumMax = 0;
  stufen_->ErzeugeLaufStruktur();
  if (Ziel(TZiel::DXF)) Schreiber(TZiel::DXF).Oeffne();
  for (TZiel z : {TZiel::FM0, TZiel::GeoPackage, TZiel::Shape, TZiel::GDB, TZiel::SQLServer, TZiel::Spatial})
    if (Ziel(z)) Schreiber(z).Oeffne();

  if (Format == TFormat::ShapeVA) {
    BearbeiteShapeVA();
  } else if (Format == TFormat::DXFVA) {
    BearbeiteDXFVA();
  } else {
    BearbeiteKGListe(KGAuswahl);
  }
  Zaehlertext.clear();

  BildePGLauf();
  if (Format == TFormat::DXFVA) stufen_->FreigebenStruktur();

  for (TZiel z : {TZiel::FM0, TZiel::GeoPackage, TZiel::Shape, TZiel::GDB, TZiel::SQLServer, TZiel::Spatial,
                  TZiel::DXF}) {
    if (!Ziel(z)) continue;
    if (z == TZiel::Spatial) {
      Protokolliere("Drehe Polygone");
      stufen_->DreheOrientierung(true);
    }
    Schreiber(z).SchliesseLauf();
  }

  Protokolliere("exportiere MaxID");
  stufen_->ZaehleLauf(*this);
  if (Ziel(TZiel::FM0)) IDs.DoSchreibe_MaxID(DateiOrdner(FM0Datei));
  if (Ziel(TZiel::Shape)) IDs.DoSchreibe_MaxID(ShapeOrdner);
  if (Ziel(TZiel::Spatial)) IDs.DoSchreibe_MaxID(SpatialOrdner);
  if (Ziel(TZiel::SQLServer)) IDs.DoSchreibe_MaxID(SQLServerOrdner);

  stufen_->FreigebenLaufStruktur();

  Protokolliere(kSterne);
  Protokolliere("letzte Änderung:");
  Protokolliere(DatumZuText(DatumMax));
  if (bFehlerPG) Protokolliere("Strukturfehler: PG");
  if (bFehlerKG) Protokolliere("Strukturfehler: KG");
  if (bFehlerGST) Protokolliere("Strukturfehler: GST");
  if (bFehlerNF) Protokolliere("Strukturfehler: NF");
  if (bFehlerGDB) Protokolliere("Strukturmangel: GDB");
  for (const auto& e : nichtGelesen_) Protokolliere("nicht gelesen: " + e);
  if (!stufenZeitenDatei_.empty()) {
    TSichereDatei f(stufenZeitenDatei_);
    for (const auto& [stufe, sekunden] : stufenZeiten_) f.Strom() << stufe << '\t' << sekunden << "\n";
    f.Schliesse();
  }
}

void THauptModell::BestaetigeZiele() {
  for (std::size_t z = 0; z < kAnzahlZiele; ++z)
    if (Ziele[z]) ziele_[z]->EinheitGezaehlt();
}

void THauptModell::BrichZieleAb() {
  for (std::size_t z = 0; z < kAnzahlZiele; ++z)
    if (Ziele[z]) ziele_[z]->Abbruch();
}

void THauptModell::Programmfehler(const std::exception& e) {
  Protokolliere("Programmfehler aufgetreten:");
  Protokolliere(e.what());
  fehlerProtokolliert_ = true;
  BrichZieleAb();
  stufen_->FreigebenStruktur();
  bFehlerAllgemein = true;
  Zaehlertext.clear();
}

void THauptModell::EinheitNichtGelesen(const std::string& Einheit, const std::exception& e) {
  Protokolliere("Eingabefehler aufgetreten:");
  Protokolliere(e.what());
  Protokolliere("Einheit " + Einheit + " wird nicht bearbeitet!");
  // What the targets began for the unit is dropped; their earlier files stay.
  BrichZieleAb();
  stufen_->FreigebenStruktur();
  bFehlerAllgemein = true;
  nichtGelesen_.push_back(Einheit + " (" + e.what() + ")");
}

void THauptModell::SchreibeEinheitAlleZiele(const std::string& Einheit) {
  for (TZiel z : {TZiel::FM0, TZiel::GeoPackage, TZiel::Shape, TZiel::GDB, TZiel::SQLServer, TZiel::Spatial}) {
    if (!Ziel(z)) continue;
    if (z == TZiel::Spatial) {
      Protokolliere("Drehe Polygone");
      stufen_->DreheOrientierung(false);
    }
    Schreiber(z).SchreibeEinheit(Einheit);
  }
}

struct THauptModell::TEinheitImFluss {
  std::string Einheit;
  bool NichtBlattEingabe = false;  // the drawing output writes one file per unit
  // The drawing output's unit is begun before reading, and the reader writes into it.
  bool DXFDirekt = false;
  bool UmbildungszielNachLesen = false;
  // Protocol lines of reading and forming, added when the unit is written.
  std::vector<std::string> Zeilen;
  std::unique_ptr<TEinheitsDaten> Daten;
  // Called when the unit's network is released: on a worker, it ends the unit's turn
  // to read (which its forming's end ends otherwise).
  std::function<void()> NetzFrei;
  // Reading or forming failed; the unit is reported when its turn comes.
  std::exception_ptr Fehler;
  bool Markiert = false;
  TPunktPruefung Punkte;
  bool FehlerKG = false, FehlerGST = false, FehlerNF = false, KeineTF = false, KeineSG = false;
  std::future<void> Geformt;
  // Seconds per stage, when the run measures them (PARZELLA_STUFENZEITEN).
  bool Messen = false;
  std::vector<std::pair<std::string, double>> Zeiten;
  template <class F>
  auto Zeit(const char* Stufe, F&& f) {
    if (!Messen) return f();
    const auto t0 = std::chrono::steady_clock::now();
    struct TStopp {
      TEinheitImFluss& u;
      const char* stufe;
      std::chrono::steady_clock::time_point t0;
      ~TStopp() { u.Zeiten.emplace_back(stufe, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()); }
    } stopp{*this, Stufe, t0};
    return f();
  }
};

std::int32_t THauptModell::AnzahlThreads() const {
  if (E.Threads > 0) return E.Threads;
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::thread::hardware_concurrency()));
}

// The communities of the selection. With more than one thread, workers read and form
// units in the order of the selection, while the driver writes the finished ones in
// that order; every output, the protocol and the ID counters are the same as with one
// thread. No more units than workers are in memory, the one being written included,
// and only one network at a time, so memory stays bounded.
void THauptModell::BearbeiteKGListe(const TKGAuswahl& KGAuswahl) {
  const std::int32_t n = KGAuswahl.NumItems();
  std::vector<std::unique_ptr<TStufen>> arbeiterStufen;
  if (AnzahlThreads() > 1 && n > 1)
    for (std::int32_t t = 0; t < AnzahlThreads(); ++t) {
      auto a = stufen_->NeuerArbeiter(Format);
      if (!a) break;
      arbeiterStufen.push_back(std::move(a));
    }
  // As many units as threads, the one being written included: while the driver writes,
  // one worker waits, so that no more threads run than the run was given, and no more
  // units are in memory. Reading one unit after another is what bounds the pace, and
  // a further unit in flight would gain no time.
  const std::size_t imFlussMax = std::max<std::size_t>(arbeiterStufen.size(), 1);

  // The order of reading: the reader and the sheet analysis serve one unit at a time,
  // and the reader's running totals follow the selection. A unit's turn ends when its
  // network is released after the areas are formed (or its forming ends without): the
  // network is the largest part of a unit, and the next one's is built only then.
  // Identifying and writing the unit overlap the next one's reading.
  struct TLeseReihe {
    std::mutex Sperre;
    std::condition_variable Signal;
    std::int32_t Naechste = 1;
    bool Ende = false;

    // Ends unit Nummer's turn; nothing when it has ended already.
    void Weiter(std::int32_t Nummer) {
      {
        std::lock_guard<std::mutex> l(Sperre);
        if (Naechste != Nummer) return;
        ++Naechste;
      }
      Signal.notify_all();
    }
  } reihe;
  auto lies = [this, &reihe](TStufen& St, TEinheitImFluss& U, std::int32_t Nummer) {
    {
      std::unique_lock<std::mutex> l(reihe.Sperre);
      reihe.Signal.wait(l, [&] { return reihe.Ende || reihe.Naechste == Nummer; });
      if (reihe.Ende) {
        U.Fehler = std::make_exception_ptr(EFehler("Der Lauf wurde beendet."));
        return;
      }
    }
    U.Zeit("LiesEinheit",
           [&] { LiesEinheit(St, U, {"", "bearbeite KG:", U.Einheit}, [&] { St.LadeKG(U.Einheit, Format); }); });
  };

  // Declared before the workers, so that a unit outlives the worker reading it.
  std::deque<std::unique_ptr<TEinheitImFluss>> fluss;
  TArbeiter arbeiter(std::move(arbeiterStufen));
  // Serially each unit is written right after it is read: the reader's entities need
  // not wait in memory.
  stufen_->DXFDirekt(arbeiter.Anzahl() == 0);
  // Whatever ends the loop, a worker waiting for its turn to read is let go before the
  // workers are joined.
  struct TEnde {
    TLeseReihe& r;
    ~TEnde() {
      {
        std::lock_guard<std::mutex> l(r.Sperre);
        r.Ende = true;
      }
      r.Signal.notify_all();
    }
  } ende{reihe};

  std::int32_t begonnen = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (abbruch_) {
      Protokolliere("Lauf abgebrochen vor KG " + KGAuswahl.Item(i).Text() + ": " + std::to_string(i - 1) + " von " +
                    std::to_string(n) + " KG bearbeitet.");
      // The finishing steps would make the output look complete; the targets drop
      // what they began for the run.
      fehlerProtokolliert_ = true;
      BrichZieleAb();
      throw EFehler("Der Lauf wurde abgebrochen.");
    }
    Zaehlertext = "bearbeite KG: " + std::to_string(i) + "/" + std::to_string(n);
    while (begonnen < n && fluss.size() < imFlussMax) {
      auto u = std::make_unique<TEinheitImFluss>();
      u->Einheit = KGAuswahl.Item(++begonnen).Text();
      u->NichtBlattEingabe = Format != TFormat::DXFStiMBL;
      u->DXFDirekt = arbeiter.Anzahl() == 0;
      u->Messen = !stufenZeitenDatei_.empty();
      if (arbeiter.Anzahl() == 0) {
        lies(*stufen_, *u, begonnen);
        reihe.Weiter(begonnen);
        FormeEinheit(*stufen_, *u, true);
      } else {
        u->Geformt = arbeiter.Gib([&lies, &reihe, p = u.get(), nummer = begonnen, this](TStufen& St) {
          // The next unit's turn comes whatever happens to this one.
          struct TWeiter {
            TLeseReihe& r;
            std::int32_t nummer;
            ~TWeiter() { r.Weiter(nummer); }
          } weiter{reihe, nummer};
          p->NetzFrei = [&reihe, nummer] { reihe.Weiter(nummer); };
          lies(St, *p, nummer);
          FormeEinheit(St, *p, true);
        });
      }
      fluss.push_back(std::move(u));
    }
    std::unique_ptr<TEinheitImFluss> u = std::move(fluss.front());
    fluss.pop_front();
    if (u->Geformt.valid()) u->Geformt.get();
    u->Zeit("SchreibeEinheit", [&] { SchreibeEinheit(*u, true); });
    for (const auto& [stufe, sekunden] : u->Zeiten) stufenZeiten_[stufe] += sekunden;
  }
}

void THauptModell::LiesEinheit(TStufen& St, TEinheitImFluss& U, const std::vector<std::string>& Kopf,
                               const std::function<void()>& Lesen) {
  TProtokoll::TAufnahme aufnahme(U.Zeilen);
  try {
    for (const auto& z : Kopf) Protokolliere(z);
    St.ErzeugeStruktur(U.Einheit);
    if (U.DXFDirekt && Ziel(TZiel::DXF)) Schreiber(TZiel::DXF).BeginneEinheit(U.Einheit, U.NichtBlattEingabe);
    LeseEinheit(Lesen);
    U.Markiert = Format == TFormat::DXFStiMBL && St.KGImBlattIndexMarkiert(U.Einheit);
  } catch (const std::exception&) {
    U.Fehler = std::current_exception();
  }
  U.Daten = St.GibEinheitAb();
}

void THauptModell::FormeEinheit(TStufen& St, TEinheitImFluss& U, bool NetzFreigeben) {
  if (U.Fehler) return;
  TProtokoll::TAufnahme aufnahme(U.Zeilen);
  try {
    St.NimmEinheit(std::move(U.Daten));
    if (NetzFreigeben) St.PunktIndexFreigeben();
    BildeFlaechen(St, U, NetzFreigeben);
  } catch (const std::exception&) {
    U.Fehler = std::current_exception();
  }
  U.Daten = St.GibEinheitAb();
}

void THauptModell::SchreibeEinheit(TEinheitImFluss& U, bool Freigeben) {
  try {
    for (const auto& z : U.Zeilen) Protokolliere(z);
    U.Zeilen.clear();
    stufen_->UebernimmEinheit(std::move(U.Daten));
    bKeineTF = U.KeineTF;
    bKeineSG = U.KeineSG;
    AnzIgn = U.Punkte.AnzIgn;
    AnzMBR = U.Punkte.AnzMBR;
    AnzLGG = U.Punkte.AnzLGG;
    AnzLNG = U.Punkte.AnzLNG;
    AnzNG = U.Punkte.AnzNG;
    bFehlerKG = bFehlerKG || U.FehlerKG;
    bFehlerGST = bFehlerGST || U.FehlerGST;
    bFehlerNF = bFehlerNF || U.FehlerNF;
    if (U.Fehler) std::rethrow_exception(U.Fehler);
    if (U.UmbildungszielNachLesen) SetUmbildungZiel();
    GleicheGDBAb(Kontext(U.Einheit, U.Markiert));
    if (Ziel(TZiel::DXF)) {
      if (!U.DXFDirekt) {
        Schreiber(TZiel::DXF).BeginneEinheit(U.Einheit, U.NichtBlattEingabe);
        stufen_->SchreibeDXFPuffer();
      }
      Schreiber(TZiel::DXF).SchreibeEinheit(U.Einheit);
    }
    UmbildeEinheit();
    stufen_->ReduziereBoegen();
    SchreibeEinheitAlleZiele(U.Einheit);
    if (Ziel(TZiel::DXF)) Schreiber(TZiel::DXF).BeendeEinheit();
    stufen_->ZaehleEinheit(*this);
    BestaetigeZiele();
    if (Freigeben) stufen_->FreigebenStruktur();
  } catch (const EEingabeFehler& e) {
    EinheitNichtGelesen(U.Einheit, e);
  } catch (const std::exception& e) {
    Programmfehler(e);
    throw;
  }
}

void THauptModell::BearbeiteDXFVA() { BearbeiteAenderungsdaten(true); }

void THauptModell::BearbeiteShapeVA() { BearbeiteAenderungsdaten(false); }

// Change data: all input files form the one unit "SHAPE_EXP".
void THauptModell::BearbeiteAenderungsdaten(bool DXF) {
  TEinheitImFluss u;
  u.Einheit = "SHAPE_EXP";
  u.NichtBlattEingabe = true;
  u.UmbildungszielNachLesen = DXF;
  u.DXFDirekt = true;
  stufen_->DXFDirekt(true);
  try {
    if (DXF) stufen_->SetzeBlattIndexFuerAenderungsdatenZurueck();
    MeridianDaten = 0;
    DatumMax = TextZuDatum(Stichtag);
  } catch (const std::exception& e) {
    Programmfehler(e);
    throw;
  }
  LiesEinheit(*stufen_, u, {"", DXF ? "bearbeite DXF-Datei:" : "bearbeite Shapedatei:"}, [&] {
    for (std::size_t i = 0; i < DateiListe.size(); ++i) {
      Protokolliere("Topo " + DateiEintraege[i].substr(0, 5));
      stufen_->LadeDatei(DateiListe[i], Format);
    }
  });
  FormeEinheit(*stufen_, u, false);
  // The political communities of change data are formed with the unit's structure.
  SchreibeEinheit(u, !DXF);
}

TStufenKontext THauptModell::Kontext(const std::string& Einheit, bool Markiert) const {
  TStufenKontext k;
  k.Einheit = Einheit;
  k.Format = Format;
  k.Einheit99999 = Einheit == "99999";
  k.DXFFormat = IstDXF(Format);
  k.BlattIndexMarkiert = Markiert;
  k.OGCTopologie = !E.SDETopologie;
  return k;
}

void THauptModell::BildeFlaechen(TStufen& St, TEinheitImFluss& U, bool NetzFreigeben) {
  const TStufenKontext k = Kontext(U.Einheit, U.Markiert);

  Protokolliere("Plausibiliätsprüfung Punkte:");
  const TPunktPruefung p = U.Zeit("PruefePunkte", [&] { return St.PruefePunkte(k); });
  U.Punkte = p;
  Protokolliere(std::to_string(p.AnzIgn) + " Punkte entfernt!");
  if (p.AnzMBR > 0 || p.AnzLGG > 0 || p.AnzLNG > 0 || p.AnzNG > 0) {
    Protokolliere("Strukturmangel aufgetreten!");
    Protokolliere(std::to_string(p.AnzMBR) + " falsche Punkte MBR!");
    Protokolliere(std::to_string(p.AnzLGG) + " falsche Punkte Linie GG!");
    Protokolliere(std::to_string(p.AnzLNG) + " falsche Punkte Linie NG!");
    Protokolliere(std::to_string(p.AnzNG) + " falsche Punkte abg. NG!");
  }

  if (!k.Einheit99999) {
    Protokolliere("bilde KG");
    if (!U.Zeit("BildeKG", [&] { return St.BildeKG(k); })) {
      U.FehlerKG = true;
      Protokolliere("grober Strukturfehler aufgetreten!");
      U.KeineTF = true;
    }
    Protokolliere("kopiere KG");
    if (!U.Markiert) U.Zeit("KopiereKG", [&] { St.KopiereKG(k); });
  }

  Protokolliere("bilde Grundstücke");
  if (!U.Zeit("BildeGST", [&] { return St.BildeGST(k); })) {
    U.FehlerGST = true;
    Protokolliere("Strukturfehler aufgetreten!");
    U.KeineTF = true;
  }
  // Land-use forming builds the land-use polygons' indexes next to the network; the
  // parcels' wait until the parcels are identified and are built again then.
  if (NetzFreigeben) St.PolygonIndexFreigeben();
  Protokolliere("bilde Nutzungsflächen");
  if (!U.Zeit("BildeNF", [&] { return St.BildeNF(k); })) {
    U.FehlerNF = true;
    Protokolliere("Strukturfehler aufgetreten!");
    U.KeineTF = true;
  }
  if (NetzFreigeben) {
    St.NetzFreigeben();
    if (U.NetzFrei) U.NetzFrei();
  }
  Protokolliere("ermittle GrundstücksID");
  if (!U.Zeit("ErmittleGSTID", [&] { return St.ErmittleGSTID(k); })) {
    U.FehlerGST = true;
    Protokolliere("Strukturfehler aufgetreten!");
  }
  Protokolliere("ermittle KGID");
  U.Zeit("ErmittleKGID", [&] { St.ErmittleKGID(k); });
  Protokolliere("ermittle NutzungsflächenID");
  if (!U.Zeit("ErmittleNFID", [&] { return St.ErmittleNFID(k); })) {
    U.FehlerNF = true;
    Protokolliere("Strukturfehler aufgetreten!");
  }
  if (U.KeineSG) {
    Protokolliere("GST-Zuweisung sonstiger Grenzen nicht möglich!");
  } else {
    Protokolliere("GST-Zuweisung sonstiger Grenzen");
    if (!U.Zeit("WeiseSonstigeGrenzenZu", [&] { return St.WeiseSonstigeGrenzenZu(k); })) Protokolliere("Strukturmangel aufgetreten!");
  }
  if (NetzFreigeben) St.PolygonIndexFreigeben();
}

// The land-register join works on the run's extracts: on the driver's thread, when
// the unit is written.
void THauptModell::GleicheGDBAb(const TStufenKontext& k) {
  if (!Grundstuecksdaten) return;
  Protokolliere("GDB-Abgleich");
  Protokolliere("Grundstücke");
  if (!stufen_->GleicheGDBGrundstueckeAb(k)) {
    bFehlerGDB = true;
    Protokolliere("Strukturmangel aufgetreten!");
    Protokolliere("Grundstück <> GDB!");
  }
  if (stufen_->GDBOhneEindeutigesGrundstueck(k)) {
    bFehlerGDB = true;
    Protokolliere("Strukturmangel aufgetreten!");
    Protokolliere("GDB ohne eind. Grundstück!");
  }
  Protokolliere("Nutzungsflächen");
  if (!stufen_->GleicheGDBNutzungenAb(k, E.GDBErweitert)) {
    bFehlerGDB = true;
    Protokolliere("Strukturmangel aufgetreten!");
    Protokolliere("Nutzungsfläche ohne GDB!");
  }
}

void THauptModell::UmbildeEinheit() {
  if (E.Umbildung > 0) {
    Protokolliere("Umbildung!");
    stufen_->Umbilde(false);
  } else if (E.Bundesmeldenetz) {
    Protokolliere("Umrechnung BMN!");
    stufen_->UmrechneBMN(false);
  }
  if (E.CHECKGST) {
    Protokolliere("Check GST:");
    stufen_->PruefeGST();
  }
}

void THauptModell::BildePGLauf() {
  Protokolliere("bilde PG");
  if (!stufen_->BildePG()) {
    bFehlerPG = true;
    Protokolliere("Strukturfehler aufgetreten!");
    // The outline of all communities of the run stands in for the missing boundaries.
    if (E.PGausKG) {
      Protokolliere("bilde PG aus KG:");
      bFehlerPG = false;
      if (!stufen_->BildePGausKG()) {
        bFehlerPG = true;
        Protokolliere("Strukturfehler aufgetreten!");
      }
    }
  }
  Protokolliere("ermittle PGID");
  if (!stufen_->ErmittlePGID(Format == TFormat::DXFStiMBL || Format == TFormat::DXFStiKG,
                             Format == TFormat::DXFStiKG || Format == TFormat::DXFVA)) {
    bFehlerPG = true;
    Protokolliere("Strukturfehler aufgetreten!");
  }
  if (E.Umbildung > 0) {
    Protokolliere("Umbildung!");
    stufen_->Umbilde(true);
  } else if (E.Bundesmeldenetz) {
    Protokolliere("Umrechnung BMN!");
    stufen_->UmrechneBMN(true);
  }
}

// ---------------------------------------------------------------------------------
// DXF tools

bool THauptModell::StartModify() {
  ModifyOrdner.clear();
  ModifyAusgabedatei.clear();
  if (E.ModifyMerge) {
    if (!FrageAusgabeDatei("wähle die DXF-Dateien", ".DXF", ModifyAusgabedatei)) return false;
  } else {
    auto gewaehlt = Dialoge.DateiSpeichern("wähle Ordner für die DXF-Dateien", "Dummy.DXF", "");
    if (!gewaehlt) return false;
    ModifyOrdner = DateiOrdner(*gewaehlt);
  }
  Dialoge.Sanduhr(true);
  try {
    DoModify(nullptr);
  } catch (const std::exception& e) {
    Dialoge.Sanduhr(false);
    Dialoge.Fehler(e.what());
    return true;
  }
  Dialoge.Sanduhr(false);
  return true;
}

void THauptModell::DoModify(const TKGAuswahl* KGAuswahl) {
  if (Batch) Protokolliere("Batch-Modus Modify:");
  if (KGAuswahl) NachBlattLauf(*KGAuswahl);
  std::vector<std::size_t> eingaben;
  for (std::size_t i = 0; i < DateiListe.size(); ++i)
    if (!KGAuswahl || analyse_->DateiBenoetigt(DateiEintraege[i])) eingaben.push_back(i);
  // Without a drawing (an empty folder, or a list a failed analysis emptied) a run would
  // replace the side files of an earlier one with empty ones and report success.
  if (eingaben.empty()) {
    const std::string meldung = "DXF Modify: es ist keine Zeichnung zu bearbeiten; es wurde nichts geschrieben.";
    Protokolliere(meldung);
    throw EFehler(meldung);
  }
  const bool zusammen = E.ModifyMerge || ModifyOrdner.empty();
  std::string ordner = zusammen ? DateiOrdner(ModifyAusgabedatei) : MitTrenner(ModifyOrdner);
  if (ordner.empty()) ordner = "./";
  std::error_code ec;
  std::filesystem::create_directories(ordner, ec);
  TOrdnerSperre sperre(ordner);
  TModify modify([&](const std::string& Text) {
    Protokolliere(ErsetzeAlle(Text, "\r", " "));
    Dialoge.Warnung(Text);
  });
  modify.InitModify(E.DezTrennerImp, E.KommaExp, E.ModifyTag, ExePfad, zusammen ? std::string() : ordner,
                    ModifyAusgabedatei, E.ModifyDoExtend, E.ModifyDatei_8_Z, E.ModifyAttDat);
  for (const std::size_t i : eingaben) {
    Protokolliere("Modify " + std::to_string(i + 1) + " " + DateiEintraege[i]);
    try {
      modify.ModifyDatei(DateiListe[i], E.nurMSDOS);
    } catch (const EEingabeFehler& e) {
      // A damaged drawing fails alone; the others are still reworked.
      Protokolliere(e.what());
    }
  }
  modify.BeendeModify();
  // Blocks without attributes are warned about one by one and copied as they came.
  const auto& fehler = modify.Fehler();
  if (fehler.empty()) return;
  std::string meldung = "DXF Modify: " + std::to_string(fehler.size()) +
                        " Datei(en) konnten nicht bearbeitet werden (" + fehler.front() + ")";
  meldung += zusammen ? "; die zusammengefügte Datei wurde nicht geschrieben."
                      : "; ihre Ausgabe wurde nicht geschrieben.";
  Protokolliere(meldung);
  throw EFehler(meldung);
}

bool THauptModell::StartKGExportDXF() {
  auto gewaehlt = Dialoge.DateiSpeichern("wähle die DXF-Dateien", "KGStruktur.DXF", "");
  if (!gewaehlt) return false;
  std::string datei = *gewaehlt;
  if (DateiErweiterung(datei).empty()) datei += ".DXF";
  try {
    DoKGExportDXF(datei);
  } catch (const std::exception& e) {
    Dialoge.Fehler(e.what());
  }
  return true;
}

bool THauptModell::DoKGExportDXF(const std::string& FileName) {
  if (Format == TFormat::DXFStiMBL || Format == TFormat::DXFStiKG) {
    if (!kgExportBlatt_ || !kgExportBlatt_->HatAnalyse() || !kgExportBlatt_->Blaetter())
      throw EFehler("KG-Export: es gibt keine KG-Analyse der Lieferung (zuerst KG ermitteln).");
    return ExportiereKGStruktur(*kgExportBlatt_, ExePfad, FileName, E.FehlerProtVereinfacht, E.KommaExp);
  }
  // An analysis that found no community would export as a fault-free nothing.
  if (!kgExportShape_ || kgExportShape_->KGPolygone().ArrayGr() == 0)
    throw EFehler("KG-Export: es gibt keine KG-Analyse der Shape-Lieferung (zuerst KG ermitteln).");
  return ExportiereKGStrukturShape(*kgExportShape_, ExePfad, FileName, E.KommaExp);
}

}  // namespace parzella
