/*
 * Lays out one owner row as the value lists of the dBASE table and the text files. The dBASE
 * values follow EigentuemerDbfFelder. The Oracle and SQL Server rows put their leading fields
 * before the shared texts and attributes, and the EZ rows keep the key parts as text. Each list
 * form has an overload that refills a caller's vector, so the strings keep their capacity from row
 * to row.
 */
#include "writers/Eigentuemerdateien.h"

#include <charconv>

namespace parzella {

namespace {

TDbfFeld C(const char* n, int b) { return {n, 'C', b, 0}; }
TDbfFeld N(const char* n) { return {n, 'N', 9, 0}; }
TDbfFeld F(const char* n) { return {n, 'N', 18, 8}; }

// Felder from position Ab: the texts, then the attributes.
void Texte(const TEigentuemerZeile& Z, std::size_t Ab, const std::vector<std::string>& Attribut,
           std::vector<std::string>& F) {
  // Sizes F to Ab slots for the caller's leading fields, plus 11 texts and the attributes. The
  // texts go in file order, with GEBURTSDATUM and IST_JURISTISCH between TITEL_NACH and
  // VERTRETUNG.
  F.resize(Ab + 11 + Attribut.size());
  std::size_t i = Ab;
  for (const std::string* s : {&Z.NAME, &Z.VORNAME, &Z.ADRESSE1, &Z.ADRESSE2, &Z.TITEL_VOR, &Z.TITEL_NACH,
                               &Z.GEBURTSDATUM, &Z.IST_JURISTISCH, &Z.VERTRETUNG, &Z.REGISTERART, &Z.REGISTERCODE})
    F[i++].assign(*s);
  for (const std::string& a : Attribut) F[i++].assign(a);
}

void Zahl(std::string& Ziel, std::int64_t Wert) {
  // 24 characters hold any int64 in decimal (at most 20 with the sign), so to_chars cannot fail
  // here.
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, Wert);
  Ziel.assign(b, r.ptr);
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
  std::vector<std::string> w;
  EigentuemerDbfWerte(Z, w);
  return w;
}

void EigentuemerDbfWerte(const TEigentuemerZeile& Z, std::vector<std::string>& W) {
  // There are 17 values for the 17 fields: the three key numbers, then ZAEHLER and NENNER through
  // DbfZahl as doubles, then the eleven texts in file order and EZNR.
  W.resize(17);
  Zahl(W[0], Z.GBZahl);
  Zahl(W[1], Z.EZZahl);
  Zahl(W[2], Z.LNRZahl);
  W[3] = DbfZahl(static_cast<double>(Z.Zaehler));
  W[4] = DbfZahl(static_cast<double>(Z.Nenner));
  std::size_t i = 5;
  for (const std::string* s : {&Z.NAME, &Z.VORNAME, &Z.ADRESSE1, &Z.ADRESSE2, &Z.TITEL_VOR, &Z.TITEL_NACH,
                               &Z.GEBURTSDATUM, &Z.IST_JURISTISCH, &Z.VERTRETUNG, &Z.REGISTERART, &Z.REGISTERCODE,
                               &Z.EZNR})
    W[i++].assign(*s);
}

std::vector<std::string> OracleEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                                 const std::vector<std::string>& Attribut) {
  std::vector<std::string> f;
  OracleEigentuemerFelder(Z, ID, Attribut, f);
  return f;
}

void OracleEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                             const std::vector<std::string>& Attribut, std::vector<std::string>& F) {
  // Texte sizes F and leaves F[0] to F[3] for the ID, the LNR text and the share as whole numbers.
  Texte(Z, 4, Attribut, F);
  F[0].assign(ID);
  F[1].assign(Z.LNR);
  Zahl(F[2], Z.Zaehler);
  Zahl(F[3], Z.Nenner);
}

std::vector<std::string> SQLServerEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                                    const std::vector<std::string>& Attribut) {
  std::vector<std::string> f;
  SQLServerEigentuemerFelder(Z, ID, Attribut, f);
  return f;
}

void SQLServerEigentuemerFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                const std::vector<std::string>& Attribut, std::vector<std::string>& F) {
  Texte(Z, 5, Attribut, F);
  F[0].assign(ID);
  // The second field stays empty, and clear keeps a reused string's capacity.
  F[1].clear();
  F[2].assign(Z.LNR);
  Zahl(F[3], Z.Zaehler);
  Zahl(F[4], Z.Nenner);
}

std::vector<std::string> EigentuemerEZFelder(const TEigentuemerZeile& Z, const std::string& ID,
                                             const std::string& Projekt) {
  return {ID, Z.GB, Z.EZ, Z.LNR, Projekt};
}

void EigentuemerEZFelder(const TEigentuemerZeile& Z, const std::string& ID, const std::string& Projekt,
                         std::vector<std::string>& F) {
  // The key parts go out as stored, with their leading zeros kept, unlike the dBASE numbers.
  F.resize(5);
  F[0].assign(ID);
  F[1].assign(Z.GB);
  F[2].assign(Z.EZ);
  F[3].assign(Z.LNR);
  F[4].assign(Projekt);
}

}  // namespace parzella
