#include "topology/TopologieStufen.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/Fehler.h"
#include "core/StringDatei.h"
#include "platform/Odbc.h"
#include "readers/ShapeLeser.h"
#include "run/HauptModell.h"
#include "run/IDZaehler.h"
#include "topology/Flaechenbildung.h"
#include "topology/GDBAbgleich.h"
#include "topology/Identifikation.h"

namespace parzella {

namespace {

// The records of a unit live in small blocks, which the allocator keeps for the thread
// that freed them; what a unit gives back goes to the system at once instead of
// waiting there while the other units are read and formed.
void GibSpeicherZurueck() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

TTopologieStufen::TTopologieStufen(THauptModell& Modell) : m_(Modell) {}

// A worker reads with the driver's reader, one unit at a time in the run's order, and
// asks the same analyses.
TTopologieStufen::TTopologieStufen(THauptModell& Modell, TFuerArbeiter, const TTopologieStufen& Fahrer)
    : m_(Modell),
      blatt_(Fahrer.blatt_),
      puffer_(Fahrer.puffer_),
      lesen_(Fahrer.lesen_),
      lage_(Fahrer.lage_),
      analyse_(Fahrer.analyse_),
      shapeAnalyse_(Fahrer.shapeAnalyse_) {}

TTopologieStufen::~TTopologieStufen() = default;

TTopologieEinheit& TTopologieStufen::Einheit() {
  if (!einheit_ || !einheit_->Struktur) throw EFehler("Es ist keine Struktur der Einheit angelegt!");
  return *einheit_;
}

TStruktur& TTopologieStufen::S() { return *Einheit().Struktur; }

TKGStruktur& TTopologieStufen::K() {
  if (!lauf_) throw EFehler("Es ist keine Struktur des Laufs angelegt!");
  return *lauf_;
}

void TTopologieStufen::SetzeBlattAuskunft(TBlattAuskunft* Blatt) {
  blatt_ = Blatt ? Blatt : &ohneBlatt_;
  lesen_->Leser.reset();
}

void TTopologieStufen::SetzeBlattAnalyse(TBlattAnalyse* Analyse) {
  analyse_ = Analyse;
  SetzeBlattAuskunft(Analyse);
  SetzeLage(Analyse);
}

void TTopologieStufen::SetzeDXFPuffer(TDXFPuffer* Puffer) {
  puffer_ = Puffer ? Puffer : &ohnePuffer_;
  lesen_->Leser.reset();
}

void TTopologieStufen::DXFDirekt(bool Direkt) {
  // The switch lets go of the old preparing buffer before it is replaced.
  lesen_->Weiche.Setze(nullptr);
  lesen_->Vorbereiter = Direkt ? nullptr : puffer_->Vorbereiter(lesen_->Aufnahme);
  lesen_->Weiche.Setze(Direkt ? puffer_ : lesen_->Vorbereiter.get());
}

// One drawing into the unit's structure set, with what the run learns from it.
void TTopologieStufen::LeseZeichnung(const std::string& Pfad) {
  if (!lesen_->Leser) throw EFehler("Der DXF-Leser ist nicht vorbereitet!");
  TDXFLeser& leser = *lesen_->Leser;
  leser.LeseDXFDatei(Pfad, m_.E.nurMSDOS, S());
  if (leser.FehlerPolylinienDatei() > 0) {
    m_.Protokolliere("fehlerhafte Polylinen:");
    m_.Protokolliere(std::to_string(leser.FehlerPolylinienDatei()));
  }
  TTopologieEinheit& e = Einheit();
  if (blatt_->BlattDatum() > e.Datum) e.Datum = blatt_->BlattDatum();
}

void TTopologieStufen::UebernimmMeridian() {
  TTopologieEinheit& e = Einheit();
  if (e.Meridian != 0 || !analyse_) return;
  const std::string m = analyse_->BlattMeridian();
  if (!IstInteger(m) || StrToInt(m) <= 0) return;
  e.Meridian = StrToInt(m);
}

bool TTopologieStufen::WaehleKG(const std::string& KG) {
  TBlattAnalyse& a = *analyse_;
  if (a.EinzelKG()) a.InitOhneEinzelKG();
  a.AnalyseZuruecksetzen();
  for (const auto& andere : a.KGNummern())
    if (andere != KG) a.KGAusschliessen(andere);
  a.KGAuswaehlen(KG);
  return a.KGHatDaten();
}

// Map sheets: the analysis narrowed to the community, then every sheet that holds a
// piece of it.
void TTopologieStufen::LadeBlaetter(const std::string& KG) {
  if (!analyse_ || !analyse_->HatAnalyse())
    throw EFehler("Für das Format \"DXF (Sti. MBL)\" müssen die Mappenblätter zuerst analysiert werden "
                  "(\"KG ermitteln >\")!");
  TBlattAnalyse& a = *analyse_;
  if (!WaehleKG(KG)) {
    m_.Protokolliere("keine Daten für KG: " + KG);
    return;
  }
  // With both settings the sheets of a community lie in a folder named by it.
  const bool nachOrdner = m_.E.Stichtagsdaten && m_.E.KGFehlerIgnorieren;
  for (std::size_t i = 0; i < m_.DateiListe.size(); ++i) {
    const std::string& pfad = m_.DateiListe[i];
    const bool lesen = nachOrdner ? (pfad.find("/" + KG + "/") != std::string::npos ||
                                     pfad.find("\\" + KG + "\\") != std::string::npos)
                                  : a.DateiEnthaeltAuswahl(m_.DateiEintraege[i]);
    if (!lesen) continue;
    m_.Protokolliere("Topo " + std::to_string(i + 1) + " " + m_.DateiEintraege[i]);
    LeseZeichnung(pfad);
    UebernimmMeridian();
  }
  if (m_.E.RandAlsKG) {
    m_.Protokolliere("Außenrand übernehmen...");
    a.AussenrandUebernehmen(KG, S());
  }
  if (lesen_->Leser && lesen_->Leser->FehlerPolylinienGesamt() > 0) {
    m_.Protokolliere("fehlerhafte Polylinen gesamt:");
    m_.Protokolliere(std::to_string(lesen_->Leser->FehlerPolylinienGesamt()));
  }
}

void TTopologieStufen::LadeKG(const std::string& KG, TFormat Format) {
  switch (Format) {
    case TFormat::DXFStiKG:
      if (analyse_) analyse_->InitEinzelKG(KG);
    {
      // The community drawing: "<name>_<KG>..." or "<KG>.dxf".
      bool gelesen = false;
      for (std::size_t i = 0; i < m_.DateiListe.size(); ++i) {
        const std::string& eintrag = m_.DateiEintraege[i];
        std::string feld = GetFeld(eintrag, '_', 2);
        if (feld.empty()) feld = eintrag.substr(0, 5);
        if (feld != KG) continue;
        m_.Protokolliere("Topo " + KG);
        LeseZeichnung(m_.DateiListe[i]);
        UebernimmMeridian();
        gelesen = true;
      }
      // Without its drawing the community would be written empty over earlier output.
      if (!gelesen)
        throw EEingabeFehler("Für die KG " + KG + " ist keine Zeichnung in der Dateiliste (\"" + KG +
                             ".dxf\" oder \"<Name>_" + KG + "....dxf\").");
      break;
    }
    case TFormat::ShapeSti:
    {
      const TShapeFund f = LeseShapeKG(m_, S(), KG, shapeAnalyse_);
      TTopologieEinheit& e = Einheit();
      e.Stichtag = f.Datum;
      if (f.Gelesen) e.ShapeVersion2 = f.Version2;
      if (e.Meridian == 0) e.Meridian = f.Meridian;
    }
      break;
    case TFormat::DXFStiMBL:
      LadeBlaetter(KG);
      // The sheet frames of the community's drawing, as the analysis narrowed to it
      // tells them now: by the time the unit is written, the next may be read.
      Einheit().Blattrahmen = blatt_->BlattRahmen();
      break;
    default:
      throw EFehler(std::string("Das Lesen des Formats \"") + FormatText(Format) +
                    "\" ist in dieser Version noch nicht verfügbar.");
  }
}

void TTopologieStufen::LadeDatei(const std::string& Pfad, TFormat Format) {
  if (Format == TFormat::ShapeVA) {
    LadeShapeVA(m_, S(), Pfad, shapeAnalyse_);
    return;
  }
  if (Format != TFormat::DXFVA)
    throw EFehler(std::string("Das Lesen des Formats \"") + FormatText(Format) +
                  "\" ist in dieser Version noch nicht verfügbar.");
  LeseZeichnung(Pfad);
}

void TTopologieStufen::SetzeBlattIndexFuerAenderungsdatenZurueck() {
  if (analyse_) analyse_->InitEinzelKG("");
}

bool TTopologieStufen::KGImBlattIndexMarkiert(const std::string& KG) { return analyse_ && analyse_->KGAmRand(KG); }

void TTopologieStufen::ErzeugeStruktur(const std::string& Einheit) {
  einheit_ = std::make_unique<TTopologieEinheit>();
  einheit_->Name = Einheit;
  einheit_->Struktur = std::make_unique<TStruktur>(m_.E.SnapToleranz, *lage_);
  lesen_->Aufnahme.Leere();
}

void TTopologieStufen::FreigebenStruktur() {
  // The sections' links name polygons of this unit only.
  if (einheit_ && einheit_->Struktur) SetzeGDBPolygoneZurueck(*einheit_->Struktur, gdb_);
  einheit_.reset();
  GibSpeicherZurueck();
}

std::unique_ptr<TEinheitsDaten> TTopologieStufen::GibEinheitAb() {
  // The entities copied while the unit was read go with it; a worker reading the next
  // unit may be filling the recording again by the time this unit is formed.
  if (einheit_ && !einheit_->Gelesen) {
    einheit_->Gelesen = true;
    einheit_->DXF = std::move(lesen_->Aufnahme);
    einheit_->DXF.Abschliessen();
    lesen_->Aufnahme.Leere();
  }
  return std::move(einheit_);
}

void TTopologieStufen::NimmEinheit(std::unique_ptr<TEinheitsDaten> Einheit) {
  einheit_.reset(dynamic_cast<TTopologieEinheit*>(Einheit.release()));
}

void TTopologieStufen::UebernimmEinheit(std::unique_ptr<TEinheitsDaten> Einheit) {
  NimmEinheit(std::move(Einheit));
  if (!einheit_) return;
  TTopologieEinheit& e = *einheit_;
  // A shapefile community starts the run's latest date afresh at the reference date.
  if (e.Stichtag) m_.DatumMax = *e.Stichtag;
  e.Stichtag.reset();
  if (e.ShapeVersion2) m_.AktuellesShapeLayout = *e.ShapeVersion2;
  e.ShapeVersion2.reset();
  if (e.Datum > m_.DatumMax) m_.DatumMax = e.Datum;
  e.Datum = 0;
  if (m_.MeridianDaten == 0 && e.Meridian != 0) {
    m_.MeridianDaten = e.Meridian;
    m_.SetUmbildungZiel();
  }
  e.Meridian = 0;
  if (e.KGKopie) parzella::KopiereKG(*e.KGKopie, K(), m_.MeridianDaten);
  e.KGKopie.reset();
  if (lauf_)
    for (const auto& [pg, wert] : e.PGNummern) lauf_->PGNummern.Insert(pg, wert);
  e.PGNummern.clear();
}

std::vector<TBlattRahmen> TTopologieStufen::BlattRahmen() {
  if (einheit_ && einheit_->Blattrahmen) return *einheit_->Blattrahmen;
  return blatt_->BlattRahmen();
}

void TTopologieStufen::SchreibeDXFPuffer() {
  if (einheit_) einheit_->DXF.SpieleAb(*puffer_);
}

std::unique_ptr<TStufen> TTopologieStufen::NeuerArbeiter(TFormat Format) {
  if (Format != TFormat::DXFStiMBL && Format != TFormat::DXFStiKG && Format != TFormat::ShapeSti) return nullptr;
  return std::unique_ptr<TStufen>(new TTopologieStufen(m_, TFuerArbeiter{}, *this));
}

namespace {

TGDBOptionen GDBOptionen(const TEinstellungen& E, bool FilterAustria) {
  TGDBOptionen o;
  o.CSV = E.GDBCSV;
  o.EigUTF8 = E.GDBEigUTF8;
  o.FilterAustria = FilterAustria;
  return o;
}

}  // namespace

void TTopologieStufen::LadeGDB(const std::string& Name, bool Grundstuecke, bool Eigentuemer) {
  const TGDBOptionen o = GDBOptionen(m_.E, m_.E.GDBEigFilterAustria);
  if (Grundstuecke) gdb_.LadeGSTDaten(m_.GDBGrundstueckOrdner, Name, o);
  if (Eigentuemer) gdb_.LadeEIGDaten(m_.GDBEigentuemerOrdner, Name, o);
}

void TTopologieStufen::LadeGDBDatei(const std::string& Datei, bool Eigentuemer, bool FilterAustria) {
  const TGDBOptionen o = GDBOptionen(m_.E, FilterAustria);
  if (Eigentuemer)
    gdb_.LeseEIGDatei(Datei, o);
  else
    gdb_.LeseGSTDatei(Datei, o);
}

void TTopologieStufen::FreigebenGDB() { gdb_.FreigebenGDB(); }

void TTopologieStufen::FreigebenGDBEigentuemer() { gdb_.FreigebenEigentuemer(); }

bool TTopologieStufen::GleicheGDBGrundstueckeAb(const TStufenKontext&) { return !AbgleichGST(S(), gdb_); }

bool TTopologieStufen::GDBOhneEindeutigesGrundstueck(const TStufenKontext& k) { return GDBOhneGST(gdb_, k.Einheit); }

bool TTopologieStufen::GleicheGDBNutzungenAb(const TStufenKontext&, bool GDBErweitert) {
  return !AbgleichNF(S(), gdb_, GDBErweitert);
}

void TTopologieStufen::ErzeugeLaufStruktur() {
  lauf_ = std::make_unique<TKGStruktur>(m_.E.SnapToleranz);
  lesen_->Leser = std::make_unique<TDXFLeser>(*blatt_, lesen_->Weiche);
  lesen_->Leser->InitDXFLeser(m_.E.DezTrennerImp, m_.ZielGewaehlt(TZiel::DXF), m_.E.DXFMSBereinigen, m_.E.RandAlsKG,
                              m_.Format == TFormat::DXFVA, m_.E.MinAbstand);
}

void TTopologieStufen::FreigebenLaufStruktur() { lauf_.reset(); }

TPunktPruefung TTopologieStufen::PruefePunkte(const TStufenKontext&) {
  S().SchliesseSGLinie();
  return S().PruefePunkte(m_.E);
}

bool TTopologieStufen::BildeKG(const TStufenKontext& k) {
  return !parzella::BildeKG(S(), k.OGCTopologie, k.BlattIndexMarkiert);
}

// The run-wide network takes the boundary when the unit is written, in the run's order.
void TTopologieStufen::KopiereKG(const TStufenKontext&) {
  TTopologieEinheit& e = Einheit();
  e.KGKopie = NimmKGKopie(*e.Struktur);
}

bool TTopologieStufen::BildeGST(const TStufenKontext& k) {
  return !parzella::BildeGST(S(), k.OGCTopologie, k.BlattIndexMarkiert);
}

bool TTopologieStufen::BildeNF(const TStufenKontext& k) {
  return !parzella::BildeNF(S(), k.OGCTopologie, k.BlattIndexMarkiert);
}

bool TTopologieStufen::ErmittleGSTID(const TStufenKontext& k) {
  return !parzella::ErmittleGSTID(S(), k.Einheit, k.Einheit99999);
}

void TTopologieStufen::ErmittleKGID(const TStufenKontext& k) {
  TTopologieEinheit& e = Einheit();
  parzella::ErmittleKGID(
      *e.Struktur, [&e](const std::string& PG, std::int32_t Wert) { e.PGNummern.emplace_back(PG, Wert); }, k.Einheit);
}

bool TTopologieStufen::ErmittleNFID(const TStufenKontext& k) {
  return !parzella::ErmittleNFID(S(), k.Einheit, k.Einheit99999);
}

bool TTopologieStufen::WeiseSonstigeGrenzenZu(const TStufenKontext&) { return !ZuweisungSG(S()); }

void TTopologieStufen::NetzFreigeben() {
  if (einheit_ && einheit_->Struktur) einheit_->Struktur->NetzFreigeben();
  // The network is the largest part of a unit: its room goes back to the system now,
  // not when the unit is written, so that the next unit read on another thread does
  // not come on top of it.
  GibSpeicherZurueck();
}

void TTopologieStufen::PolygonIndexFreigeben() {
  if (einheit_ && einheit_->Struktur) einheit_->Struktur->PolygonIndexFreigeben();
  GibSpeicherZurueck();
}

void TTopologieStufen::PunktIndexFreigeben() {
  if (einheit_ && einheit_->Struktur) einheit_->Struktur->PunktIndexFreigeben();
}

void TTopologieStufen::PruefeGST() {
  TDatenbankZugang z;
  z.Verbindung = m_.E.CHECKODBC;
  z.Host = m_.E.CHECKService;
  z.UserName = m_.E.CHECKUser;
  z.Password = m_.E.CHECKPswd;
  TOdbcVerbindung db(OdbcVerbindungstext(z), z.Password);
  TOdbcAufruf aufruf(db, "PARZELLA_CHECK_GST");
  parzella::PruefeGST(S(), [&aufruf](const std::string& Schluessel) { return aufruf.Ausfuehren(Schluessel); });
}

// ---------------------------------------------------------------------------------
// Conversion to the target system

namespace {

// Every position that is not a vertex: number texts (both points), texts, symbols,
// fixed points. Vertices and arc centres go through their arrays.
template <typename F>
void FuerAllePositionen(TStruktur& S, F&& f) {
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    TGSTNummer& n = S.GSTNummern.Ref(i);
    f(n.TextRechts, n.TextHoch);
    f(n.Rechts, n.Hoch);
  }
  for (std::int32_t i = 1; i <= S.Texte.NumItems(); ++i) f(S.Texte.Ref(i).Rechts, S.Texte.Ref(i).Hoch);
  for (std::int32_t i = 1; i <= S.NutzungsSymbole.NumItems(); ++i)
    f(S.NutzungsSymbole.Ref(i).Rechts, S.NutzungsSymbole.Ref(i).Hoch);
  for (std::int32_t i = 1; i <= S.Symbole.NumItems(); ++i) f(S.Symbole.Ref(i).Rechts, S.Symbole.Ref(i).Hoch);
  for (std::int32_t i = 1; i <= S.Festpunkte.NumItems(); ++i)
    f(S.Festpunkte.Ref(i).Rechts, S.Festpunkte.Ref(i).Hoch);
}

// Converting from an unknown strip would put the data anywhere (or nowhere, for the
// Bundesmeldenetz shift) and still end fault-free; community drawings carry no strip.
void PruefeMeridian(std::int32_t Meridian, const char* Was) {
  if (Meridian <= 0)
    throw EFehler(std::string(Was) + " nicht möglich: der Meridian der Daten ist unbekannt.");
}

}  // namespace

void TTopologieStufen::Umbilde(bool PG) {
  const TEinstellungen& e = m_.E;
  const std::int32_t ziel = m_.UmbildungZiel;
  const std::int32_t quelle = m_.MeridianDaten;
  const bool eigene = e.UmbildungAP;
  const int komma = e.UmbildungKomma;
  PruefeMeridian(quelle, "Umbildung");
  TKoordinatenUmrechnung& k = m_.Koordinaten;
  auto umrechnung = [&k, eigene](double& R, double& H, std::uint8_t U, std::uint8_t Z, std::uint8_t Komma) {
    k.RechnePunkt(R, H, U, eigene, Komma, Z);
  };
  // The arrays keep their codes as one byte; every code of the system fits.
  const auto u8 = [](std::int32_t c) { return static_cast<std::uint8_t>(c); };

  if (PG) {
    TKGStruktur& K = this->K();
    // Each point comes from the strip of the community it was copied from, so that a
    // run over several strips ends up in one system. The array calls the conversion
    // once per point in order and then for its box corners, which are taken from the
    // meridian of the data; code 0 as origin keeps it from skipping any point.
    std::vector<std::int32_t> herkunft;
    herkunft.reserve(static_cast<std::size_t>(K.KGPunkte.ArrayGr()));
    for (std::int32_t i = 1; i <= K.KGPunkte.ArrayGr(); ++i) herkunft.push_back(K.KGPunkte.Item(i).UserFlag);
    std::size_t n = 0;
    K.KGPunkte.SetUmrechnung([&](double& R, double& H, std::uint8_t, std::uint8_t Z, std::uint8_t Komma) {
      const std::int32_t von = n < herkunft.size() ? herkunft[n] : quelle;
      ++n;
      PruefeMeridian(von, "Umbildung");
      if (von != Z) k.RechnePunkt(R, H, von, eigene, Komma, Z);
    });
    K.KGPunkte.Transform(0, u8(ziel), u8(komma), true);
    K.KGPunkte.SetUmrechnung(umrechnung);
    TPolyArray& a = K.PGPolygone;
    if (a.BogenTab()) a.BogenTab()->Transform(K.KGPunkte, u8(quelle), u8(ziel), u8(komma));
    for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
      TPolyArrayPoly p = a.Item(i);
      a.BerechneMBR(p.Anfang, p.Ende, p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax);
      a.SetItem(p, i);
    }
    a.SetzeArrayMBR();
    if (a.SpatialIndex()) a.BuildSpatialIndex();
    if (e.UmbildungFlaecheNeu) a.BereinigeCollection();
    return;
  }

