#include "topology/GDBAbgleich.h"

#include "core/StringDatei.h"
#include "topology/CodeTabellen.h"
#include "topology/GDBDaten.h"
#include "topology/Struktur.h"

namespace parzella {

namespace {

bool IstNormal(const TPolyArrayPoly& p) { return p.LochIndex >= 0; }

// The land-register key of a parcel number: community, number, "/" and sub-number.
std::string Schluessel(const TGSTNummer& n) {
  std::string s = n.KG.Text() + n.Nummer.Text();
  if (n.Unternummer.Laenge > 0) s += "/" + n.Unternummer.Text();
  return s;
}

// The number record of a normal, identified parcel polygon; nullptr otherwise.
TGSTNummer* NummerVonParzelle(TStruktur& S, std::int32_t Polygon) {
  if (Polygon < 1 || Polygon > S.GSTPolygone.ArrayGr()) return nullptr;
  const TPolyArrayPoly& p = S.GSTPolygone.Item(Polygon);
  if (!IstNormal(p) || p.UserFlag < 1 || p.UserFlag > S.GSTNummern.NumItems()) return nullptr;
  return &S.GSTNummern.Ref(p.UserFlag);
}

}  // namespace

bool AbgleichGST(TStruktur& S, TGDBDaten& D) {
  auto& abschnitte = D.Abschnitte();
  bool fehler = false;
  for (std::int32_t i = 1; i <= S.GSTPolygone.ArrayGr(); ++i) {
    TGSTNummer* n = NummerVonParzelle(S, i);
    if (!n) continue;
    std::int32_t anfang = -1, ende = -1;
    if (!abschnitte.SucheIDBereich(Schluessel(*n), anfang, ende)) {
      fehler = true;
      continue;
    }
    n->GDBAnfang = anfang;
    std::int32_t flaeche = 0;
    for (std::int32_t k = anfang; k <= ende; ++k) {
      TGDBAbschnitt& a = abschnitte.Ref(k);
      // Codes from 900 on are no land use of the parcel's area (roads, water bodies
      // counted elsewhere); an unreadable code aborts the community.
      if (StrToIntKomma(a.Nutzung.Text(), '.') < 900) flaeche += a.Flaeche;
      a.Polygon = a.Polygon == -1 ? i : -2;
    }
    n->GDBFlaeche = flaeche;
    if (abschnitte.Item(anfang).Grenzkataster.Ansi() != n->Art.Ansi()) fehler = true;
  }
  return fehler;
}

bool GDBOhneGST(const TGDBDaten& D, const std::string& Einheit) {
  const auto& abschnitte = D.Abschnitte();
  const std::string kg = Utf8ToAnsi(Einheit);
  // The keys are sorted and the community number is a proper prefix of each of its
  // keys: the community's sections form one run from the search's insertion point.
  const std::int32_t r = abschnitte.SucheID(Einheit);
  for (std::int32_t k = r < 0 ? -r : r; k <= abschnitte.NumItems(); ++k) {
    const TGDBAbschnitt& a = abschnitte.Item(k);
    if (a.Schluessel.Ansi().substr(0, kg.size()) != kg) break;
    if (a.Polygon < 1) return true;
  }
  return false;
}

bool AbgleichNF(TStruktur& S, const TGDBDaten& D, bool GDBErweitert) {
  const auto& abschnitte = D.Abschnitte();
  bool fehler = false;
  for (std::int32_t i = 1; i <= S.NFPolygone.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = S.NFPolygone.Item(i);
    if (!IstNormal(p) || p.UserFlag < 1 || p.UserFlag > S.NutzungsSymbole.NumItems()) continue;
    TNutzungsSymbol& symbol = S.NutzungsSymbole.Ref(p.UserFlag);
    const TGSTNummer* n = NummerVonParzelle(S, symbol.Verweis1);
    if (!n || n->GDBAnfang <= 0) continue;
    const TNutzungsSymbolEintrag e = NutzungsSymbol(symbol.Name.Text());
    const std::string_view b = e.Benuetzungsart.Ansi();
    const std::string_view nu = e.Nutzung.Ansi();
    const std::string_view schluessel = abschnitte.Item(n->GDBAnfang).Schluessel.Ansi();
    auto gleicherSchluessel = [&](std::int32_t k) {
      return k <= abschnitte.NumItems() && abschnitte.Item(k).Schluessel.Ansi() == schluessel;
    };
    std::int32_t treffer = -1;
    if (!nu.empty())
      for (std::int32_t k = n->GDBAnfang; treffer < 0 && gleicherSchluessel(k); ++k)
        if (abschnitte.Item(k).Nutzung.Ansi() == nu) treffer = k;
    const bool ohneErsatz = GDBErweitert && !nu.empty() && b == "0";
    if (treffer < 0 && !ohneErsatz)
      for (std::int32_t k = n->GDBAnfang; treffer < 0 && gleicherSchluessel(k); ++k)
        if (abschnitte.Item(k).Benuetzungsart.Ansi() == b) treffer = k;
    symbol.Verweis4 = treffer;
    if (treffer < 0) fehler = true;
  }
  return fehler;
}

void SetzeGDBPolygoneZurueck(const TStruktur& S, TGDBDaten& D) {
  auto& abschnitte = D.Abschnitte();
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    const std::int32_t anfang = S.GSTNummern.Item(i).GDBAnfang;
    if (anfang < 1 || anfang > abschnitte.NumItems()) continue;
    const std::string schluessel(abschnitte.Item(anfang).Schluessel.Ansi());
    for (std::int32_t k = anfang; k <= abschnitte.NumItems() && abschnitte.Item(k).Schluessel.Ansi() == schluessel; ++k)
      abschnitte.Ref(k).Polygon = -1;
  }
}

}  // namespace parzella
