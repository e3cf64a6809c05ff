#include "run/Protokoll.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Ansi.h"
#include "core/Fehler.h"
#include "core/SichereDatei.h"

namespace parzella {

namespace {
thread_local std::vector<std::string>* aufnahme = nullptr;
}  // namespace

TProtokoll::TAufnahme::TAufnahme(std::vector<std::string>& Zeilen) : vorher_(aufnahme) { aufnahme = &Zeilen; }

TProtokoll::TAufnahme::~TAufnahme() { aufnahme = vorher_; }

void TProtokoll::Protokolliere(const std::string& Text) {
  if (aufnahme) {
    aufnahme->push_back(Text);
    return;
  }
  zeilen_.push_back(Text);
  for (const auto& b : beobachter_) b(Text);
}

void TProtokoll::Speichere(const std::string& Datei) const {
  TSichereDatei f(Datei);
  for (const auto& z : zeilen_) f.Strom() << Utf8ToAnsi(z) << "\r\n";
  f.Schliesse();
}

}  // namespace parzella
