#include "readers/ShapeLeser.h"

#include "core/Ansi.h"
#include "readers/ShapeAnalyse.h"
#include "readers/ShapeLoaderStrukturBEV.h"
#include "run/HauptModell.h"

namespace parzella {

namespace {

void UebernimmMeridian(THauptModell& m, const TShapeAnalyse* Analyse, const TShapeLadeErgebnis& Ergebnis) {
  if (m.MeridianDaten != 0) return;
  m.MeridianDaten = Analyse != nullptr && Analyse->Meridian() != 0 ? Analyse->Meridian() : Ergebnis.Meridian;
  if (m.MeridianDaten != 0) m.SetUmbildungZiel();
}

}  // namespace

std::string ShapeKGAusName(const std::string& Eintrag) {
  const std::size_t p = Gross(Eintrag).rfind("VGG");
  if (p == std::string::npos || p < 5) return {};
  return Eintrag.substr(p - 5, 5);
}

TShapeFund LeseShapeKG(THauptModell& m, TStruktur& S, const std::string& KG, const TShapeAnalyse* Analyse) {
  TShapeFund f;
  f.Datum = TextZuDatum(m.Stichtag);
  for (std::size_t i = 0; i < m.DateiListe.size(); ++i) {
    if (ShapeKGAusName(m.DateiEintraege[i]) != KG) continue;
    m.Protokolliere("Topo " + KG);
    const TShapeLadeErgebnis e = LeseShapeSchichten(m.DateiListe[i], S, f.Datum, m.E.ShapeLadenIgnoreArc);
    f.Gelesen = true;
    f.Version2 = e.Version2;
    f.Meridian = Analyse != nullptr && Analyse->Meridian() != 0 ? Analyse->Meridian() : e.Meridian;
    break;
  }
  return f;
}

void LadeShapeVA(THauptModell& m, TStruktur& S, const std::string& Pfad, const TShapeAnalyse* Analyse) {
  const TShapeLadeErgebnis e = LeseShapeSchichten(Pfad, S, m.DatumMax, m.E.ShapeLadenIgnoreArc);
  m.AktuellesShapeLayout = e.Version2;
  UebernimmMeridian(m, Analyse, e);
}

}  // namespace parzella