  if (quelle == ziel) return;
  TStruktur& S = this->S();
  for (TPunktArray* pa : {&S.Punkte, &S.SGPunkte}) {
    pa->SetUmrechnung(umrechnung);
    pa->Transform(u8(quelle), u8(ziel), u8(komma), true);
  }
  FuerAllePositionen(S, [&](double& R, double& H) { k.RechnePunkt(R, H, quelle, eigene, komma, ziel); });
  S.Boegen().Transform(S.Punkte, u8(quelle), u8(ziel), u8(komma));
  // The polygon boxes are converted like any box (their corners); the array's box is
  // their union.
  for (TPolyArray* a : {&S.KGPolygone, &S.GSTPolygone, &S.NFPolygone}) {
    for (std::int32_t i = 1; i <= a->ArrayGr(); ++i) {
      TPolyArrayPoly p = a->Item(i);
      if (p.RechtsMin <= p.RechtsMax)
        k.RechneBox(p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax, quelle, eigene, komma, ziel);
      a->SetItem(p, i);
    }
    a->SetzeArrayMBR();
    // The search tree would keep boxes spanning both systems.
    if (a->SpatialIndex()) a->BuildSpatialIndex();
    if (e.UmbildungFlaecheNeu) a->SetzeFlaeche(true);
  }
}

