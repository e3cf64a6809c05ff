#include "topology/GDBAbgleich.h"

#include <algorithm>
#include <vector>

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
  // The parcels in the order of the table's keys: each is then found by a short
  // forward search from the one before, and the table is walked once instead of
  // bisected per parcel (a province's table holds millions of sections).
  struct TParzelle {
    std::string schluessel;  // Windows-1252, as the table compares
    std::int32_t polygon;
    TGSTNummer* nummer;
  };
  std::vector<TParzelle> parzellen;
  for (std::int32_t i = 1; i <= S.GSTPolygone.ArrayGr(); ++i)
    if (TGSTNummer* n = NummerVonParzelle(S, i)) {
      std::string k = Utf8ToAnsi(Schluessel(*n));
      if (k.size() > kMaxIDLaenge) k.resize(kMaxIDLaenge);
      parzellen.push_back({std::move(k), i, n});
    }
  std::stable_sort(parzellen.begin(), parzellen.end(), [](const TParzelle& a, const TParzelle& b) {
    return VergleicheID(a.schluessel, b.schluessel, true) < 0;
  });

  const std::int32_t anzahl = abschnitte.NumItems();
  auto vor = [&](std::int32_t k, const std::string& s) {
    return VergleicheID(abschnitte.Item(k).Schluessel.Ansi(), s, true) < 0;
  };
  bool fehler = false;
  std::int32_t pos = 1;  // every section before pos sorts before the current key
  for (TParzelle& p : parzellen) {
    // Gallop forward to the first section not before the key, then bisect.
    std::int32_t schritt = 1, hinten = pos;
    while (hinten <= anzahl && vor(hinten, p.schluessel)) {
      pos = hinten + 1;
      hinten = pos + schritt;
      schritt *= 2;
    }
    std::int32_t lo = pos, hi = std::min(hinten, anzahl + 1);
    while (lo < hi) {
      const std::int32_t mitte = lo + (hi - lo) / 2;
      if (vor(mitte, p.schluessel))
        lo = mitte + 1;
      else
        hi = mitte;
    }
    pos = lo;
    TGSTNummer& n = *p.nummer;
    if (pos > anzahl || VergleicheID(abschnitte.Item(pos).Schluessel.Ansi(), p.schluessel, true) != 0) {
      fehler = true;
      continue;
    }
    n.GDBAnfang = pos;
    std::int32_t flaeche = 0;
    for (std::int32_t k = pos; k <= anzahl && abschnitte.Item(k).Schluessel.Ansi() == p.schluessel; ++k) {
      TGDBAbschnitt& a = abschnitte.Ref(k);
      // Codes from 900 on are no land use of the parcel's area (roads, water bodies
      // counted elsewhere); an unreadable code aborts the community.
      if (StrToIntKomma(a.Nutzung.Text(), '.') < 900) flaeche += a.Flaeche;
      a.Polygon = a.Polygon == -1 ? p.polygon : -2;
    }
    n.GDBFlaeche = flaeche;
    if (abschnitte.Item(pos).Grenzkataster.Ansi() != n.Art.Ansi()) fehler = true;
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
  // The areas in the order of their parcels' sections, so the table is read forward.
  struct TFlaeche {
    std::int32_t anfang;
    TNutzungsSymbol* symbol;
  };
  std::vector<TFlaeche> flaechen;
  for (std::int32_t i = 1; i <= S.NFPolygone.ArrayGr(); ++i) {
    const TPolyArrayPoly& p = S.NFPolygone.Item(i);
    if (!IstNormal(p) || p.UserFlag < 1 || p.UserFlag > S.NutzungsSymbole.NumItems()) continue;
    TNutzungsSymbol& symbol = S.NutzungsSymbole.Ref(p.UserFlag);
    const TGSTNummer* n = NummerVonParzelle(S, symbol.Verweis1);
    if (!n || n->GDBAnfang <= 0) continue;
    flaechen.push_back({n->GDBAnfang, &symbol});
  }
  std::stable_sort(flaechen.begin(), flaechen.end(),
                   [](const TFlaeche& a, const TFlaeche& b) { return a.anfang < b.anfang; });
  bool fehler = false;
  for (const TFlaeche& f : flaechen) {
    TNutzungsSymbol& symbol = *f.symbol;
    const TNutzungsSymbolEintrag e = NutzungsSymbol(symbol.Name.Text());
    const std::string_view b = e.Benuetzungsart.Ansi();
    const std::string_view nu = e.Nutzung.Ansi();
    const std::string_view schluessel = abschnitte.Item(f.anfang).Schluessel.Ansi();
    auto gleicherSchluessel = [&](std::int32_t k) {
      return k <= abschnitte.NumItems() && abschnitte.Item(k).Schluessel.Ansi() == schluessel;
    };
    std::int32_t treffer = -1;
    if (!nu.empty())
      for (std::int32_t k = f.anfang; treffer < 0 && gleicherSchluessel(k); ++k)
        if (abschnitte.Item(k).Nutzung.Ansi() == nu) treffer = k;
    const bool ohneErsatz = GDBErweitert && !nu.empty() && b == "0";
    if (treffer < 0 && !ohneErsatz)
      for (std::int32_t k = f.anfang; treffer < 0 && gleicherSchluessel(k); ++k)
        if (abschnitte.Item(k).Benuetzungsart.Ansi() == b) treffer = k;
    symbol.Verweis4 = treffer;
    if (treffer < 0) fehler = true;
  }
  return fehler;
}

void SetzeGDBPolygoneZurueck(const TStruktur& S, TGDBDaten& D) {
  auto& abschnitte = D.Abschnitte();
  std::vector<std::int32_t> anfaenge;
  for (std::int32_t i = 1; i <= S.GSTNummern.NumItems(); ++i) {
    const std::int32_t anfang = S.GSTNummern.Item(i).GDBAnfang;
    if (anfang >= 1 && anfang <= abschnitte.NumItems()) anfaenge.push_back(anfang);
  }
  std::sort(anfaenge.begin(), anfaenge.end());
  for (const std::int32_t anfang : anfaenge) {
    const std::string schluessel(abschnitte.Item(anfang).Schluessel.Ansi());
    for (std::int32_t k = anfang; k <= abschnitte.NumItems() && abschnitte.Item(k).Schluessel.Ansi() == schluessel; ++k)
      abschnitte.Ref(k).Polygon = -1;
  }
}

}  // namespace parzella
