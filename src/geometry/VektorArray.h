// TVektorArray: the boundary network of one geometry set as straight segments between
// points of a TPunktArray.
//
// While readers insert lines (VektorEinbauen), the array keeps the network planar: a
// segment offered twice is counted, not stored twice; an end point that falls on a
// passing segment is moved onto it and splits it; a new line passing an existing end
// point is split there; crossing segments are cut at their intersection. Arcs are
// chains of chords that refer to one arc record. BildePolygon then traces the rings
// (RingBildung.cpp).
//
// Indexes: the two point-number indexes (Pkt1, Pkt2) answer "which vectors meet this
// point" in a fixed order; the easting index (RechtsMin) fixes the order of area search
// hits, and a box tree finds them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/StrukturHeader.h"
#include "geometry/BogenTab.h"
#include "geometry/BoxBaum.h"
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/PunktVektorIndex.h"
#include "geometry/RechtsIndex.h"

namespace parzella {

struct TVektorArrayVektor {
  std::int32_t Pkt1 = 0;
  std::int32_t Pkt2 = 0;
  std::int32_t BogenIndex = 0;  // 0 straight, else the arc this segment is a chord of
  std::int32_t Links = 0;       // polygon left of Pkt1 -> Pkt2 (<= -2: dangle group)
  std::int32_t Rechts = 0;      // polygon right of it
  std::int8_t StrukturFlag = 3; // 3 both sides open, 2 right open, 1 left open, 0 none, -1 removed
  std::uint8_t Zaehler = 1;     // how often the segment was offered
  double RechtsMin = 0.0;
  double HochMin = 0.0;
  double RechtsMax = 0.0;
  double HochMax = 0.0;
  std::int32_t UserFlag = -1;   // boundary class of the line it came from
};

// Insertion kinds of VektorEinbauen, compared as numbers: duplicate check only,
// + intersection, + point-to-line snapping, + line-to-point snapping.
inline constexpr std::uint8_t kNurDoppelte = 0;
inline constexpr std::uint8_t kMitSchnitt = 1;
inline constexpr std::uint8_t kMitPunktAufLinie = 2;
inline constexpr std::uint8_t kMitLinieAufPunkt = 3;

class TVektorArray : public TStrukturArray<TVektorArrayVektor> {
 public:
  TVektorArray(std::int32_t BlockSize, double SnapToleranz, bool KannSchneiden);

  void Clear() override;

  TBogenTab& BogenTab() { return FBogenTab; }
  const TBogenTab& BogenTab() const { return FBogenTab; }
  double SnapToleranz() const { return FSnapToleranz; }
  TPunktArray* PunktArray() const { return FPunktArray; }
  TPolyArray* PolyArray() const { return FPolyArray; }
  bool KannSchneiden() const { return FKannSchneiden; }
  std::int32_t UserFlag() const { return FUserFlag; }
  void SetUserFlag(std::int32_t Wert) { FUserFlag = Wert; }
  bool DidSnap() const { return FDidSnap; }
  void SetDidSnap(bool Wert) { FDidSnap = Wert; }
  double LaengeMax() const { return FLaengeMax; }
  // Gives the point array this array's snap tolerance.
  void SetPunktArray(TPunktArray* Wert);
  void SetKannSchneiden(bool Wert);
  void ErzeugeMaxIndex();

  std::int32_t InsertItem(const TVektorArrayVektor& Vektor);
  // Takes the box from the two points, then InsertItem.
  std::int32_t InsertVektor(TVektorArrayVektor Vektor);
  void SetItem(const TVektorArrayVektor& Vektor, std::int32_t Index);
  void SetVektor(TVektorArrayVektor Vektor, std::int32_t Index);
  // SetItem for a record that differs only in its sides (StrukturFlag, Links, Rechts),
  // which no index holds: written in place.
  void SetzeSeiten(std::int32_t Index, std::int8_t StrukturFlag, std::int32_t Links, std::int32_t Rechts);

  // Result list: the vectors with Pkt1 = PktIndex, then those with Pkt2 = PktIndex.
  void SucheOder(std::int32_t PktIndex);
  // The same without removed vectors (negative StrukturFlag).
  void SucheOderStruktur(std::int32_t PktIndex);
  // Hands f the vectors of SucheOder, in its order, without touching the result list.
  template <class F>
  void FuerVektorenAn(std::int32_t PktIndex, F&& f) const {
    for (const PunktVektorIndex* index : {&FPkt1Array, &FPkt2Array})
      index->Durchlaufe(PktIndex, [&](std::int32_t v) {
        f(v);
        return false;
      });
  }
  // The vector from PktIndex1 to PktIndex2 (direction matters), or -1.
  std::int32_t SucheUnd(std::int32_t PktIndex1, std::int32_t PktIndex2) const;
  void FilterErgebnisMengeUserFlagGroesser(std::int32_t Wert);

  // Opens an area search; it collects vectors inserted later too, until the next one.
  void SucheBereich(double RechtsMin, double RechtsMax, double HochMin, double HochMax);
  std::int32_t BereichAnzahl() const { return static_cast<std::int32_t>(FBereichErgebnisArray.size()); }
  std::int32_t GetErgebnisItemSucheBereich(std::int32_t pos) const;

  void VektorEinbauen(TVektorArrayVektor Vektor, std::uint8_t cArt);
  void VektorEinbauenPkt(std::int32_t Pkt1, std::int32_t Pkt2, std::int32_t BogenIndex,
                         std::uint8_t cArt);
  void PunktEinbauen(std::int32_t Pkt, std::uint8_t cArt);

  // Traces every ring with the area on its right into PolyArray (see RingBildung.cpp).
  void BildePolygon(TPolyArray* PolyArray, bool ResetFlag, bool BereinigeBogen, bool OpenGIS,
                    std::uint8_t BereinigeFliegende, bool PruefeAufSchnittPunkt);
  void BereinigeLinksRechts();
  // Gives back the memory of the network and of its indexes once the rings are formed
  // (the array is empty afterwards); the arc table stays, the rings refer to it.
  void NetzFreigeben();
  // Packs the lists of vectors per point once the network is complete; they unpack
  // themselves on the next change.
  void NetzVerdichten();

  // Box of the segment between the vector's two points.
  void SetzeBox(TVektorArrayVektor& Vektor) const;

 private:
  friend class RingBildung;

  const TPunktArrayPunkt& Punkt(std::int32_t Index) const;
  bool IstEndpunkt(std::int32_t Pkt) const;
  bool PunktAufLinie(std::int32_t Pkt);
  bool LinieAufPunkt(const TVektorArrayVektor& Vektor, std::uint8_t cArt);
  bool Schneide(const TVektorArrayVektor& Vektor, std::uint8_t cArt);

  // The vectors per start point and per end point; most new segments end at new points,
  // and a count of 0 answers the duplicate and end-point tests at once.
  PunktVektorIndex FPkt1Array;
  PunktVektorIndex FPkt2Array;
  TBogenTab FBogenTab;
  RechtsIndex FRechtsIndexArray;
  BoxBaum FBaum;
  double FSnapToleranz;
  TPunktArray* FPunktArray = nullptr;
  TPolyArray* FPolyArray = nullptr;
  std::vector<std::int32_t> FBereichErgebnisArray;
  bool FKannSchneiden = false;
  double FLaengeMax = 0.0;
  std::int32_t FUserFlag = -1;
  bool FDidSnap = false;
  TBox FSuBereich;
  bool FSuBereichOffen = false;
  bool NurSchneiden = false;
};

}  // namespace parzella
