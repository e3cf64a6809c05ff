#include "readers/ShapeAnalyse.h"

#include <algorithm>
#include <mutex>

#include "core/StringDatei.h"
#include "platform/DbfTabelle.h"
#include "run/HauptModell.h"
#include "topology/Flaechenbildung.h"

namespace parzella {

TShapeAnalyse::TNetz::TNetz(double SnapToleranz)
    : Punkte(5000, SnapToleranz), Vektoren(1000, SnapToleranz, false), KGPolygone(100), PGPolygone(100) {
  Vektoren.SetPunktArray(&Punkte);
  for (TPolyArray* p : {&KGPolygone, &PGPolygone}) {
    p->SetPunktArray(&Punkte);
    p->SetBogenTab(&Vektoren.BogenTab());
  }
}

TShapeAnalyse::TShapeAnalyse() : netz_(std::make_unique<TNetz>(snapToleranz_)) {}

TShapeAnalyse::~TShapeAnalyse() = default;

void TShapeAnalyse::InitAnalyse(bool IgnoreArc, double SnapToleranz) {
  ignoreArc_ = IgnoreArc;
  snapToleranz_ = SnapToleranz;
  meridian_ = 0;
  netz_ = std::make_unique<TNetz>(snapToleranz_);
  blaetter_.Clear();
  labels_.Clear();
}

void TShapeAnalyse::Zuruecksetzen() { InitAnalyse(ignoreArc_, snapToleranz_); }

bool TShapeAnalyse::AnalysiereDatei(const std::string& VGGDatei, TDateTime Stichtag) {
  const TShapeSchichten sch = ShapeSchichten(VGGDatei);
  {
    // The administrative boundaries above the parcel boundary, classed by their type.
    TShapeLoaderStrukturBEVLine l;
    l.SetPunktArray(&netz_->Punkte);
    l.SetVektorArray(&netz_->Vektoren);
    l.SetBogenTab(&netz_->Vektoren.BogenTab());
    l.IgnoreArc = ignoreArc_;
    TShapeSchicht s(sch, "VGG", l);
    s.BrauchtFeld("VGG", "VGG");
    const std::int32_t n = s.Anzahl(l);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (s.Tabelle->Geloescht(i)) continue;
      const std::int32_t vgg = s.Tabelle->Ganz(i, "VGG");
      if (vgg > 2) l.LadeSatz(i, vgg);
    }
  }
  {
    // Sheets and community labels of the text layer.
    TShapeLoaderStrukturBEVPkt l;
    l.Stichtag = Stichtag;
    l.BlattTab = &blaetter_;
    l.LabelTab = &labels_;
    l.Meridian = meridian_;
    TShapeSchicht s(sch, "SSB", l);
    s.BrauchtFeld("KG", "KG");
    s.BrauchtFeld("TYP", "Typ");
    const std::int32_t n = s.Anzahl(l);
    for (std::int32_t i = 1; i <= n; ++i) {
      if (s.Tabelle->Geloescht(i)) continue;
      const std::int32_t typ = s.Tabelle->Ganz(i, "TYP");
      if (typ == 400 || typ == 500) l.LadeSatz(i, s.Tabelle->Ganz(i, "KG"));
    }
    meridian_ = l.Meridian;
  }
  return sch.Version2;
}

bool TShapeAnalyse::BildePG(bool OpenGIS) {
  // Political-community boundaries and all above them (VGG 4 and higher).
  return BildeFlaechen(netz_->Vektoren, netz_->PGPolygone, 4, OpenGIS);
}

bool TShapeAnalyse::BildeKG(bool OpenGIS) { return BildeFlaechen(netz_->Vektoren, netz_->KGPolygone, 3, OpenGIS); }

