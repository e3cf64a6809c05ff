// GeoMedia geometry blobs: plain routines that build the bytes of one geometry each.
//
// Every blob starts with the 16-byte type identifier {0FD2FFtt-8CBC-11CF-ABDE-08003601B769}
// in its binary form (tt names the type); numbers are little-endian, doubles 64-bit,
// X the easting, Y the northing, Z always 0. Containers (composite polygon, boundary,
// collection) put the byte count of each member before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/StrukturHeader.h"
#include "geometry/BogenTab.h"

namespace parzella {

class TPunktArray;
class TPolyArray;

using TGMBlob = std::vector<std::uint8_t>;

// The type byte tt of the identifier.
enum class TGMTyp : std::uint8_t {
  Punkt = 0xC0,
  Polyline = 0xC2,
  Polygon = 0xC3,
  Begrenzung = 0xC5,  // boundary: an outer ring and a collection of holes
  Sammlung = 0xC6,
  OrientierterPunkt = 0xC8,
  Textpunkt = 0xC9,
  Bogen = 0xCA,
  ZusammengesetztesPolygon = 0xCC,
};

// The type of a blob, read from its identifier; 0 when it carries none.
std::uint8_t GMTypVon(const TGMBlob& Blob);

TGMBlob GMPunkt(double Rechts, double Hoch);
// Orientation: the unit vector (1, 0) turned counterclockwise by Drehung degrees.
TGMBlob GMOrientierterPunkt(double Rechts, double Hoch, double Drehung);
// Ausrichtung: the alignment code in the byte before the text's length; Ansi: the
// text's Windows-1252 bytes. Drehung is stored as given (degrees).
TGMBlob GMTextpunkt(double Rechts, double Hoch, double Drehung, std::uint8_t Ausrichtung, const std::string& Ansi);

// The points of entries Anfang..Ende of a point table, in stored order, as a polyline
// (C2) or as the ring of a polygon (C3).
TGMBlob GMPolyline(const TPunktArray& Punkte, const TArray<TPunktTabEintrag>& PunktTab, std::int32_t Anfang,
                   std::int32_t Ende, TGMTyp Typ = TGMTyp::Polyline);
// An arc from point 1 to point 2. Gegen: the point table runs against the arc's own
// sense (its arc value is negative), which turns the normal round. The radius is
// positive for an arc of more than 180 degrees, negative otherwise.
TGMBlob GMBogen(double R1, double H1, double R2, double H2, const TBogenTabEintrag& Bogen, bool Gegen);
// One ring of a polygon record: a polygon blob, or for a record with arcs a composite
// polygon of polyline and arc segments that share their end points.
TGMBlob GMRing(const TPolyArray& A, std::int32_t Index);
// The area blob of a polygon record: its ring, or a boundary blob of the ring and the
// collection of the rings of its hole chain.
TGMBlob GMFlaeche(const TPolyArray& A, std::int32_t Index);
// A collection of members (C6).
TGMBlob GMSammlung(const std::vector<TGMBlob>& Glieder);

}  // namespace parzella
