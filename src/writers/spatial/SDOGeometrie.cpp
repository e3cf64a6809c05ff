/*
 * Builds the text form of an Oracle SDO_GEOMETRY value from stored polygons, lines, oriented
 * points and texts. Each public method fills a TTeil with element-info triples and ordinate
 * strings, through Element for rings and lines. Zusammen then joins them behind the gtype, SRID
 * and point slot. All numbers pass through Zahl, so the public fields for decimal sign and digits
 * must be set before use.
 */
#include "writers/spatial/SDOGeometrie.h"

#include <charconv>
#include <cstdlib>

#include "core/Fehler.h"
#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "geometry/PolylineArray.h"
#include "geometry/PunktArray.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

// Prints fixed-point with Nachkomma decimals and drops the sign of a value that rounds to zero, so
// −0.0004 with 3 decimals gives "0.000". It then puts Dezimal in place of the point.
std::string TSDOGeometrie::Zahl(double Wert, int Nachkomma) const {
  char puffer[64];
  const auto r = std::to_chars(puffer, puffer + sizeof puffer, Wert, std::chars_format::fixed, Nachkomma);
  std::string s(puffer, r.ptr);
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  for (char& c : s)
    if (c == '.') c = Dezimal;
  return s;
}

void TSDOGeometrie::Element(TTeil& T, const TPunktArray& P, const TArray<TPunktTabEintrag>& Tab,
                            const TBogenTab* Boegen, std::int32_t Anfang, std::int32_t Ende, std::int32_t Einfach,
                            std::int32_t Zusammengesetzt) const {
  // At least two entries are needed; Ende equal to Anfang throws.
  if (Ende <= Anfang) throw EFehler("Leere Geometrie kann nicht geschrieben werden!");
  auto punkt = [&](std::int32_t e) {
    const TPunktArrayPunkt& p = P.Item(Tab.Item(e).Punkt);
    T.ordinaten.push_back(Zahl(p.Rechts, Stellen));
    T.ordinaten.push_back(Zahl(p.Hoch, Stellen));
  };
  // SDO offsets count ordinates from 1, so the next element starts one past those already written.
  auto offset = [&] { return static_cast<std::int32_t>(T.ordinaten.size()) + 1; };
  bool bogen = false;
  // With BogenAufl every entry is taken as a chord, and the element stays simple.
  if (!BogenAufl)
    for (std::int32_t e = Anfang; e < Ende && !bogen; ++e) bogen = Tab.Item(e).Bogen != 0;
  if (!bogen) {
    T.elemente.insert(T.elemente.end(), {offset(), Einfach, 1});
    for (std::int32_t e = Anfang; e <= Ende; ++e) punkt(e);
    return;
  }
  if (!Boegen) throw EFehler("Dem Geometrieschreiber ist keine Bogentabelle zugeordnet!");
  // The compound header's part count is not yet known; it is filled in at the end through kopf.
  const std::size_t kopf = T.elemente.size();
  T.elemente.insert(T.elemente.end(), {offset(), Zusammengesetzt, 0});
  std::int32_t teile = 0;
  // One sub-element per run of segments with one arc value; a run's end is the next
  // run's first point, and the ring's last entry closes the last run.
  for (std::int32_t e = Anfang; e < Ende;) {
    const std::int32_t b = Tab.Item(e).Bogen;
    std::int32_t j = e;
    while (j < Ende && Tab.Item(j).Bogen == b) ++j;
    ++teile;
    // Two or more arc segments become one circular arc (interpretation 2): its first point and the
    // arc's middle, with the end coming from the next run or from punkt(Ende). A single arc
    // segment goes as straight. Example: arc values 0,7,7,0 on entries 1 to 4 with Ende 5 give
    // straight from 1, an arc from 2 through the middle, straight from 4, then point 5: three
    // parts.
    if (b != 0 && j - e > 1) {
      T.elemente.insert(T.elemente.end(), {offset(), 2, 2});
      const TBogenTabEintrag& a = Boegen->Item(std::abs(b));
      // The turn comes from the sign of the arc's Normal and is reversed when the entry refers to
      // the arc by a negative number.
      std::int32_t richtung = a.Normal >= 0 ? 1 : -1;
      if (b < 0) richtung = -richtung;
      const TPunktArrayPunkt& p1 = P.Item(Tab.Item(e).Punkt);
      const TPunktArrayPunkt& p2 = P.Item(Tab.Item(j).Punkt);
      double rm = 0, hm = 0;
      BogenHalbierungspunkt(richtung, rm, hm, p1.Rechts, p1.Hoch, p2.Rechts, p2.Hoch, a.RechtsM, a.HochM);
      punkt(e);
      // The middle is written with 6 decimals, whatever Stellen is.
      T.ordinaten.push_back(Zahl(rm, 6));
      T.ordinaten.push_back(Zahl(hm, 6));
    } else {
      T.elemente.insert(T.elemente.end(), {offset(), 2, 1});
      for (std::int32_t k = e; k < j; ++k) punkt(k);
    }
    e = j;
  }
  punkt(Ende);
  T.elemente[kopf + 2] = teile;
}

