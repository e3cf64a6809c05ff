// libFuzzer target of the dBASE table reader: every field of every record (up to a
// bound) read as text, whole number and real, as the shape loaders read them. The
// option byte is unused. EFehler is the reader's answer to a damaged table; anything
// else is a finding.
#include <shapefil.h>

#include <vector>

#include "FuzzHilfen.h"
#include "core/Fehler.h"
#include "platform/DbfTabelle.h"

namespace {

// The field names, read past the reader so that even names it would not find are asked.
std::vector<std::string> Felder(const std::string& pfad) {
  std::vector<std::string> namen;
  DBFHandle h = DBFOpen(pfad.c_str(), "rb");
  if (!h) return namen;
  const int n = DBFGetFieldCount(h);
  for (int i = 0; i < n && i < 64; ++i) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(h, i, name, nullptr, nullptr);
    namen.emplace_back(name);
  }
  DBFClose(h);
  return namen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse) {
  fuzzhilfen::TEingabe e;
  if (!fuzzhilfen::Teile(Daten, Groesse, e)) return 0;
  const std::string pfad = fuzzhilfen::Schreibe("fuzz.dbf", e.Daten, e.Groesse);
  try {
    parzella::TDbfTabelle t(pfad);
    std::vector<std::string> namen = Felder(pfad);
    namen.push_back("KZNATUR");
    const std::int32_t n = t.AnzahlSaetze() < 500 ? t.AnzahlSaetze() : 500;
    for (std::int32_t s = 0; s <= n + 1; ++s) {
      for (const std::string& f : namen) {
        try {
          (void)t.Geloescht(s);
          (void)t.Text(s, f);
          (void)t.Zahl(s, f);
          (void)t.Ganz(s, f);
        } catch (const parzella::EFehler&) {
        }
      }
    }
  } catch (const parzella::EFehler&) {
  }
  return 0;
}
