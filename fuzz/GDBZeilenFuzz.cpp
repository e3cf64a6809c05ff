// libFuzzer target of the land-register line parsers and file readers. The option byte
// chooses the layout (bit 0: CSV), the owner encoding (bit 1: Windows-1252), the
// country filter (bit 2) and the kind of file (bit 3: owners, else parcels). Every line
// goes through its parser, then the whole input is read as a file. EFehler is the
// answer to a damaged extract; anything else, or a record that breaks the tables'
// rules, is a finding.
#include <cstdlib>
#include <string_view>

#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "topology/CodeTabellen.h"
#include "topology/GDBDaten.h"

namespace {

void PruefeAbschnitt(const parzella::TGDBAbschnitt& a) {
  if (a.Schluessel.Laenge > 20 || a.Nutzung.Laenge > 3 || a.Polygon != -1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  parzella::TGDBOptionen o;
  o.CSV = e.Bit(0);
  o.EigUTF8 = !e.Bit(1);
  o.FilterAustria = e.Bit(2);
  const bool eig = e.Bit(3);

  const std::string_view text(reinterpret_cast<const char*>(e.Daten), e.Groesse);
  std::size_t a = 0;
  while (a <= text.size()) {
    std::size_t b = text.find_first_of("\r\n", a);
    if (b == std::string_view::npos) b = text.size();
    const std::string_view zeile = text.substr(a, b - a);
    try {
      parzella::TGDBAbschnitt abschnitt;
      parzella::TEIGSatz satz;
      parzella::TEIGZeileFest fest;
      bool layout2012 = false;
      if (!eig && !o.CSV) {
        parzella::LeseGSTZeileFest(zeile, abschnitt, layout2012);
        PruefeAbschnitt(abschnitt);
      } else if (!eig) {
        parzella::LeseGSTZeileCSV(zeile, abschnitt);
        PruefeAbschnitt(abschnitt);
      } else if (!o.CSV) {
        parzella::LeseEIGZeileFest(zeile, e.Bit(1), fest);
        parzella::TeileEIGTextFest(fest.Text, o.FilterAustria, satz);
      } else {
        parzella::LeseEIGZeileCSV(zeile, o.FilterAustria, satz);
      }
    } catch (const parzella::EFehler&) {
    }
    a = b + 1;
  }

  const std::string pfad = fuzzhilfen::Schreibe(eig ? "EIG.ASC" : "GST.ASC", e.Daten, e.Groesse);
  parzella::TGDBDaten d;
  try {
    if (eig)
      d.LeseEIGDatei(pfad, o);
    else
      d.LeseGSTDatei(pfad, o);
  } catch (const parzella::EFehler&) {
  }
  parzella::SetzeCodeKatalog2012(false);
  // What was read before a failure keeps the tables' rules: sorted keys, owner texts
  // that lie one after the other inside the pool.
  const auto& s = d.Abschnitte();
  for (std::int32_t k = 1; k <= s.NumItems(); ++k) {
    PruefeAbschnitt(s.Item(k));
    if (k > 1 && parzella::VergleicheID(s.Item(k - 1).Schluessel.Ansi(), s.Item(k).Schluessel.Ansi(), true) > 0)
      std::abort();
  }
  const auto& t = d.Eigentuemer();
  for (std::int32_t k = 1; k <= t.NumItems(); ++k) {
    const parzella::TGDBEigentuemer& eg = t.Item(k);
    if (k > 1 && parzella::VergleicheID(t.Item(k - 1).Schluessel.Ansi(), eg.Schluessel.Ansi(), true) >= 0) std::abort();
    for (int i = 0; i < parzella::kAnzahlEigentuemerTexte; ++i) {
      if (eg.Text[i] < 1 || eg.Text[i + 1] < eg.Text[i]) std::abort();
      const auto txt = d.Text(eg, static_cast<parzella::TEigentuemerText>(i));
      if (static_cast<std::int64_t>(txt.size()) != eg.Text[i + 1] - eg.Text[i]) std::abort();
    }
  }
  return 0;
}
