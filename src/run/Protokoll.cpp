#include "run/Protokoll.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"

namespace parzella {

void TProtokoll::Protokolliere(const std::string& Text) {
  zeilen_.push_back(Text);
  for (const auto& b : beobachter_) b(Text);
}

void TProtokoll::Speichere(const std::string& Datei) const {
  TSichereDatei f(Datei);
  for (const auto& z : zeilen_) f.Strom() << Utf8ToAnsi(z) << "\r\n";
  f.Schliesse();
}

}  // namespace parzella