void TTopologieStufen::UmrechneBMN(bool PG) {
  PruefeMeridian(m_.MeridianDaten, "Umrechnung BMN");
  const double dx = BMNVerschiebung(m_.UmbildungZiel);
  if (dx == 0) return;
  // Through the arrays' own conversion, so that their boxes and easting indexes follow;
  // origin 0 and target 1 are only there to make the array convert at all.
  auto schiebe = [dx](double& R, double&, std::uint8_t, std::uint8_t, std::uint8_t) { R += dx; };
  auto schiebeArray = [&](TPunktArray& pa) {
    TPunktUmrechnung alt;
    pa.SetUmrechnung(schiebe);
    pa.Transform(0, 1, 0, true);
    pa.SetUmrechnung(alt);
  };
  auto schiebeBoegen = [dx](TBogenTab* b) {
    if (!b) return;
    for (std::int32_t i = 1; i <= b->NumItems(); ++i) b->Ref(i).RechtsM += dx;
  };
  auto schiebePolygone = [dx](TPolyArray& a) {
    for (std::int32_t i = 1; i <= a.ArrayGr(); ++i) {
      TPolyArrayPoly p = a.Item(i);
      if (p.RechtsMin <= p.RechtsMax) {
        p.RechtsMin += dx;
        p.RechtsMax += dx;
      }
      a.SetItem(p, i);
    }
    a.SetzeArrayMBR();
    if (a.SpatialIndex()) a.BuildSpatialIndex();
  };
  if (PG) {
    TKGStruktur& K = this->K();
    schiebeArray(K.KGPunkte);
    schiebeBoegen(K.PGPolygone.BogenTab());
    schiebePolygone(K.PGPolygone);
    return;
  }
  TStruktur& S = this->S();
  schiebeArray(S.Punkte);
  schiebeArray(S.SGPunkte);
  FuerAllePositionen(S, [dx](double& R, double&) { R += dx; });
  schiebeBoegen(&S.Boegen());
  for (TPolyArray* a : {&S.KGPolygone, &S.GSTPolygone, &S.NFPolygone}) schiebePolygone(*a);
}