bool TShapeAnalyse::AnalysiereKG() {
  TPolyArray& kg = netz_->KGPolygone;
  for (std::int32_t i = 1; i <= kg.ArrayGr(); ++i) {
    TPolyArrayPoly p = kg.Item(i);
    p.UserFlag = -1;
    kg.SetItem(p, i);
  }
  for (std::int32_t j = 1; j <= labels_.NumItems(); ++j) {
    TShapeLabel& l = labels_.Ref(j);
    l.Polygon = kg.Suche(l.Rechts, l.Hoch, false);
    if (l.Polygon <= 0) continue;
    std::int32_t nummer = -1;
    try {
      nummer = StrToIntKomma(l.KG.Ansi(), '.');
    } catch (const EKonvertierungsFehler&) {
      nummer = -1;
    }
    TPolyArrayPoly p = kg.Item(l.Polygon);
    if (p.UserFlag == -1)
      p.UserFlag = nummer;
    else if (p.UserFlag != nummer)
      p.UserFlag = -2;
    kg.SetItem(p, l.Polygon);
  }
  bool fehler = false;
  for (std::int32_t i = 1; i <= kg.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = kg.Item(i);
    if (p.LochIndex >= 0 && p.UserFlag <= 0) fehler = true;
  }
  return fehler;
}

bool TShapeAnalyse::NaechsteShapeKG(std::int32_t& Index, std::string& KG) const {
  const TPolyArray& kg = netz_->KGPolygone;
  for (; Index <= kg.ArrayGr(); ++Index) {
    if (Index < 1) continue;
    const TPolyArrayPoly& p = kg.Item(Index);
    if (p.LochIndex < 0) continue;
    KG = FuelleLinks(std::to_string(p.UserFlag), "00000");
    return true;
  }
  return false;
}

std::string TShapeAnalyse::ShapeKGAnPosition(double Rechts, double Hoch) {
  TPolyArray& kg = netz_->KGPolygone;
  if (kg.ArrayGr() == 0) return {};
  // Workers forming communities ask at the same time; the search keeps its selection
  // in the polygon array.
  std::lock_guard<std::mutex> sperre(netz_->Suche);
  const std::int32_t p = kg.Suche(Rechts, Hoch, false);
  if (p <= 0) return {};
  const std::int32_t nummer = kg.Item(p).UserFlag;
  if (nummer <= 0) return {};
  return FuelleLinks(std::to_string(nummer), "00000");
}

std::string TShapeAnalyse::KGNummerAnPosition(double Rechts, double Hoch, bool) {
  return ShapeKGAnPosition(Rechts, Hoch);
}

std::vector<std::string> TShapeAnalyse::KGNummern(TFormat) {
  std::vector<std::string> nummern;
  std::string kg;
  for (std::int32_t i = 1; NaechsteShapeKG(i, kg); ++i) {
    if (netz_->KGPolygone.Item(i).UserFlag <= 0) continue;
    if (std::find(nummern.begin(), nummern.end(), kg) == nummern.end()) nummern.push_back(kg);
  }
  return nummern;
}

void TShapeAnalyse::AnalysiereShape(THauptModell& m) {
  m.KGListe.clear();
  InitAnalyse(m.E.ShapeLadenIgnoreArc, m.E.SnapToleranz);
  const TDateTime stichtag = TextZuDatum(m.Stichtag);
  for (std::size_t i = 0; i < m.DateiListe.size(); ++i) {
    m.Protokolliere("analysiere " + std::to_string(i + 1) + " " + m.DateiEintraege[i]);
    // The layout of the listed files decides how the land-register files are named.
    m.AktuellesShapeLayout = AnalysiereDatei(m.DateiListe[i], stichtag);
    if (m.MeridianDaten == 0) m.MeridianDaten = meridian_;
  }
  const bool ogc = !m.E.SDETopologie;
  bool pgFehler = false;
  if (!m.E.PGausKG) {
    m.Protokolliere("bilde PG...");
    pgFehler = BildePG(ogc);
  }
  m.Protokolliere("bilde KG...");
  bool kgFehler = BildeKG(ogc);
  m.Protokolliere("analysiere KG...");
  if (AnalysiereKG()) kgFehler = true;
  m.ZeigeKGListe(true);
  m.Protokolliere("Analyse beendet!");
  if (pgFehler) m.Protokolliere("fehlerhafte PG gefunden!");
  if (kgFehler) m.Protokolliere("fehlerhafte KG gefunden!");
  m.Protokolliere();
}

}  // namespace parzella