std::string TSDOGeometrie::Zusammen(std::int32_t GTyp, const TTeil& T, bool Voll, double X, double Y) const {
  std::string s = std::to_string(GTyp) + "|" + std::to_string(SRID) + "|";
  s += Voll ? "voll|" + Zahl(X, Stellen) + "|" + Zahl(Y, Stellen) + "||" : std::string("LEER||||");
  for (std::int32_t e : T.elemente) s += std::to_string(e) + "|";
  s += ";";
  for (const std::string& o : T.ordinaten) s += o + "|";
  return s + ":";
}

std::string TSDOGeometrie::Polygon(const TPolyArray& A, const std::vector<std::int32_t>& Polygone) const {
  if (Polygone.empty()) throw EFehler("Leere Geometrie kann nicht geschrieben werden!");
  TTeil t;
  for (std::int32_t i : Polygone) {
    const std::vector<std::int32_t> ringe = Ringe(A, i);
    for (std::size_t r = 0; r < ringe.size(); ++r) {
      const TPolyArrayPoly& p = A.Item(ringe[r]);
      Element(t, *A.PunktArray(), A.PunktTab(), A.BogenTab(), p.Anfang, p.Ende, r == 0 ? 1003 : 2003,
              r == 0 ? 1005 : 2005);
    }
  }
  // More than one polygon makes a multipolygon. The first ring of each polygon is outer and the
  // others are holes.
  return Zusammen(Polygone.size() > 1 ? 2007 : 2003, t, false, 0, 0);
}

std::string TSDOGeometrie::Linie(const TPolylineArray& L, std::int32_t Index) const {
  TTeil t;
  const TPolylineArrayLinie& l = L.Item(Index);
  Element(t, *L.PunktArray(), L.PunktTab(), L.BogenTab(), l.Anfang, l.Ende, 2, 4);
  // A straight line is one element of interpretation 1, not a simple ring.
  return Zusammen(2002, t, false, 0, 0);
}

std::string TSDOGeometrie::OrientierterPunkt(double X, double Y, double Drehung) const {
  double dx = 0, dy = 0;
  DreheVektor(dx, dy, 1.0, 0.0, Drehung);
  TTeil t;
  // The first triple points at the vector written first and the second at the position, ordinate
  // 4; a zero sits between them.
  t.elemente = {1, 0, 6000, 4, 1, 1};
  t.ordinaten = {Zahl(dx, Stellen), Zahl(dy, Stellen), "0", Zahl(X, Stellen), Zahl(Y, Stellen)};
  return Zusammen(2001, t, PunktFuellen, X, Y);
}

std::string TSDOGeometrie::Text(double X, double Y, double Drehung, const std::string& Ansi,
                                std::int32_t Ausrichtung) const {
  TTeil t;
  // The ordinates are the rotation, three fixed values, the alignment in the top byte joined with
  // bit 16, and the byte count. They are followed by the bytes four to a number, lowest byte
  // first. For "12" with Ausrichtung 8 this gives 134283264, 2 and the word 49 + 50·256 = 12849.
  t.ordinaten = {Zahl(Drehung, Stellen), "0", "0", "1",
                 std::to_string(static_cast<std::int32_t>((1u << 16) | (static_cast<std::uint32_t>(Ausrichtung) << 24))),
                 std::to_string(Ansi.size())};
  for (std::size_t i = 0; i < Ansi.size(); i += 4) {
    std::uint32_t w = 0;
    for (std::size_t k = 0; k < 4 && i + k < Ansi.size(); ++k)
      w |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Ansi[i + k])) << (8 * k);
    t.ordinaten.push_back(std::to_string(static_cast<std::int32_t>(w)));
  }
  const std::int32_t n = static_cast<std::int32_t>(t.ordinaten.size());
  t.ordinaten.push_back(Zahl(X, Stellen));
  t.ordinaten.push_back(Zahl(Y, Stellen));
  // The second triple starts at n+1, just after the text words, where X and Y begin.
  t.elemente = {1, 0, 6001, n + 1, 1, 1};
  return Zusammen(2001, t, false, 0, 0);
}

}  // namespace parzella