void TTopologieStufen::ReduziereBoegen() { ReduziereAlleBoegen(S()); }

void TTopologieStufen::DreheOrientierung(bool Lauf) {
  if (Lauf)
    DrehePGPolygone(K());
  else
    DrehePolygone(S());
}

bool TTopologieStufen::BildePG() { return !parzella::BildePG(K(), !m_.E.SDETopologie); }

bool TTopologieStufen::BildePGausKG() { return !parzella::BildePGausKG(K(), !m_.E.SDETopologie); }

bool TTopologieStufen::ErmittlePGID(bool BlattEingabe, bool KGEingabe) {
  return !parzella::ErmittlePGID(K(), Struktur(), *lage_, BlattEingabe, KGEingabe);
}

void TTopologieStufen::ZaehleEinheit(THauptModell& m) {
  TStruktur& s = S();
  TIDZaehler& z = m.IDs;
  const std::int32_t kg = s.KGPolygone.ArrayGr(), gst = s.GSTPolygone.ArrayGr(), tf = s.WeiterePolygone.ArrayGr(),
                     pkt = s.Punkte.ArrayGr(), fp = s.Festpunkte.NumItems();
  z.KG_A_ID += kg;
  z.KG_G_ID += kg;
  z.GF_ID += gst;
  z.GF_G_ID += gst;
  z.GF_A_ID += gst;
  z.GT_ID += s.GSTTextAnzahl + s.Texte.NumItems();
  z.GS_ID += s.NutzungsSymbole.NumItems() + s.Symbole.NumItems();
  z.NF_ID += s.NFPolygone.ArrayGr();
  z.SG_ID += s.SGLinien.ArrayGr();
  z.TF_ID += tf;
  z.TF_G_ID += tf;
  z.PK_ID += pkt;
  z.PK_G_ID += pkt;
  z.PK_A_ID += pkt;
  z.FP_ID += fp;
  z.FP_A_ID += fp;
  z.FP_G_ID += fp;
}

void TTopologieStufen::ZaehleLauf(THauptModell& m) {
  // The land-register rows are keyed by their position in the run's tables: the next
  // run, which loads its own, continues above them.
  m.IDs.NA_ID += gdb_.Abschnitte().NumItems();
  m.IDs.EIG_ID += gdb_.Eigentuemer().NumItems();
  if (!lauf_) return;
  m.IDs.PG_A_ID += lauf_->PGNummern.NumItems();
  m.IDs.PG_G_ID += lauf_->PGPolygone.ArrayGr();
}

}  // namespace parzella
