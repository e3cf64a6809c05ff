/*
 * Builds the byte blobs of single geometries. A small buffer class starts each blob with the
 * 16-byte identifier, puts the type in its first byte, and then appends little-endian 32-bit
 * integers, 64-bit doubles and points that always carry Z 0. Points, oriented points and text
 * points are flat records, and polylines and rings write a count and then their points. A ring
 * with arcs is cut into runs of equal arc value, each becoming a polyline or arc member of a
 * composite polygon, and an area with holes becomes a boundary of the outer ring and a collection
 * of the hole rings. Counts or member sizes beyond the signed 32-bit range throw.
 */
#include "writers/fm0/GMGeometrie.h"

#include <cmath>
#include <cstring>

#include "core/Fehler.h"
#include "geometry/Geometrie.h"
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "writers/Ausgabeebenen.h"

namespace parzella {

namespace {

// {0FD2FFtt-8CBC-11CF-ABDE-08003601B769}: the first three groups little-endian, the
// last two as they stand.
constexpr std::uint8_t kKennung[16] = {0x00, 0xFF, 0xD2, 0x0F, 0xBC, 0x8C, 0xCF, 0x11,
                                       0xAB, 0xDE, 0x08, 0x00, 0x36, 0x01, 0xB7, 0x69};

class TPuffer {
 public:
  // Groesse only reserves capacity. The identifier is copied whole and then its first byte is
  // replaced by the type, which is why GMTypVon compares only bytes 1 to 15.
  explicit TPuffer(TGMTyp Typ, std::size_t Groesse = 64) {
    b_.reserve(Groesse);
    b_.insert(b_.end(), kKennung, kKennung + 16);
    b_[0] = static_cast<std::uint8_t>(Typ);
  }
  void Ganz(std::int32_t w) {
    // The cast to unsigned makes the shifts well defined for negative values; the bytes go out
    // lowest first, so 3 becomes 03 00 00 00.
    const auto u = static_cast<std::uint32_t>(w);
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void Zahl(double d) {
    std::uint64_t u;
    // memcpy takes the double's bit pattern; writing it low byte first gives little-endian output
    // whatever the host's byte order.
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) b_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void Punkt(double R, double H) {
    Zahl(R);
    Zahl(H);
    // Every point takes 24 bytes, which the capacity estimates (20 + 24 per point) count on.
    Zahl(0.0);
  }
  void Byte(std::uint8_t w) { b_.push_back(w); }
  void Glied(const TGMBlob& g) {
    // Each member is preceded by its size as a signed 32-bit number, so a larger member throws
    // instead of wrapping.
    if (g.size() > 0x7FFFFFFFu) throw EFehler("GeoMedia-Geometrie zu groß");
    Ganz(static_cast<std::int32_t>(g.size()));
    b_.insert(b_.end(), g.begin(), g.end());
  }
  // Moves the bytes out; the buffer is not used after this.
  TGMBlob Nimm() { return std::move(b_); }

 private:
  TGMBlob b_;
};

std::int32_t Anzahl(std::size_t n) {
  if (n > 0x7FFFFFFFu) throw EFehler("GeoMedia-Geometrie zu groß");
  return static_cast<std::int32_t>(n);
}

// Two lookups: the table entry holds the position of its point in the point array.
const TPunktArrayPunkt& PunktVon(const TPunktArray& P, const TArray<TPunktTabEintrag>& T, std::int32_t Eintrag) {
  return P.Item(T.Item(Eintrag).Punkt);
}

}  // namespace

std::uint8_t GMTypVon(const TGMBlob& Blob) {
  // A blob shorter than the identifier, or with other bytes after the type byte, counts as
  // untyped.
  if (Blob.size() < 16 || std::memcmp(Blob.data() + 1, kKennung + 1, 15) != 0) return 0;
  return Blob[0];
}

TGMBlob GMPunkt(double Rechts, double Hoch) {
  TPuffer p(TGMTyp::Punkt, 40);
  p.Punkt(Rechts, Hoch);
  return p.Nimm();
}

TGMBlob GMOrientierterPunkt(double Rechts, double Hoch, double Drehung) {
  TPuffer p(TGMTyp::OrientierterPunkt, 64);
  p.Punkt(Rechts, Hoch);
  double r = 0, h = 0;
  DreheVektor(r, h, 1.0, 0.0, Drehung);
  // The orientation is stored as a second point that is a direction, not a position.
  p.Punkt(r, h);
  return p.Nimm();
}

TGMBlob GMTextpunkt(double Rechts, double Hoch, double Drehung, std::uint8_t Ausrichtung, const std::string& Ansi) {
  TPuffer p(TGMTyp::Textpunkt, 80 + Ansi.size());
  p.Punkt(Rechts, Hoch);
  p.Zahl(Drehung);
  p.Zahl(0.0);
  p.Zahl(0.0);
  p.Zahl(1.0);
  p.Byte(0);
  p.Byte(0);
  p.Byte(1);
  p.Byte(Ausrichtung);
  p.Ganz(Anzahl(Ansi.size()));
  // The text's length goes before its bytes, and the bytes are appended without a terminator.
  TGMBlob b = p.Nimm();
  b.insert(b.end(), Ansi.begin(), Ansi.end());
  return b;
}

TGMBlob GMPolyline(const TPunktArray& Punkte, const TArray<TPunktTabEintrag>& PunktTab, std::int32_t Anfang,
                   std::int32_t Ende, TGMTyp Typ) {
  // Entries 5 to 8 give n = 4; Ende below Anfang gives a count of 0 and no points.
  const std::int32_t n = Ende >= Anfang ? Ende - Anfang + 1 : 0;
  TPuffer p(Typ, 20 + 24 * static_cast<std::size_t>(n));
  p.Ganz(n);
  for (std::int32_t i = Anfang; i <= Ende; ++i) {
    const TPunktArrayPunkt& q = PunktVon(Punkte, PunktTab, i);
    p.Punkt(q.Rechts, q.Hoch);
  }
  return p.Nimm();
}

TGMBlob GMBogen(double R1, double H1, double R2, double H2, const TBogenTabEintrag& Bogen, bool Gegen) {
  TPuffer p(TGMTyp::Bogen, 96);
  p.Punkt(R1, H1);
  p.Punkt(R2, H2);
  // The normal of the arc's plane: +Z counterclockwise from the first point to the second.
  double normal = Bogen.Normal >= 0 ? 1.0 : -1.0;
  if (Gegen) normal = -normal;
  p.Zahl(0.0);
  p.Zahl(0.0);
  p.Zahl(normal);
  // Only the sign of the stored Normal and the size of the stored Radius are used; GreaterThanPi
  // alone sets the written sign.
  const double r = std::abs(Bogen.Radius);
  p.Zahl(Bogen.GreaterThanPi ? r : -r);
  return p.Nimm();
}

TGMBlob GMRing(const TPolyArray& A, std::int32_t Index) {
  const TPolyArrayPoly& poly = A.Item(Index);
  const TPunktArray* punkte = A.PunktArray();
  if (!punkte) throw EFehler("GeoMedia-Geometrie: das Polygonarray hat kein Punktarray");
  const auto& tab = A.PunktTab();
  // Without arcs the whole ring is one polygon blob.
  if (!poly.HatArc) return GMPolyline(*punkte, tab, poly.Anfang, poly.Ende, TGMTyp::Polygon);
  const TBogenTab* boegen = A.BogenTab();
  std::vector<TGMBlob> segmente;
  std::int32_t i = poly.Anfang;
  // Each entry's arc value describes the segment from it to the next entry, and a run of equal
  // values ends at j, which the next run starts from. With values 0,0,3,0 at entries 10 to 14
  // (Ende 14), this gives a polyline 10..12, an arc 12 to 13 and a polyline 13..14.
  while (i < poly.Ende) {
    const std::int32_t v = tab.Item(i).Bogen;
    std::int32_t j = i + 1;  // the entry after the run
    while (j < poly.Ende && tab.Item(j).Bogen == v) ++j;
    if (v == 0) {
      segmente.push_back(GMPolyline(*punkte, tab, i, j, TGMTyp::Polyline));
    } else {
      // The absolute value is the 1-based arc number, and its sign only reverses the normal; 0
      // never gets here.
      const std::int32_t nr = std::abs(v);
      if (!boegen || nr > boegen->NumItems())
        throw EFehler("GeoMedia-Geometrie: Bogen " + std::to_string(nr) + " fehlt in der Bogentabelle");
      const TPunktArrayPunkt& a = PunktVon(*punkte, tab, i);
      const TPunktArrayPunkt& e = PunktVon(*punkte, tab, j);
      segmente.push_back(GMBogen(a.Rechts, a.Hoch, e.Rechts, e.Hoch, boegen->Item(nr), v < 0));
    }
    i = j;
  }
  // 20 bytes for the identifier and count, plus each member's 4-byte size and bytes.
  std::size_t groesse = 20;
  for (const auto& s : segmente) groesse += 4 + s.size();
  TPuffer p(TGMTyp::ZusammengesetztesPolygon, groesse);
  p.Ganz(Anzahl(segmente.size()));
  for (const auto& s : segmente) p.Glied(s);
  return p.Nimm();
}

TGMBlob GMSammlung(const std::vector<TGMBlob>& Glieder) {
  std::size_t groesse = 20;
  for (const auto& g : Glieder) groesse += 4 + g.size();
  TPuffer p(TGMTyp::Sammlung, groesse);
  p.Ganz(Anzahl(Glieder.size()));
  for (const auto& g : Glieder) p.Glied(g);
  return p.Nimm();
}

TGMBlob GMFlaeche(const TPolyArray& A, std::int32_t Index) {
  TGMBlob aussen = GMRing(A, Index);
  // A LochIndex of 0 or below means no holes, so the area is just the ring.
  if (A.Item(Index).LochIndex <= 0) return aussen;
  const std::vector<std::int32_t> ringe = Ringe(A, Index);
  std::vector<TGMBlob> loecher;
  // Entry 0 of the Ringe list is skipped; the ring at Index is already aussen.
  for (std::size_t k = 1; k < ringe.size(); ++k) loecher.push_back(GMRing(A, ringe[k]));
  const TGMBlob sammlung = GMSammlung(loecher);
  // A boundary holds two sized members: the outer ring, then the hole collection.
  TPuffer p(TGMTyp::Begrenzung, 28 + aussen.size() + sammlung.size());
  p.Glied(aussen);
  p.Glied(sammlung);
  return p.Nimm();
}

}  // namespace parzella
