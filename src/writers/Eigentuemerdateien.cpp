#include "writers/Eigentuemerdateien.h"

namespace parzella {

namespace {

TDbfFeld C(const char* n, int b) { return {n, 'C', b, 0}; }
TDbfFeld N(const char* n) { return {n, 'N', 9, 0}; }
TDbfFeld F(const char* n) { return {n, 'N', 18, 8}; }

std::vector<std::string> Texte(const TEigentuemerZeile& Z, std::vector<std::string> f,
                               const std::vector<std::string>& Attribut) {
  f.reserve(f.size() + 15 + Attribut.size());
  for (const std::string* s : {&Z.NAME, &Z.VORNAME, &Z.ADRESSE1, &Z.ADRESSE2, &Z.TITEL_VOR, &Z.TITEL_NACH,
                               &Z.GEBURTSDATUM, &Z.IST_JURISTISCH, &Z.VERTRETUNG, &Z.REGISTERART, &Z.REGISTERCODE})
    f.push_back(*s);
  f.insert(f.end(), Attribut.begin(), Attribut.end());
  return f;
}

}  // namespace

const std::vector<TDbfFeld>& EigentuemerDbfFelder() {
  static const std::vector<TDbfFeld> felder = {
      N("GB"),           N("EZ"),           N("LNR"),
      F("ZAEHLER"),      F("NENNER"),       C("NAME", 255),
      C("VORNAME", 100), C("ADRESSE1", 255), C("ADRESSE2", 100),
      C("TITEL_V", 50),  C("TITEL_N", 50),  C("GEB_DAT", 10),
      C("JUR", 4),       C("VERTR", 255),   C("REG_ART", 3),
      C("REG_CODE", 50), C("EZNR", 20)};
  return felder;
}

std::vector<std::string> EigentuemerDbfWerte(const TEigentuemerZeile& Z) {
  return {DbfGanz(Z.GBZahl),   DbfGanz(Z.EZZahl),   DbfGanz(Z.LNRZahl),     DbfZahl(static_cast<double>(Z.Zaehler)),
          DbfZahl(static_cast<double>(Z.Nenner)),   Z.NAME,                Z.VORNAME,
          Z.ADRESSE1,          Z.ADRESSE2,          Z.TITEL_VOR,           Z.TITEL_NACH,
          Z.GEBURTSDATUM,      Z.IST_JURISTISCH,    Z.VERTRETUNG,          Z.REGISTERART,
          Z.REGISTERCODE,      Z.EZNR};
}

std::vector<std::string> OracleEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                                 const std::vector<std::string>& Attribut) {
  return Texte(Z, {ID, Z.LNR, std::to_string(Z.Zaehler), std::to_string(Z.Nenner)}, Attribut);
}

std::vector<std::string> SQLServerEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                                    const std::vector<std::string>& Attribut) {
  return Texte(Z, {ID, "", Z.LNR, std::to_string(Z.Zaehler), std::to_string(Z.Nenner)}, Attribut);
}

std::vector<std::string> EigentuemerEZFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                             const std::string& Projekt) {
  return {ID, Z.GB, Z.EZ, Z.LNR, Projekt};
}

}  // namespace parzella
